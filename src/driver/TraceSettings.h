#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// A level holds severity bits, the top four, and category bits.
namespace TraceLevel {
constexpr DWORD kSeverities = 0xF0000000;
constexpr DWORD kInformation = 0x10000000;
constexpr DWORD kWarning = 0x20000000;
constexpr DWORD kError = 0x80000000;

constexpr DWORD kCalls = 0x02;
constexpr DWORD kScannerLock = 0x04;
constexpr DWORD kUncategorized = 0x08;
constexpr DWORD kRecords = 0x10;
constexpr DWORD kGeneral = 0x40;
} // namespace TraceLevel

struct TraceSettings {
    static constexpr DWORD kToFile = 0x1;
    static constexpr DWORD kToDebugger = 0x2;

    // Takes what the trace's registry key says or, when there is no such key, what "<name>.config" beside the host
    // program says. Whatever is not given keeps its value.
    void Read(const std::wstring& traceName);

    // The text of a configuration file: keys and values between blanks, up to the first that makes no sense.
    void Parse(std::string_view configuration);

    DWORD LogEnabled = 0;
    DWORD LogLevel = 0;
    DWORD LogDestination = 0;
    std::wstring LogFile;
    DWORD LogSizeKB = 0; // 0: the file never rolls
    DWORD LogRollCount = 0;
    bool keepFileOpen = true;
};
