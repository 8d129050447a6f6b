#pragma once

#include "tests/support/ScopedApi.h"
#include "winapi/Handles.h"
#include "winapi/KernelApi.h"
#include "winapi/Thread.h"

#include <atomic>

namespace TestSupport {

// Gives each thread a clock of its own that moves only by that thread's sleeps and time-outs, so that one thread's
// polling never expires another's read. Sleeps take no real time, and neither does the short silence for which every
// request first listens.
class CVirtualClock : public XVWinApi::CKernelApi {
public:
    DWORD GetTickCount() override { return t_now; }

    void Sleep(DWORD milliseconds) override
    {
        t_now += milliseconds;
        if (milliseconds == kPollIntervalMs && ++m_pauses == m_holdAt)
            ::WaitForSingleObject(m_goOn.get(), INFINITE);
    }

    DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds) override
    {
        const DWORD result = ::WaitForSingleObject(object, milliseconds <= kDrainMs ? 0 : milliseconds);
        if (result == WAIT_TIMEOUT)
            t_now += milliseconds;
        return result;
    }

    DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL all, DWORD milliseconds) override
    {
        return ::WaitForMultipleObjects(count, objects, all,
                                        m_impatient && milliseconds != INFINITE ? 0 : milliseconds);
    }

    // While this holds, a transfer that finds its ring full counts as stalled at once.
    void SetImpatient(bool impatient) { m_impatient = impatient; }

    // How often any thread has paused between two polls.
    unsigned Pauses() const { return m_pauses; }
    // The thread that makes the pause of that number stays in it until GoOn, so that another thread can act while
    // the poll waits, however late it is given the processor.
    void HoldInPause(unsigned number) { m_holdAt = number; }
    void GoOn() { ::SetEvent(m_goOn.get()); }

private:
    static constexpr DWORD kPollIntervalMs = 500;
    static constexpr DWORD kDrainMs = 100;

    static inline thread_local DWORD t_now = 0;
    std::atomic<unsigned> m_pauses = 0;
    std::atomic<bool> m_impatient = false;
    std::atomic<unsigned> m_holdAt = 0;
    const XVWinApi::UniqueHandle m_goOn = XVWinApi::MakeManualResetEvent();
    CScopedApi<XVWinApi::IKernelApi> m_scope{XVWinApi::g_pKernelApi, *this};
};

} // namespace TestSupport
