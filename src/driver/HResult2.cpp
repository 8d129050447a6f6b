/*
 * Brackets a call in the trace with an entry line and an exit line that carries the result and the
 * elapsed time. The constructor notes the start tick and logs the entry; the destructor logs the
 * exit with whatever result was assigned by then. Without a trace neither line is written.
 */
#include "driver/HResult2.h"

#include "driver/ErrorNames.h"
#include "winapi/KernelApi.h"

using namespace TraceLevel;
using XVWinApi::g_pKernelApi;

CHRESULT2::CHRESULT2(CLog2* trace, const wchar_t* name, DWORD session, DWORD* pdwErrorCode, DWORD level)
    : m_name(name), m_startTick(g_pKernelApi->GetTickCount()), m_session(session), m_pdwErrorCode(pdwErrorCode),
      m_level(level), m_trace(trace)
{
    // Qualified, because an override in a derived class cannot run during construction; the
    // destructor is in the same position.
    CHRESULT2::LogEntry(nullptr);
}

CHRESULT2::~CHRESULT2()
{
    CHRESULT2::LogExit();
}

void CHRESULT2::LogEntry()
{
    LogEntry(nullptr);
}

void CHRESULT2::LogEntry(const wchar_t* argument)
{
    if (!m_trace)
        return;

    m_trace->WriteEntry(m_level | kInformation | kCalls, true, [&](CTraceLine& line) {
        line << L"+++" << m_name;
        if (argument)
            line << L"(" << argument << L")";
        line << L": ";
        if (m_session != 0)
            line << L"SessionID=0x" << CTraceLine::Hex{m_session};
        line.Line();
    });
    CLog2::EnterCall();
}

void CHRESULT2::LogExit()
{
    if (!m_trace)
        return;

    // Leaves before writing, as LogEntry enters after writing, so both lines lie outside the call.
    CLog2::LeaveCall();
    // A call may return S_OK and still count as failed through its error code.
    const bool failed = FAILED(m_result) || (m_pdwErrorCode && *m_pdwErrorCode != TERR_NONE);
    m_trace->WriteEntry(m_level | kCalls | (failed ? kError : kInformation), true, [&](CTraceLine& line) {
        line << L"---" << m_name << L": ";
        if (m_session != 0)
            line << L"SessionID=0x: " << CTraceLine::Hex{m_session};
        if (m_result != S_OK)
            line << L"ERROR: ";
        line << L"hr=0x" << CTraceLine::Hex{static_cast<DWORD>(m_result)};
        if (m_pdwErrorCode)
            WriteErrorCode(line);
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        line.Line(L", Elapsed: ", g_pKernelApi->GetTickCount() - m_startTick, L"ms");
    });
}

void CHRESULT2::WriteErrorCode(CTraceLine& line) const
{
    const DWORD code = *m_pdwErrorCode;
    if (m_session == 0) {
        line << L", extended error=(" << code << L")";
        return;
    }
    AppendVorelErrorName(line, m_result);
    line << L", VorelError=" << GetErrorCodeName(code) << L" (" << code << L")";
}
