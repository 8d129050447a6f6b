#include "tests/endtoend/HurriedTime.h"

#include "rig/computer/ImportTable.h"

#include <atomic>

namespace TestSupport {

namespace {

// The driver waits some 100 ms for stale data before each request, and a second at a stretch for an answer.
constexpr DWORD kShortWaitMs = 200;

std::atomic<DWORD> g_skipped;

// Each thread has a lead of its own, or one that polls would use up the time-out of the thread that it is waiting for.
const DWORD g_leadSlot = TlsAlloc();

DWORD Lead()
{
    const DWORD error = GetLastError();
    const auto lead = static_cast<DWORD>(reinterpret_cast<uintptr_t>(TlsGetValue(g_leadSlot)));
    SetLastError(error);
    return lead;
}

void Skip(DWORD milliseconds)
{
    TlsSetValue(g_leadSlot, reinterpret_cast<void*>(uintptr_t{Lead() + milliseconds}));
    g_skipped += milliseconds;
}

DWORD WINAPI HurriedTickCount()
{
    return GetTickCount() + Lead();
}

void WINAPI HurriedSleep(DWORD milliseconds)
{
    Skip(milliseconds);
    Sleep(milliseconds > kShortWaitMs ? 1 : 0);
}

DWORD WINAPI HurriedWait(HANDLE object, DWORD timeout)
{
    if (timeout > kShortWaitMs)
        return WaitForSingleObject(object, timeout);
    const DWORD outcome = WaitForSingleObject(object, 0);
    if (outcome == WAIT_TIMEOUT)
        Skip(timeout);
    return outcome;
}

} // namespace

void Hurry(const Rig::CDriverModule& driver)
{
    Rig::RewriteImports(driver.Handle(), [](std::string_view function, void* address) {
        if (function == "GetTickCount")
            return reinterpret_cast<void*>(HurriedTickCount);
        if (function == "Sleep")
            return reinterpret_cast<void*>(HurriedSleep);
        return function == "WaitForSingleObject" ? reinterpret_cast<void*>(HurriedWait) : address;
    });
}

std::chrono::milliseconds SkippedTime()
{
    return std::chrono::milliseconds(g_skipped);
}

Rig::WorkstationOptions HurriedOptions(Rig::Link link, Rig::Framing framing, unsigned preparingReads)
{
    const auto clock = [] { return std::chrono::steady_clock::time_point(SkippedTime()); };
    return {link, {.framing = framing, .preparingReads = preparingReads, .clock = clock}};
}

} // namespace TestSupport
