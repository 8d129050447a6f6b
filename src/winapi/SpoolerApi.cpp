#include "winapi/SpoolerApi.h"

#include "winapi/StartupOrder.h"

namespace XVWinApi {

namespace {

template <typename... Arguments>
BOOL CallOrdinal(WORD ordinal, Arguments... arguments)
{
    const FARPROC function = ::GetProcAddress(::GetModuleHandleW(L"winspool.drv"), MAKEINTRESOURCEA(ordinal));
    return function ? FunctionCast<BOOL(WINAPI*)(Arguments...)>(function)(arguments...) : FALSE;
}

} // namespace

#define XV_OPERATION(...) XV_FORWARDING_OPERATION(CSpoolerApi, __VA_ARGS__)
#include "winapi/SpoolerApi.inc"

static CSpoolerApi g_spoolerApi XV_BUILT_WITH(Wrappers);
constinit ISpoolerApi* g_pSpoolerApi = &g_spoolerApi;

} // namespace XVWinApi
