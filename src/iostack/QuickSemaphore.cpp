#include "iostack/QuickSemaphore.h"

#include "winapi/KernelApi.h"

#include <iterator>

namespace XVIOStack {

bool CQuickSemaphore::Create(DWORD count, DWORD maximum)
{
    m_count = static_cast<LONG>(count);
    m_maximum = static_cast<LONG>(maximum);
    m_wakeUp.reset(::CreateSemaphoreW(nullptr, 0, 1, nullptr));
    return static_cast<bool>(m_wakeUp);
}

bool CQuickSemaphore::Release()
{
    LONG count = m_count;
    do {
        if (count == m_maximum)
            return false;
    } while (!m_count.compare_exchange_weak(count, count + 1));

    return count != kTakerWaits || ::ReleaseSemaphore(m_wakeUp.get(), 1, nullptr);
}

bool CQuickSemaphore::TryTake()
{
    // A count below 0 is that of a taker who waits on another thread, and it is not to be taken from.
    LONG count = m_count;
    do {
        if (count <= 0)
            return false;
    } while (!m_count.compare_exchange_weak(count, count - 1));
    return true;
}

DWORD CQuickSemaphore::TakeOrWaitFor(HANDLE other, DWORD timeout)
{
    LONG count = m_count;
    do {
        if (count < 0) {
            // Another taker waits already, and a release wakes only one.
            ::SetLastError(ERROR_BUSY);
            return WAIT_FAILED;
        }
    } while (!m_count.compare_exchange_weak(count, count - 1));
    if (count > 0)
        return WAIT_OBJECT_0;

    const HANDLE objects[] = {m_wakeUp.get(), other};
    const DWORD waited = XVWinApi::g_pKernelApi->WaitForMultipleObjects(std::size(objects), objects, FALSE, timeout);
    if (LONG waiting = kTakerWaits; waited == WAIT_OBJECT_0 || m_count.compare_exchange_strong(waiting, 0))
        return waited;
    // A release has come just as the wait ended. Its wake-up must not be left for the next wait.
    return ::WaitForSingleObject(m_wakeUp.get(), INFINITE);
}

} // namespace XVIOStack
