#pragma once

#include "devicemanager/network/FunctionDiscoveryApi.h"

namespace XVDeviceManager {

// A notification sink that ignores whatever the derived class does not override. IUnknown is left to that class.
class CFunctionDiscoveryNotificationWrapper : public IFunctionDiscoveryNotification {
public:
    STDMETHODIMP OnUpdate(QueryUpdateAction, FDQUERYCONTEXT, IFunctionInstance*) override { return S_OK; }
    STDMETHODIMP OnError(HRESULT, FDQUERYCONTEXT, const WCHAR*) override { return S_OK; }
    STDMETHODIMP OnEvent(DWORD, FDQUERYCONTEXT, const WCHAR*) override { return S_OK; }

protected:
    ~CFunctionDiscoveryNotificationWrapper() = default;
};

} // namespace XVDeviceManager
