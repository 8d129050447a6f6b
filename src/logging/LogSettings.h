#pragma once

#include "winapi/CriticalSection.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <string>

namespace XVLogging {

// One log file, shared by all the modules whose settings name it.
struct LogFileRecord {
    explicit LogFileRecord(const std::wstring& configured) : configuredName(configured), name(configured) {}

    // What the record is found by, also after the start of the log has given the file its full or unique name.
    const std::wstring configuredName;
    std::atomic<bool> startPending = true;

    // Under RegValues::writeLock.
    std::wstring name;
    DWORD bytesWritten = 0;
    std::wstring indent;
};

// What the registry says for one module or one source file.
struct LogSettings {
    uint64_t keyTime = 0;
    DWORD detailLevel = 0;
    DWORD categories = 0;
    DWORD options = 0;
    LogFileRecord* logFile = nullptr;
};

// The record of the RegValues block: what the modules of one DLL in one process have in common.
struct RegValues {
    // Under the block's mutex.
    DWORD lastPoll = 0;
    std::map<std::wstring, LogSettings, std::less<>> sourceFiles;
    std::list<LogFileRecord> logFiles;

    // Held while a line is written, which may take longer than anybody waits for the block's mutex.
    XVWinApi::CCriticalSection writeLock;
    std::wstring fallbackIndent;
};

// Reads the values that the key holds over those of the settings.
void ReadSettings(HKEY key, LogSettings& settings, RegValues& shared, const LogSettings* parent);

// Reads every sub-key of a module's key that is new or was written since it was last read.
void ReadSourceFileSettings(HKEY moduleKey, const LogSettings& moduleSettings, RegValues& shared);

// Null for an empty name.
LogFileRecord* FindOrAddLogFile(const std::wstring& name, RegValues& shared);

} // namespace XVLogging
