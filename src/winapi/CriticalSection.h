#pragma once

#include <windows.h>

#include <mutex>

namespace XVWinApi {

// A recursive lock, to be held with std::scoped_lock or std::unique_lock.
class CCriticalSection {
public:
    CCriticalSection() { ::InitializeCriticalSection(&m_section); }
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
    ~CCriticalSection() { ::DeleteCriticalSection(&m_section); }

    void lock() { ::EnterCriticalSection(&m_section); }
    bool try_lock() { return ::TryEnterCriticalSection(&m_section); }
    void unlock() { ::LeaveCriticalSection(&m_section); }

private:
    CRITICAL_SECTION m_section;
};

} // namespace XVWinApi
