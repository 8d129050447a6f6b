#pragma once

#include "winapi/Operation.h"

#define SECURITY_WIN32
#include <security.h>

namespace XVWinApi {

// The seam in front of window stations, desktops, messages and user names.
class IUserApi {
public:
#define XV_OPERATION XV_ABSTRACT_OPERATION
#include "winapi/UserApi.inc"
    virtual ~IUserApi() = default;
};

class CUserApi : public IUserApi {
public:
#define XV_OPERATION XV_OVERRIDING_OPERATION
#include "winapi/UserApi.inc"
};

extern IUserApi* g_pUserApi;

} // namespace XVWinApi
