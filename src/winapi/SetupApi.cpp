#include "winapi/SetupApi.h"

#include "winapi/StartupOrder.h"

namespace XVWinApi {

#define XV_OPERATION(...) XV_FORWARDING_OPERATION(CSetupApi, __VA_ARGS__)
#include "winapi/SetupApi.inc"

static CSetupApi g_setupApi XV_BUILT_WITH(Wrappers);
constinit ISetupApi* g_pSetupApi = &g_setupApi;

} // namespace XVWinApi
