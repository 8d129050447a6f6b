#include "winapi/Thread.h"

#include "winapi/KernelApi.h"

#include <memory>

namespace XVWinApi {
namespace {

using Body = std::function<void()>;

unsigned __stdcall RunBody(void* argument)
{
    const std::unique_ptr<Body> body(static_cast<Body*>(argument));
    try {
        (*body)();
        return ERROR_SUCCESS;
    } catch (...) {
        return ERROR_INTERNAL_ERROR;
    }
}

} // namespace

UniqueHandle StartThread(Body body)
{
    auto* argument = new Body(std::move(body));
    UniqueHandle thread(
        reinterpret_cast<HANDLE>(g_pKernelApi->BeginThreadEx(nullptr, 0, RunBody, argument, 0, nullptr)));
    if (!thread)
        delete argument;
    return thread;
}

UniqueHandle MakeManualResetEvent()
{
    return UniqueHandle(g_pKernelApi->CreateEvent(nullptr, TRUE, FALSE, nullptr));
}

UniqueHandle MakeAutoResetEvent()
{
    return UniqueHandle(g_pKernelApi->CreateEvent(nullptr, FALSE, FALSE, nullptr));
}

} // namespace XVWinApi
