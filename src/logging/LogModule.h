#pragma once

#include "logging/LogFlags.h"
#include "logging/LogSettings.h"
#include "logging/SharedMemBlock.h"

#include <cstdarg>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace XVLogging {

class CExtMonitorSettings;
class CLogFunction;

constexpr DWORD kDefaultPollSeconds = 30;

// How long a module that has found logging off relies on that.
constexpr DWORD kOffRecheckMs = 100;

// Lines are indented no further, however many entry lines have no exit line in the log.
constexpr size_t kDeepestIndent = 32;

// Lines that wait for a log file that cannot be opened; those that come after them are counted and dropped.
constexpr size_t kMostQueuedLines = 1000;

// Writes the text of a result code into a buffer and returns the number of characters, 0 when it has none.
using ErrorTextFunction = int (*)(DWORD code, wchar_t* buffer, int capacity);

// The static record of one library: its settings, and the road of its lines to the debugger, the log file and the
// external monitor. Any thread may log; no call throws or changes the thread's last error.
class CLogModule {
public:
    CLogModule(const char* name, const char* buildDate, const char* buildTime, ErrorTextFunction errorText,
               DWORD pollSeconds);
    CLogModule(const wchar_t* name, const char* buildDate, const char* buildTime, ErrorTextFunction errorText,
               DWORD pollSeconds);
    virtual ~CLogModule();

    // The log object may be null.
    void Log(CLogFunction* function, DWORD flags, const wchar_t* text, bool complete);
    void LogFormatted(CLogFunction* function, DWORD flags, const wchar_t* format, va_list arguments);

    // Whether a line with these flags would be written now.
    bool IsEnabled(const CLogFunction* function, DWORD flags);

protected:
    virtual void ResetSettings();

private:
    friend class CLogFunction;

    void LogEntry(CLogFunction& function, const wchar_t* format, va_list arguments);
    void LogExit(CLogFunction& function);

    // Calls write with the settings that apply, under the module lock, if the filter lets the line through.
    template <typename Write>
    void Filtered(const CLogFunction* function, DWORD flags, Write write);

    // The filter.
    bool ShouldLog(const std::wstring* sourceFile, DWORD flags, LogSettings& settings);
    void RefreshSettings(RegValues& shared);
    void ReadRegistry(RegValues& shared);
    std::atomic<bool>& StartPending(const LogSettings& settings);

    // The line path.
    void InternalLogFormattedString(const LogSettings& settings, CLogFunction* function, DWORD flags,
                                    const wchar_t* format, va_list arguments);
    void InternalLogSimpleString(const LogSettings& settings, CLogFunction* function, DWORD flags,
                                 std::wstring_view text, bool complete);
    void WritePendingLine(const LogSettings& settings, CLogFunction& function, DWORD flags);
    void TellMonitor(CLogFunction& function, DWORD flags);
    void WriteLine(const LogSettings& settings, DWORD flags, unsigned line, std::wstring_view text);
    std::wstring& GetIndent();

    // The log file.
    void StartLog(const LogSettings& settings);
    void WriteHeader(const LogSettings& settings);
    void WriteToFile(const LogSettings& settings, const std::wstring& prefix, std::wstring_view text);
    void QueueLine(std::wstring line, const std::wstring& fileName, DWORD openError);
    DWORD FlushQueue(HANDLE file);

    const std::wstring m_name;
    const std::wstring m_executableName;
    const std::wstring m_buildStamp;
    const std::wstring m_processText;
    const ErrorTextFunction m_errorText;
    TSharedMemBlock<RegValues> m_regValues;
    TSharedMemBlock<CExtMonitorSettings> m_extMonitor;

    // Taken before a block's mutex and before the write lock. It guards what follows.
    XVWinApi::CCriticalSection m_lock;
    DWORD m_pollInterval;
    LogSettings m_settings;
    std::atomic<bool> m_startPending = true; // applies to settings without a log file
    std::optional<DWORD> m_foundOffAt;
    int64_t m_lastLineTime = 0;
    std::deque<std::wstring> m_queuedLines;
    size_t m_droppedLines = 0;

    std::atomic<bool> m_enabled = true;
};

// A line outside any operation: it has no source file and no source line, and does not start the log file.
void LogModuleMessage(CLogModule* module, DWORD flags, const wchar_t* format, ...);

// "[Err: 0x...] " and what is known of the code; empty for 0.
std::wstring FormatErrorText(DWORD code, ErrorTextFunction errorText);

} // namespace XVLogging
