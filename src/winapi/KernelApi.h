#pragma once

#include "winapi/Operation.h"

#include <psapi.h>

#include <atomic>
#include <cstdint>

// A function-like macro, which would swallow the operation of that name.
#undef MoveMemory

namespace XVWinApi {

using ThreadRoutine = unsigned(__stdcall*)(void*);

// The seam in front of kernel32, the C run-time, psapi and a few related functions.
class IKernelApi {
public:
    virtual ~IKernelApi() = default;
#define XV_OPERATION XV_ABSTRACT_OPERATION
#include "winapi/KernelApi.inc"
};

class CKernelApi : public IKernelApi {
public:
    CKernelApi();
    ~CKernelApi() override;
    CKernelApi(const CKernelApi&) = delete;
    CKernelApi& operator=(const CKernelApi&) = delete;

#define XV_OPERATION XV_OVERRIDING_OPERATION
#include "winapi/KernelApi.inc"

private:
    template <typename Result, typename... Arguments>
    Result CallLateBound(std::atomic<Result(WINAPI*)(Arguments...)>& known, const char* name, Arguments... arguments);

    HMODULE m_kernel32;
    // Bound on first use, by this object's own GetProcAddress.
    std::atomic<decltype(&::GetProcessId)> m_getProcessId{};
    std::atomic<decltype(&::GetProductInfo)> m_getProductInfo{};
    std::atomic<decltype(&::GetUserGeoID)> m_getUserGeoID{};
};

extern IKernelApi* g_pKernelApi;

} // namespace XVWinApi
