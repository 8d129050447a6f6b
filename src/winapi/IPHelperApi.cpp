#include "winapi/IPHelperApi.h"

#include "winapi/StartupOrder.h"

namespace XVWinApi {

#define XV_OPERATION(...) XV_FORWARDING_OPERATION(CIPHelperApi, __VA_ARGS__)
#include "winapi/IPHelperApi.inc"

static CIPHelperApi g_ipHelperApi XV_BUILT_WITH(Wrappers);
constinit IIPHelperApi* g_pIPHelperApi = &g_ipHelperApi;

} // namespace XVWinApi
