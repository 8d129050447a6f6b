#pragma once

#include "winapi/Operation.h"

namespace XVWinApi {

// The seam in front of the registry functions of advapi32.
class IRegistryApi {
public:
#define XV_OPERATION XV_ABSTRACT_OPERATION
#include "winapi/RegistryApi.inc"
    virtual ~IRegistryApi() = default;
};

class CRegistryApi : public IRegistryApi {
public:
#define XV_OPERATION XV_OVERRIDING_OPERATION
#include "winapi/RegistryApi.inc"
};

extern IRegistryApi* g_pRegistryApi;

} // namespace XVWinApi
