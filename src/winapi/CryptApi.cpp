#include "winapi/CryptApi.h"

#include "winapi/StartupOrder.h"

namespace XVWinApi {

#define XV_OPERATION(...) XV_FORWARDING_OPERATION(CCryptApi, __VA_ARGS__)
#include "winapi/CryptApi.inc"

static CCryptApi g_cryptApi XV_BUILT_WITH(Wrappers);
constinit ICryptApi* g_pCryptApi = &g_cryptApi;

} // namespace XVWinApi
