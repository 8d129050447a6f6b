#pragma once

#include "driver/Log2.h"

// Gives one process, or one thread of it, a scanner to itself: a counted lock over a semaphore that is named after the
// device for all logon sessions. Any thread may call.
class CScannerLock2 {
public:
    // The lock keeps a trace of its own, under the name of the given one, which may be null.
    CScannerLock2(const CLog2* parentLog, const std::wstring& deviceName);
    CScannerLock2(const CScannerLock2&) = delete;
    CScannerLock2& operator=(const CScannerLock2&) = delete;
    virtual ~CScannerLock2();

    // The type is T_LOCK_PROCESS or T_LOCK_THREAD; a nested lock must be of the type that is held.
    bool Lock(WORD lockType, DWORD timeoutMs);

    // Undoes one Lock. 0 when the caller holds none, 1 otherwise.
    DWORD Unlock();

    bool IsLocked() const;
    bool IsLockedByCaller() const;

private:
    static constexpr LONG kFree = -1;

    std::wstring m_wstrName;
    XVWinApi::UniqueHandle m_hSemaphore;
    DWORD m_dwOwnerPid = 0;
    DWORD m_dwOwnerTid = 0;
    LONG m_lLockCount = 0;
    LONG m_lLockType = kFree;
    mutable CCriticalSection2 m_cs; // never held while waiting for the semaphore
    const std::unique_ptr<CLog2> m_pLog;
};
