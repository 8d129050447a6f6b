#pragma once

#include "iostack/IDeviceConnection.h"
#include "winapi/ScopeExit.h"

// Each of these sets something up and gives the object that undoes it when the scope ends.
namespace XVIOStack {

inline auto HoldReadLock(IDeviceConnection& connection)
{
    connection.LockRead();
    return XVWinApi::ScopeExit([&connection] { connection.UnlockRead(); });
}

inline auto HoldWriteLock(IDeviceConnection& connection)
{
    connection.LockWrite();
    return XVWinApi::ScopeExit([&connection] { connection.UnlockWrite(); });
}

inline auto UseReadTimeout(IDeviceConnection& connection, DWORD milliseconds)
{
    const DWORD previous = connection.GetReadTimeout();
    connection.SetReadTimeout(milliseconds);
    return XVWinApi::ScopeExit([&connection, previous] { connection.SetReadTimeout(previous); });
}

// Lowers the read time-out to `milliseconds` if it is longer, and leaves a shorter one alone.
inline auto CapReadTimeout(IDeviceConnection& connection, DWORD milliseconds)
{
    const DWORD previous = connection.GetReadTimeout();
    const bool lowered = previous > milliseconds;
    if (lowered)
        connection.SetReadTimeout(milliseconds);
    return XVWinApi::ScopeExit([&connection, previous, lowered] {
        if (lowered)
            connection.SetReadTimeout(previous);
    });
}

// Keeps a series of transfers of unknown number from counting as progress.
inline auto HoldProgress(XVUtils::IProgress& progress)
{
    progress.AdjustHoldCount(true);
    return XVWinApi::ScopeExit([&progress] { progress.AdjustHoldCount(false); });
}

} // namespace XVIOStack
