#include "driver/SharedSemaphore.h"

#include "utils/GlobalAttributes.h"

XVWinApi::UniqueHandle CreateSharedSemaphore(const std::wstring& name)
{
    XVUtils::CGlobalAttributes attributes;
    attributes.Create(); // should this fail, the default security still serves this user
    return XVWinApi::UniqueHandle(::CreateSemaphoreW(attributes.Get(), 1, 1, name.c_str()));
}
