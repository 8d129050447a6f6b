#pragma once

#include "devicemanager/discovery/DiscoveryObj.h"
#include "winapi/Com.h"
#include "winapi/CriticalSection.h"

namespace XVDiscoveryProxyCom {

class CDiscoveryServerProxyCom;

// Turns the discovery object's dispatch calls into calls of a proxy's event handlers. It is an object of its own
// because a server that could not be disconnected still holds it when the proxy is gone.
class CDiscoveryEventSink final : public XVWinApi::TComObject<IDiscoveryObjEvents> {
public:
    explicit CDiscoveryEventSink(CDiscoveryServerProxyCom& proxy) : m_proxy(&proxy) {}

    // Waits for an event that is under way; later ones are dropped.
    void Detach();

    STDMETHODIMP GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID event, REFIID, LCID, WORD, DISPPARAMS* arguments, VARIANT* answer, EXCEPINFO*,
                        UINT*) override;

private:
    HRESULT Dispatch(DISPID event, VARIANT* argument, VARIANT* answer);

    XVWinApi::CCriticalSection m_lock;
    CDiscoveryServerProxyCom* m_proxy;
};

} // namespace XVDiscoveryProxyCom
