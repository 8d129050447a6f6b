#pragma once

#include "driver/CriticalSection2.h"
#include "driver/ScannerApi.h"
#include "driver/TraceFile.h"
#include "driver/TraceLine.h"
#include "driver/TraceSettings.h"

#include <cstdarg>
#include <memory>
#include <vector>

// The driver's own trace, apart from the logging library. Its settings are read once, under its name, when it is built.
// Any thread may write. Only construction throws; every later failure is silent.
class CLog2 {
public:
    explicit CLog2(const GUID& classId);
    explicit CLog2(const wchar_t* name);
    CLog2(const CLog2&) = delete;
    CLog2& operator=(const CLog2&) = delete;
    virtual ~CLog2();

    // A line with its prefix, or null when the level is filtered out. It stays the trace's, which writes it out in
    // EndLine or, failing that, when it is destroyed.
    virtual CTraceLine* BeginLine(DWORD level, bool indent) noexcept;
    virtual CTraceLine* BeginLine(bool indent) noexcept;
    virtual void EndLine(CTraceLine* line, bool keepPending = false) noexcept;

    // Begins a line, lets `write` fill it unless it is filtered out, and ends it.
    template <typename Writer>
    void WriteEntry(DWORD level, bool indent, Writer write)
    {
        if (CTraceLine* line = BeginLine(level, indent)) {
            write(*line);
            EndLine(line);
        }
    }

    // Without a level, a line is general information. A formatted text is cut at 16,383 characters.
    void LogString(const wchar_t* text);
    void LogString(DWORD level, const wchar_t* text);
    void LogFormat(const wchar_t* format, ...);
    void LogFormat(DWORD level, const wchar_t* format, ...);

    // Each writes a record as one entry, in the category of records.
    void DumpBufferInfo(const BUFFER_INFO& info, DWORD level = 0);
    void DumpScannerParameters(const SCANNER_PARAMETERS& parameters, DWORD level = 0);
    void DumpScannerCapabilities(const SCANNER_CAPABILITIES& caps, DWORD level = 0);
    void DumpADFCapabilities(const ADF_CAPABILITIES& caps, DWORD level = 0);
    void DumpADF2Capabilities(const ADF2_CAPABILITIES& caps, DWORD level = 0);
    void DumpADF3Capabilities(const ADF3_CAPABILITIES& caps, DWORD level = 0);
    void DumpCompressionCapabilities(const COMPRESSION_CAPABILITIES& caps, DWORD level = 0);
    void DumpResCCDCapabilities(WORD scanMethod, const RESCCD_CAPABILITIES& caps, DWORD level = 0);

    // Lines are indented by the number of calls in progress in the whole process.
    static void EnterCall();
    static void LeaveCall();

    const std::wstring& Name() const { return m_name; }

private:
    CLog2(std::wstring name, DWORD defaultMask);

    bool ShouldLog(DWORD level) const;
    void FormatLinePrefix(CTraceLine& line) const;
    void LogFormatList(DWORD level, const wchar_t* format, va_list arguments);
    void ReadSettings() { m_settings.Read(m_name); }
    void WriteHeader(DWORD level);
    static std::wstring BuildBanner();

    const DWORD m_creationTick;
    const std::wstring m_name;
    const std::wstring m_banner;
    TraceSettings m_settings;

    CCriticalSection2 m_cs; // guards what follows
    std::vector<std::unique_ptr<CTraceLine>> m_pendingLines;
    std::vector<wchar_t> m_formatBuffer;
    CTraceFile m_file{m_settings};
};
