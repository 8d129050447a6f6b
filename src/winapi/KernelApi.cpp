#include "winapi/KernelApi.h"

#include "winapi/StartupOrder.h"

#include <process.h>

#include <cstring>

namespace XVWinApi {

CKernelApi::CKernelApi() : m_kernel32(::LoadLibraryW(L"Kernel32.dll")) {}

CKernelApi::~CKernelApi()
{
    if (m_kernel32)
        ::FreeLibrary(m_kernel32);
}

template <typename Result, typename... Arguments>
Result CKernelApi::CallLateBound(std::atomic<Result(WINAPI*)(Arguments...)>& known, const char* name,
                                 Arguments... arguments)
{
    if (!known && m_kernel32)
        known = FunctionCast<Result(WINAPI*)(Arguments...)>(GetProcAddress(m_kernel32, name));
    if (const auto function = known.load())
        return function(arguments...);
    ::SetLastError(ERROR_CALL_NOT_IMPLEMENTED);
    return 0;
}

#define XV_OPERATION(...) XV_FORWARDING_OPERATION(CKernelApi, __VA_ARGS__)
#include "winapi/KernelApi.inc"

static CKernelApi g_kernelApi XV_BUILT_WITH(Wrappers);
constinit IKernelApi* g_pKernelApi = &g_kernelApi;

} // namespace XVWinApi
