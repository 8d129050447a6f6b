#pragma once

#include "devicemodel/service/IServiceModelBase.h"

namespace XVDeviceModel {

enum EServiceType : DWORD {
    eServiceType_Scan = 1,
};

// The way into the device model. A service comes with one reference for the caller, who narrows it with
// QueryInterface. One found by name or id works on a device record of the factory's, so it and everything made from
// it must be released before the factory. One caller at a time; progress may be null.
class IServiceModelFactory : public virtual IDisposable {
public:
    virtual HRESULT CreateServiceAccess(EServiceType serviceType, XVDeviceManager::IDevice* device,
                                        XVUtils::IProgress* progress, IServiceModelBase** service,
                                        std::vector<XVDeviceManager::FunctionType> functionTypes) = 0;
    virtual HRESULT CreateServiceAccess(EServiceType serviceType, XVDeviceManager::FunctionType functionType,
                                        const std::wstring& friendlyName, XVUtils::IProgress* progress,
                                        IServiceModelBase** service, bool secure) = 0;
    virtual HRESULT CreateServiceAccess(EServiceType serviceType, const std::wstring& deviceId,
                                        XVDeviceManager::ConnectionType connectionType, XVUtils::IProgress* progress,
                                        IServiceModelBase** service, bool secure, bool deviceFlag) = 0;

    // Gives back the caller's reference.
    virtual HRESULT DestroyServiceAccess(IServiceModelBase* service) = 0;
};

} // namespace XVDeviceModel
