#include "devicemanager/discovery/DiscoveryEventSink.h"

#include "devicemanager/discovery/DiscoveryServerProxyCom.h"

#include <new>

namespace XVDiscoveryProxyCom {
namespace {

const DISCOVERED_DEVICE_INFO* AsDeviceInfo(const VARIANT* argument)
{
    if (!argument || (argument->vt & ~VT_BYREF) != VT_RECORD)
        return nullptr;
    return static_cast<const DISCOVERED_DEVICE_INFO*>(argument->pvRecord);
}

bool Convert(VARIANT* argument, VARTYPE type, VARIANT& converted)
{
    return argument && SUCCEEDED(::VariantChangeType(&converted, argument, 0, type));
}

} // namespace

void CDiscoveryEventSink::Detach()
{
    const std::scoped_lock lock(m_lock);
    m_proxy = nullptr;
}

STDMETHODIMP CDiscoveryEventSink::Invoke(DISPID event, REFIID, LCID, WORD, DISPPARAMS* arguments, VARIANT* answer,
                                         EXCEPINFO*, UINT*)
{
    const std::scoped_lock lock(m_lock);
    if (!m_proxy)
        return S_OK;
    try {
        return Dispatch(event, arguments && arguments->cArgs == 1 ? arguments->rgvarg : nullptr, answer);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

HRESULT CDiscoveryEventSink::Dispatch(DISPID event, VARIANT* argument, VARIANT* answer)
{
    XVWinApi::CVariant number;
    switch (event) {
    case DiscoveryEvent_Add:
    case DiscoveryEvent_Remove: {
        const DISCOVERED_DEVICE_INFO* info = AsDeviceInfo(argument);
        if (!info)
            return DISP_E_TYPEMISMATCH;
        if (event == DiscoveryEvent_Add)
            m_proxy->Proxy_Add(*info);
        else
            m_proxy->Proxy_Remove(*info);
        return S_OK;
    }
    case DiscoveryEvent_SearchComplete:
        m_proxy->Proxy_SearchComplete();
        return S_OK;
    case DiscoveryEvent_SearchFailed:
        if (!Convert(argument, VT_UINT, number))
            return DISP_E_TYPEMISMATCH;
        m_proxy->Proxy_SearchFailed(static_cast<XVDiscovery::DiscoveryCode>(number.uintVal));
        return S_OK;
    case DiscoveryEvent_SearchProgress: {
        if (!Convert(argument, VT_UI1, number))
            return DISP_E_TYPEMISMATCH;
        const VARIANT_BOOL goOn = m_proxy->Proxy_SearchProgress(number.bVal);
        if (answer) {
            answer->vt = VT_BOOL;
            answer->boolVal = goOn;
        }
        return S_OK;
    }
    default:
        return S_OK;
    }
}

} // namespace XVDiscoveryProxyCom
