#pragma once

#include "driver/ScannerApi.h"
#include "driver/ScannerSession.h"
#include "winapi/Com.h"

#include <vector>

class CVorelRestScanner;

// What is known of the feeder. The third form of its record holds all that the other two do.
using ADF_INFO = ADF3_CAPABILITIES;

// What the calls on one device leave for each other, from its first open to its last close.
struct SessionState {
    SCANNER_PARAMETERS ScanParams{};
    SCANNER_CAPABILITIES ScannerCaps{};
    ADF_INFO AdfInfo{};
    COMPRESSION_CAPABILITIES CompressionCaps{};
    BUFFER_INFO BufferInfo{}; // its dwBytesPerLine is the caller's stride
    DWORD dwDuplex = 0;
    WORD wAdfStackCount = 0;
    DWORD dwLineLimit = 0; // the lines of the current feeder page
    DWORD dwLinesDelivered = 0;
    DWORD dwDeviceBytesPerLine = 0;
    XVWinApi::ComPtr<IEventCallback> pEventCallback;
    DWORD dwEventMask = 0;
    DWORD dwDevIOType = 0;
    DWORD dwCompressionType = 0;
    DWORD dwBacksideOffset = 0; // in bytes, of the first line to deliver

    bool adfInfoRead = false;
    bool duplexChosen = false; // by SetADFOptions, so that the device's default no longer applies

    // Used only while opening or closing. An object takes itself out of both before it is destroyed.
    std::vector<CVorelRestScanner*> openers; // one entry for each open
    CVorelRestScanner* setUpBy = nullptr;    // whose scan session reaches the device
};

using Session = CScannerSession<SessionState>;
