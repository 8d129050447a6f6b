#include "winapi/RegistryApi.h"

#include "winapi/StartupOrder.h"

namespace XVWinApi {

#define XV_OPERATION(...) XV_FORWARDING_OPERATION(CRegistryApi, __VA_ARGS__)
#include "winapi/RegistryApi.inc"

static CRegistryApi g_registryApi XV_BUILT_WITH(Wrappers);
constinit IRegistryApi* g_pRegistryApi = &g_registryApi;

} // namespace XVWinApi
