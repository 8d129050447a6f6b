#include "logging/SharedMemBlock.h"

#include "winapi/Module.h"
#include "winapi/Text.h"

namespace XVLogging {

void* CSharedMemBlockBase::Open(const wchar_t* stem, DWORD size)
{
    const std::wstring name = XVWinApi::Format(L"%s[%ld]%s", XVWinApi::GetModuleStem(XVWinApi::GetOwnModule()),
                                               ::GetCurrentProcessId(), stem);
    m_mutex.reset(::CreateMutexW(nullptr, FALSE, (name + L"Lock").c_str()));
    if (!TakeMutex())
        return nullptr;

    m_mapping.reset(
        ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, (name + L"MappedFile").c_str()));
    if (m_mapping)
        m_view.reset(::MapViewOfFile(m_mapping.get(), FILE_MAP_WRITE, 0, 0, size));
    if (!m_view)
        Unlock();
    return m_view.get();
}

void* CSharedMemBlockBase::Lock()
{
    return m_view && TakeMutex() ? m_view.get() : nullptr;
}

void CSharedMemBlockBase::Unlock()
{
    ::ReleaseMutex(m_mutex.get());
}

bool CSharedMemBlockBase::TakeMutex()
{
    constexpr DWORD kLongestWaitMs = 50;
    const DWORD outcome = ::WaitForSingleObject(m_mutex.get(), kLongestWaitMs);
    return outcome == WAIT_OBJECT_0 || outcome == WAIT_ABANDONED;
}

} // namespace XVLogging
