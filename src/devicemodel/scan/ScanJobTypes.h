/*
 * Defines the states and records that pass between a scan job and the code that reads and writes
 * its XML documents. ScanJobSettings travels towards the device, while the page and status records
 * carry its answers back. Default values matter here, because a reader may leave a field untouched
 * if its element is absent.
 */
#pragma once

#include "devicemodel/scan/ScanTypes.h"

#include <string>

// What a scan job and its data adaptor tell each other. The enumerations count like those of ScanTypes.h.
namespace XVDeviceModel {

// New values must keep the schema's order, since the number is the position of the text:
// CanceledByHost is 1 and CanceledByDevice 2.
enum EPageState : DWORD {
    ePageState_Unknown,
    ePageState_CanceledByHost,
    ePageState_CanceledByDevice,
    ePageState_PreparingScan,
    ePageState_ReadyToUpload,
    ePageState_UploadCompleted,
    ePageState_Uploading,
};

// CheckScannerState waits on BusyWithScanJob and Calibrating; the other busy states make it return
// at once.
enum EScannerState : DWORD {
    eScannerState_Unknown,
    eScannerState_Idle,
    eScannerState_BusyWithScanJob,
    eScannerState_Calibrating,
    eScannerState_CalibrationFailure,
    eScannerState_MotorFailure,
    eScannerState_AdfError,
    eScannerState_BusyWithPrintJob,
    eScannerState_BusyWithCopyJob,
    eScannerState_BusyWithFaxJob,
    eScannerState_BusyWithNonScanJob,
};

enum EAdfState : DWORD {
    eAdfState_Unknown,
    eAdfState_CoverOpen,
    eAdfState_Empty,
    eAdfState_Loaded,
    eAdfState_Jammed,
    eAdfState_FeedingPaper,
    eAdfState_PickFailure,
    eAdfState_Scanning,
};

enum EImageOrientation : DWORD {
    eImageOrientation_Unknown,
    eImageOrientation_Normal,
    eImageOrientation_Rotated180,
    eImageOrientation_RowMirror,
    eImageOrientation_VerticalInvert,
};

enum EEnableDisable : DWORD {
    eEnableDisable_Unknown,
    eEnableDisable_Enabled,
    eEnableDisable_Disabled,
};

// An untouched object still gives a complete settings document: the numbers are written as 0 and
// the Unknown codes as Raw, Color, 8 bits, Platen, NTSC and Photo.
struct ScanJobSettings {
    DWORD XResolution = 0;
    DWORD YResolution = 0;
    DWORD XStart = 0;
    DWORD Width = 0;
    DWORD YStart = 0;
    DWORD Height = 0;
    EFormat Format = eFormat_Unknown;
    DWORD CompressionQFactor = 0;
    EColorSpace ColorSpace = eColorSpace_Unknown;
    EBitDepth BitDepth = eBitDepth_Unknown;
    EInputSource InputSourceType = eInputSource_Unknown;
    EGrayRendering GrayRendering = eGrayRendering_Unknown;
    DWORD ToneMapGamma = 0;
    DWORD ToneMapBrightness = 0;
    DWORD ToneMapContrast = 0;
    DWORD ToneMapHighlite = 0;
    DWORD ToneMapShadow = 0;
    DWORD ToneMapThreshold = 0;
    DWORD SharpeningLevel = 0;
    DWORD NoiseRemoval = 0;
    EContentType ContentType = eContentType_Unknown;
    // The two flags reach the document if InputSourceType is eInputSource_Adf.
    bool duplex = false;
    bool selectSinglePage = false;
};

struct ScanBufferInfo {
    DWORD ImageWidth = 0;
    DWORD ImageHeight = 0;
    DWORD BytesPerLine = 0;
    bool Cooked = false;
};

// The page that the device is about to send.
struct PreScanPageInfo {
    DWORD PageNumber = 0;
    EPageState PageState = ePageState_Unknown;
    ScanBufferInfo BufferInfo;
    std::wstring BinaryURL;
    EFormat Format = eFormat_Unknown;
    EImageOrientation ImageOrientation = eImageOrientation_Unknown;
};

// The page that the device has last finished with.
struct PostScanPageInfo {
    DWORD PageNumber = 0;
    EPageState PageState = ePageState_Unknown;
    DWORD TotalLines = 0;
};

// The presets stand for a state that the device leaves out.
struct ScanStatusInfo {
    // Preset to Idle (1), not Unknown (0), so an absent element does not look like a failed read.
    EScannerState ScannerState = eScannerState_Idle;
    // If the device sends no feeder state, this preset becomes E_SCAN_ADF_COVER_OPEN in
    // GetErrorFromAdfState.
    EAdfState AdfState = eAdfState_CoverOpen;
};

} // namespace XVDeviceModel
