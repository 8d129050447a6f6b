#include "winapi/WinSockApi.h"

#include "winapi/StartupOrder.h"

namespace XVWinApi {

#define XV_OPERATION(...) XV_FORWARDING_OPERATION(CWinSockApi, __VA_ARGS__)
#include "winapi/WinSockApi.inc"

static CWinSockApi g_winSockApi XV_BUILT_WITH(Wrappers);
constinit IWinSockApi* g_pWinSockApi = &g_winSockApi;

} // namespace XVWinApi
