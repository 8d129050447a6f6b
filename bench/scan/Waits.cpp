/*
 * Redirects a module's imports of Sleep and WaitForSingleObject to wrappers that record how long
 * the thread was idle. The records go into one list, guarded by a mutex, from which the time
 * within an interval is added up.
 */
#include "bench/scan/Waits.h"

#include "rig/computer/ImportTable.h"

#include <mutex>
#include <vector>

namespace Bench {

namespace {

std::mutex g_mutex;
std::vector<Interval> g_waits;

void NoteWaitSince(Clock::time_point begin)
{
    const std::scoped_lock lock(g_mutex);
    g_waits.push_back({begin, Clock::now()});
}

void WINAPI WatchedSleep(DWORD milliseconds)
{
    const Clock::time_point begin = Clock::now();
    Sleep(milliseconds);
    NoteWaitSince(begin);
}

DWORD WINAPI WatchedWait(HANDLE object, DWORD milliseconds)
{
    const Clock::time_point begin = Clock::now();
    const DWORD result = WaitForSingleObject(object, milliseconds);
    // A 50 ms wait that runs out is recorded. One that is signalled after 40 ms is not, nor is a
    // poll with a timeout of 0.
    if (result == WAIT_TIMEOUT && milliseconds > 0)
        NoteWaitSince(begin);
    return result;
}

} // namespace

void WatchWaits(HMODULE module)
{
    Rig::RewriteImports(module, [](std::string_view function, void* address) {
        if (function == "Sleep")
            return reinterpret_cast<void*>(WatchedSleep);
        return function == "WaitForSingleObject" ? reinterpret_cast<void*>(WatchedWait) : address;
    });
}

Milliseconds WaitedDuring(const Interval& interval)
{
    const std::scoped_lock lock(g_mutex);
    Milliseconds total{};
    // A wait that crosses either end of the interval is left out entirely.
    for (const Interval& wait : g_waits) {
        if (wait.begin >= interval.begin && wait.end <= interval.end)
            total += wait.Length();
    }
    return total;
}

} // namespace Bench
