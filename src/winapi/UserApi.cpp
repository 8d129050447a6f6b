#include "winapi/UserApi.h"

#include "winapi/StartupOrder.h"

namespace XVWinApi {

#define XV_OPERATION(...) XV_FORWARDING_OPERATION(CUserApi, __VA_ARGS__)
#include "winapi/UserApi.inc"

static CUserApi g_userApi XV_BUILT_WITH(Wrappers);
constinit IUserApi* g_pUserApi = &g_userApi;

} // namespace XVWinApi
