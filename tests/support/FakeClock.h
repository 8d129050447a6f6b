#pragma once

#include "tests/support/ScopedApi.h"
#include "winapi/KernelApi.h"

#include <atomic>

namespace TestSupport {

// While it lives it is the kernel wrapper, and a sleep moves the tick count on instead of taking time. Real time passes
// too, unless the clock is frozen. Derive from it to fake further kernel calls.
class CFakeClock : public XVWinApi::CKernelApi {
public:
    DWORD GetTickCount() override { return m_offset + (m_frozen ? 0 : ::GetTickCount()); }

    void Sleep(DWORD milliseconds) override
    {
        m_slept += milliseconds;
        Advance(milliseconds);
        ::Sleep(0);
    }

    void Advance(DWORD milliseconds) { m_offset += milliseconds; }

    void FreezeAt(DWORD tick)
    {
        m_frozen = true;
        m_offset = tick;
    }

    // The sum of all sleeps so far.
    DWORD Slept() const { return m_slept; }

private:
    std::atomic<bool> m_frozen = false;
    std::atomic<DWORD> m_offset = 0;
    std::atomic<DWORD> m_slept = 0;
    CScopedApi<XVWinApi::IKernelApi> m_scope{XVWinApi::g_pKernelApi, *this};
};

} // namespace TestSupport
