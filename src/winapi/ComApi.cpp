#include "winapi/ComApi.h"

#include "winapi/StartupOrder.h"

#include <comdef.h>

namespace XVWinApi {

namespace {

void CopyToVariant(IUnknown* object, VARIANT* variant)
{
    VARIANT borrowed{};
    borrowed.vt = VT_UNKNOWN;
    borrowed.punkVal = object;
    const HRESULT hr = ::VariantCopy(variant, &borrowed);
    if (FAILED(hr)) {
        variant->vt = VT_ERROR;
        variant->scode = hr;
        throw _com_error(hr);
    }
}

} // namespace

#define XV_OPERATION(...) XV_FORWARDING_OPERATION(CComApi, __VA_ARGS__)
#include "winapi/ComApi.inc"

static CComApi g_comApi XV_BUILT_WITH(Wrappers);
constinit IComApi* g_pComApi = &g_comApi;

} // namespace XVWinApi
