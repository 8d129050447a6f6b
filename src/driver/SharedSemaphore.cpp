#include "driver/SharedSemaphore.h"

#include "utils/KernelObjectUtils.h"

XVWinApi::UniqueHandle CreateSharedSemaphore(const std::wstring& name)
{
    SECURITY_ATTRIBUTES shared{};
    XVWinApi::UniqueLocal<> descriptor; // stays null, for the default security, when it cannot be built
    if (SUCCEEDED(XVUtils::CKernelObjectUtils::CreateGlobalSecurityAttributes(&shared)))
        descriptor.reset(shared.lpSecurityDescriptor);

    SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor.get(), TRUE};
    return XVWinApi::UniqueHandle(::CreateSemaphoreW(&attributes, 1, 1, name.c_str()));
}
