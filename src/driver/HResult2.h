#pragma once

#include "driver/Log2.h"
#include "winapi/Text.h"

// One call, on the stack of the operation that serves it: writes the entry line at once and the exit line, with the
// result last assigned, when it goes out of scope. The trace and the error-code pointer may be null; both, and the
// name, must outlive the object.
class CHRESULT2 {
public:
    CHRESULT2(CLog2* trace, const wchar_t* name, DWORD session = 0, DWORD* pdwErrorCode = nullptr, DWORD level = 0);
    CHRESULT2(const CHRESULT2&) = delete;
    CHRESULT2& operator=(const CHRESULT2&) = delete;
    virtual ~CHRESULT2();

    virtual void LogEntry(const wchar_t* argument);
    virtual void LogEntry();
    virtual void LogExit();

    CHRESULT2& operator=(const HRESULT& result)
    {
        m_result = result;
        return *this;
    }
    operator HRESULT() const { return m_result; }

    DWORD Session() const { return m_session; }
    DWORD* ErrorCode() const { return m_pdwErrorCode; }

    // Gives the caller a front-end error code, which must have a place, and makes the result E_FAIL.
    HRESULT Fail(DWORD errorCode)
    {
        *m_pdwErrorCode = errorCode;
        return *this = E_FAIL;
    }

    // Runs the operation's body and takes its result. No exception gets past this.
    template <typename Body>
    HRESULT Run(Body body) noexcept
    {
        try {
            return m_result = body();
        } catch (const std::bad_alloc&) {
            return m_pdwErrorCode ? Fail(TERR_OUT_OF_MEMORY) : m_result = E_OUTOFMEMORY;
        } catch (...) {
            return m_pdwErrorCode ? Fail(TERR_UNKNOWN) : m_result = E_FAIL;
        }
    }

    // A line from within the call. Strings may be passed as they are.
    template <typename... Arguments>
    void TraceAt(DWORD level, const wchar_t* format, const Arguments&... arguments) const
    {
        if (m_trace)
            m_trace->LogFormat(level, format, XVWinApi::FormatArgument(arguments)...);
    }

    template <typename... Arguments>
    void Trace(const wchar_t* format, const Arguments&... arguments) const
    {
        TraceAt(TraceLevel::kGeneral, format, arguments...);
    }

    // The same, with the call's name for the format's first "%s".
    template <typename... Arguments>
    void TraceNamed(const wchar_t* format, const Arguments&... arguments) const
    {
        Trace(format, m_name, arguments...);
    }

private:
    void WriteErrorCode(CTraceLine& line) const;

    HRESULT m_result = S_OK;
    const wchar_t* const m_name;
    const DWORD m_startTick;
    const DWORD m_session;
    DWORD* const m_pdwErrorCode;
    const DWORD m_level;
    CLog2* const m_trace;
};
