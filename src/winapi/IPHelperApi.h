#pragma once

#include "winapi/Operation.h"

#include <winsock2.h>

#include <iphlpapi.h>
// This one needs the types of the one above.
#include <icmpapi.h>

namespace XVWinApi {

// The seam in front of the IP helper API.
class IIPHelperApi {
public:
#define XV_OPERATION XV_ABSTRACT_OPERATION
#include "winapi/IPHelperApi.inc"
    virtual ~IIPHelperApi() = default;
};

class CIPHelperApi : public IIPHelperApi {
public:
#define XV_OPERATION XV_OVERRIDING_OPERATION
#include "winapi/IPHelperApi.inc"
};

extern IIPHelperApi* g_pIPHelperApi;

} // namespace XVWinApi
