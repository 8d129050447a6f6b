#pragma once

#include "winapi/Handles.h"

#include <functional>

namespace XVWinApi {

// Runs body on a new thread and gives its handle, or nothing when it cannot start. The caller waits on the handle
// before anything that body uses goes away. An exception that leaves body ends only that thread.
UniqueHandle StartThread(std::function<void()> body);

// Unnamed events that start unsignalled; nothing on failure.
UniqueHandle MakeManualResetEvent();
UniqueHandle MakeAutoResetEvent();

} // namespace XVWinApi
