/*
 * Locks by waiting on a semaphore named after the path. Unlock gives back only what this object
 * has taken, so the destructor may call it whether or not the lock is held.
 */
#include "driver/LockableResource.h"

#include "driver/SharedSemaphore.h"

CLockableResource::CLockableResource(std::wstring path)
{
    // A backslash in a kernel object's name would be read as a namespace separator.
    std::erase_if(path, [](wchar_t c) { return c == L'\\' || c == L':'; });
    if (!path.empty())
        m_semaphore = CreateSharedSemaphore(path);
}

bool CLockableResource::Lock(DWORD timeoutMs)
{
    if (::WaitForSingleObject(m_semaphore.get(), timeoutMs) != WAIT_OBJECT_0)
        return false;
    m_ownerProcess = ::GetCurrentProcessId();
    return true;
}

bool CLockableResource::Unlock()
{
    if (m_ownerProcess != ::GetCurrentProcessId())
        return false;
    m_ownerProcess = 0;
    return ::ReleaseSemaphore(m_semaphore.get(), 1, nullptr);
}
