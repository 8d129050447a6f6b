/*
 * Counts the handles, threads and busy heap blocks of this process, so that a test can compare the
 * numbers before and after. Each function takes a fresh measurement and keeps nothing open.
 */
#include "tests/support/Resources.h"

#include "winapi/Handles.h"

#include <tlhelp32.h>

#include <algorithm>
#include <span>

namespace TestSupport {

size_t CountHandles()
{
    // Wine has no working GetProcessHandleCount. It hands out the lowest free value, so a long gap is the end.
    constexpr uintptr_t kHandleStep = 4;
    constexpr unsigned kLongGap = 256;
    size_t count = 0;
    unsigned gap = 0;
    // Starts over with the gap at each open handle, and ends after 256 closed values in a row.
    for (uintptr_t value = kHandleStep; gap < kLongGap; value += kHandleStep) {
        DWORD flags = 0;
        const bool open = ::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags);
        count += open;
        gap = open ? 0 : gap + 1;
    }
    return count;
}

size_t CountThreads()
{
    const XVWinApi::TUniqueResource<HANDLE, ::CloseHandle> snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{.dwSize = sizeof entry};
    size_t count = 0;
    // The snapshot holds the threads of the whole system, so they are filtered by their owner.
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more; more = ::Thread32Next(snapshot.get(), &entry))
        count += entry.th32OwnerProcessID == ::GetCurrentProcessId();
    return count;
}

HeapUse MeasureHeaps()
{
    constexpr DWORD kMostHeaps = 64;
    HANDLE heaps[kMostHeaps] = {};
    const DWORD count = ::GetProcessHeaps(kMostHeaps, heaps);
    HeapUse use;
    // The call returns the total number of heaps, which may exceed the array. Each heap is locked
    // so that other threads can't change it during the walk.
    for (const HANDLE heap : std::span(heaps, std::min(count, kMostHeaps))) {
        ::HeapLock(heap);
        for (PROCESS_HEAP_ENTRY entry{}; ::HeapWalk(heap, &entry);) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) {
                ++use.blocks;
                use.bytes += entry.cbData;
            }
        }
        ::HeapUnlock(heap);
    }
    return use;
}

} // namespace TestSupport
