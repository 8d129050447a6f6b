#pragma once

#include "winapi/Handles.h"

#include <string>

// A lock on a file among the processes of one logon session. An object belongs to one thread.
class CLockableResource {
public:
    explicit CLockableResource(std::wstring path);
    ~CLockableResource() { Unlock(); }

    bool Lock(DWORD timeoutMs);
    bool Unlock();

private:
    XVWinApi::UniqueHandle m_semaphore;
    DWORD m_ownerProcess = 0;
};
