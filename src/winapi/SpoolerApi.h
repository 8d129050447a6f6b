#pragma once

#include "winapi/Operation.h"

#include <winspool.h>

namespace XVWinApi {

// The seam in front of the print spooler.
class ISpoolerApi {
public:
#define XV_OPERATION XV_ABSTRACT_OPERATION
#include "winapi/SpoolerApi.inc"
    virtual ~ISpoolerApi() = default;
};

class CSpoolerApi : public ISpoolerApi {
public:
#define XV_OPERATION XV_OVERRIDING_OPERATION
#include "winapi/SpoolerApi.inc"
};

extern ISpoolerApi* g_pSpoolerApi;

} // namespace XVWinApi
