#include "driver/ScannerLock2.h"

#include "driver/HResult2.h"
#include "driver/SharedSemaphore.h"

using namespace TraceLevel;

namespace {

constexpr DWORD kLockError = kError | kScannerLock;

CHRESULT2 TraceLockCall(CLog2* log, const wchar_t* name)
{
    return {log, name, 0, nullptr, kScannerLock};
}

} // namespace

CScannerLock2::CScannerLock2(const CLog2* parentLog, const std::wstring& deviceName)
    : m_wstrName(deviceName.substr(deviceName.rfind(L'\\') + 1)),
      m_pLog(std::make_unique<CLog2>((parentLog ? parentLog->Name() : m_wstrName).c_str()))
{
    CHRESULT2 call = TraceLockCall(m_pLog.get(), L"CScannerLock2::Constructor");
    m_wstrName.insert(0, L"Global\\");
    call.TraceAt(kGeneral | kScannerLock, L"Lock Semaphore name is %s", m_wstrName);
    m_hSemaphore = CreateSharedSemaphore(m_wstrName);
    call = HRESULT_FROM_WIN32(::GetLastError());
}

CScannerLock2::~CScannerLock2()
{
    m_pLog->LogFormat(kCalls | kScannerLock, L"CScannerLock2::Destructor");
    Unlock();
    // Nobody can unlock any more, and a semaphore that another process has open would stay taken for good.
    if (IsLocked())
        ::ReleaseSemaphore(m_hSemaphore.get(), 1, nullptr);
}

bool CScannerLock2::Lock(WORD lockType, DWORD timeoutMs)
{
    const CHRESULT2 call = TraceLockCall(m_pLog.get(), L"CScannerLock2::Lock");
    if (lockType != T_LOCK_PROCESS && lockType != T_LOCK_THREAD)
        return false;

    std::unique_lock lock(m_cs);
    call.TraceAt(kScannerLock, L"Using Session locking:  Requested Lock type = %s, Current LockCount = %d",
                 lockType == T_LOCK_PROCESS ? L"PROCESS" : L"THREAD", m_lLockCount);
    if (m_lLockCount > 0) {
        if (lockType != m_lLockType) {
            call.TraceAt(kLockError, L"Requested lock type does not match original lock, returning failure");
            return false;
        }
        if (IsLockedByCaller()) {
            call.TraceAt(kScannerLock, L"Lock obtained, new LockCount = %d", ++m_lLockCount);
            return true;
        }
        call.TraceAt(kLockError, L"Lock Failed, calling thread (%lx) != locking thread (%lx)", ::GetCurrentThreadId(),
                     m_dwOwnerTid);
    }

    lock.unlock();
    if (::WaitForSingleObject(m_hSemaphore.get(), timeoutMs) != WAIT_OBJECT_0) {
        call.TraceAt(kLockError, L"Error:  Lock wait failed");
        return false;
    }
    lock.lock();

    m_dwOwnerPid = ::GetCurrentProcessId();
    m_dwOwnerTid = ::GetCurrentThreadId();
    m_lLockType = lockType;
    ++m_lLockCount;
    call.TraceAt(kScannerLock, L"Lock obtained, PID (%lx), TID (%lx), new lockcount = %d", m_dwOwnerPid, m_dwOwnerTid,
                 m_lLockCount);
    return true;
}

DWORD CScannerLock2::Unlock()
{
    CHRESULT2 call = TraceLockCall(m_pLog.get(), L"CScannerLock2::Unlock");
    const CAutoCriticalSection lock(m_cs);
    if (m_lLockCount == 0) {
        call.TraceAt(kWarning | kScannerLock, L"Unlock called and LockCount is already 0");
        return 0;
    }
    if (m_lLockType == T_LOCK_PROCESS && m_dwOwnerPid != ::GetCurrentProcessId()) {
        call.TraceAt(kLockError, L"Error - current PID (%lx) doesn't match lock PID (%lx)", ::GetCurrentProcessId(),
                     m_dwOwnerPid);
        return 0;
    }
    if (!IsLockedByCaller()) {
        call.TraceAt(kLockError, L"Error - current TID (%lx) doesn't match lock TID (%lx)", ::GetCurrentThreadId(),
                     m_dwOwnerTid);
        return 0;
    }

    if (--m_lLockCount > 0) {
        call.TraceAt(kScannerLock, L"Unlock succeeded, lockcount is %d", m_lLockCount);
        return 1;
    }
    call.TraceAt(kScannerLock, L"Unlock - Releasing Lock Semaphores");
    m_lLockType = kFree;
    m_dwOwnerPid = m_dwOwnerTid = 0;
    if (::ReleaseSemaphore(m_hSemaphore.get(), 1, nullptr))
        return 1;
    call = HRESULT_FROM_WIN32(::GetLastError());
    return 0;
}

bool CScannerLock2::IsLocked() const
{
    const CAutoCriticalSection lock(m_cs);
    return m_lLockCount != 0;
}

bool CScannerLock2::IsLockedByCaller() const
{
    const CAutoCriticalSection lock(m_cs);
    return m_lLockCount != 0 && (m_lLockType != T_LOCK_THREAD || m_dwOwnerTid == ::GetCurrentThreadId());
}
