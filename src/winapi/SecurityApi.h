#pragma once

#include "winapi/Operation.h"

#include <sddl.h>

namespace XVWinApi {

// The seam in front of tokens, privileges and security descriptors.
class ISecurityApi {
public:
#define XV_OPERATION XV_ABSTRACT_OPERATION
#include "winapi/SecurityApi.inc"
    virtual ~ISecurityApi() = default;
};

class CSecurityApi : public ISecurityApi {
public:
#define XV_OPERATION XV_OVERRIDING_OPERATION
#include "winapi/SecurityApi.inc"
};

extern ISecurityApi* g_pSecurityApi;

} // namespace XVWinApi
