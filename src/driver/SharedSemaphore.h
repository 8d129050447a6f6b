#pragma once

#include "winapi/Handles.h"

#include <string>

// Creates or opens a semaphore of one count that every local user may take. The thread's last error is that of
// CreateSemaphoreW.
XVWinApi::UniqueHandle CreateSharedSemaphore(const std::wstring& name);
