#pragma once

#include "winapi/Operation.h"

#include <ole2.h>

namespace XVWinApi {

// The seam in front of COM.
class IComApi {
public:
#define XV_OPERATION XV_ABSTRACT_OPERATION
#include "winapi/ComApi.inc"

protected:
    ~IComApi() = default;
};

class CComApi : public IComApi {
public:
#define XV_OPERATION XV_OVERRIDING_OPERATION
#include "winapi/ComApi.inc"
};

extern IComApi* g_pComApi;

} // namespace XVWinApi
