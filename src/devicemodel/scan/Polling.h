#pragma once

#include "utils/TickCountHelper.h"
#include "winapi/KernelApi.h"

namespace XVDeviceModel {

inline constexpr DWORD kPollIntervalMs = 500;

inline void PauseBetweenPolls()
{
    XVWinApi::g_pKernelApi->Sleep(kPollIntervalMs);
}

// Repeats a request that has been made once, with a pause before each try, while `pending` holds and the time lasts.
// The limit is tested before the pause, so the last try may start after it.
template <class Pending, class Request>
void PollWhile(DWORD limitMs, Pending pending, Request request)
{
    const XVUtils::CTickCountHelper deadline(limitMs);
    while (pending() && !deadline.IsExpired()) {
        PauseBetweenPolls();
        request();
    }
}

} // namespace XVDeviceModel
