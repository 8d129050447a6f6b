#pragma once

#include "winapi/Handles.h"

#include <atomic>

namespace XVIOStack {

// A semaphore that makes a system call only when its taker has to wait or to be woken. Any thread may release it; one
// at a time takes from it.
class CQuickSemaphore {
public:
    // Comes first, while no other thread uses the object. On failure the last error tells why.
    bool Create(DWORD count, DWORD maximum);

    // False at the maximum.
    bool Release();

    bool TryTake();
    // Answers as WaitForMultipleObjects would for the semaphore and `other`, in that order, and WAIT_FAILED while
    // another taker waits.
    DWORD TakeOrWaitFor(HANDLE other, DWORD timeout = INFINITE);

private:
    static constexpr LONG kTakerWaits = -1;

    std::atomic<LONG> m_count = 0;
    LONG m_maximum = 0;
    // Released once for each time that a release ends kTakerWaits.
    XVWinApi::UniqueHandle m_wakeUp;
};

} // namespace XVIOStack
