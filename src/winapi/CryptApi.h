#pragma once

#include "winapi/Operation.h"

#include <wincrypt.h>

namespace XVWinApi {

// The seam in front of CryptoAPI and certificate stores.
class ICryptApi {
public:
#define XV_OPERATION XV_ABSTRACT_OPERATION
#include "winapi/CryptApi.inc"
    virtual ~ICryptApi() = default;
};

class CCryptApi : public ICryptApi {
public:
#define XV_OPERATION XV_OVERRIDING_OPERATION
#include "winapi/CryptApi.inc"
};

extern ICryptApi* g_pCryptApi;

} // namespace XVWinApi
