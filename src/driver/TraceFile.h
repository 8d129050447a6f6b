#pragma once

#include "driver/TraceSettings.h"
#include "winapi/Handles.h"

// The file of one trace, which other traces and other processes may be writing too. One thread at a time; the settings
// must outlive the object. What cannot be written is dropped.
class CTraceFile {
public:
    explicit CTraceFile(const TraceSettings& settings) : m_settings(settings) {}

    // Appends the text as 8-bit characters, with '?' for one that has no such form, and rolls the file when it is due.
    void Write(std::wstring_view text);

private:
    void Open();
    void Append(std::wstring_view text);
    bool RollIfFull(std::wstring_view text);
    void RollLogFiles(DWORD count) const;
    static bool FileExists(const std::wstring& path);

    const TraceSettings& m_settings;
    XVWinApi::UniqueFile m_file;
    int m_linesSinceSizeCheck = 0;
    bool m_lockLost = false; // the semaphore did not come in time, and has not come since
};
