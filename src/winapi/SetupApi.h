#pragma once

#include "winapi/Operation.h"

#include <cfgmgr32.h>
#include <setupapi.h>

namespace XVWinApi {

// The seam in front of SetupAPI and the configuration manager.
class ISetupApi {
public:
#define XV_OPERATION XV_ABSTRACT_OPERATION
#include "winapi/SetupApi.inc"
    virtual ~ISetupApi() = default;
};

class CSetupApi : public ISetupApi {
public:
#define XV_OPERATION XV_OVERRIDING_OPERATION
#include "winapi/SetupApi.inc"
};

extern ISetupApi* g_pSetupApi;

} // namespace XVWinApi
