#include "utils/TickCountHelper.h"

#include "winapi/KernelApi.h"

namespace XVUtils {

CTickCountHelper::CTickCountHelper(DWORD timeout) : m_start(XVWinApi::g_pKernelApi->GetTickCount()), m_timeout(timeout)
{}

DWORD CTickCountHelper::GetRemaining() const
{
    if (m_timeout == INFINITE)
        return INFINITE;
    const DWORD elapsed = XVWinApi::g_pKernelApi->GetTickCount() - m_start;
    if (elapsed >= m_timeout)
        return 0;

    // One more, so that a wait for the rest ends after the deadline; a deadline beyond the wrap does without.
    const bool wraps = m_start + m_timeout < m_start;
    return m_timeout - elapsed + (wraps ? 0 : 1);
}

} // namespace XVUtils
