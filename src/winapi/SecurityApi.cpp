#include "winapi/SecurityApi.h"

#include "winapi/StartupOrder.h"

namespace XVWinApi {

#define XV_OPERATION(...) XV_FORWARDING_OPERATION(CSecurityApi, __VA_ARGS__)
#include "winapi/SecurityApi.inc"

static CSecurityApi g_securityApi XV_BUILT_WITH(Wrappers);
constinit ISecurityApi* g_pSecurityApi = &g_securityApi;

} // namespace XVWinApi
