#include "winapi/ShellApi.h"

#include "winapi/StartupOrder.h"

namespace XVWinApi {

#define XV_OPERATION(...) XV_FORWARDING_OPERATION(CShellApi, __VA_ARGS__)
#include "winapi/ShellApi.inc"

static CShellApi g_shellApi XV_BUILT_WITH(Wrappers);
constinit IShellApi* g_pShellApi = &g_shellApi;

} // namespace XVWinApi
