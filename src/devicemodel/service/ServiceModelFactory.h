#pragma once

#include "devicemodel/service/IServiceModelFactory.h"

namespace XVDeviceManager {
class IDeviceManager;
}

namespace XVDeviceModel {

// Starts the device-manager library and opens a manager when a device is first looked up, and keeps both for life.
class CServiceModelFactory final : public XVUtils::TDisposable<IServiceModelFactory> {
public:
    ~CServiceModelFactory() override;

    HRESULT CreateServiceAccess(EServiceType serviceType, XVDeviceManager::IDevice* device,
                                XVUtils::IProgress* progress, IServiceModelBase** service,
                                std::vector<XVDeviceManager::FunctionType> functionTypes) override;
    HRESULT CreateServiceAccess(EServiceType serviceType, XVDeviceManager::FunctionType functionType,
                                const std::wstring& friendlyName, XVUtils::IProgress* progress,
                                IServiceModelBase** service, bool secure) override;
    HRESULT CreateServiceAccess(EServiceType serviceType, const std::wstring& deviceId,
                                XVDeviceManager::ConnectionType connectionType, XVUtils::IProgress* progress,
                                IServiceModelBase** service, bool secure, bool deviceFlag) override;
    HRESULT DestroyServiceAccess(IServiceModelBase* service) override;

    // The manager stays the factory's.
    HRESULT AccessDeviceManager(XVDeviceManager::IDeviceManager** manager = nullptr);
    // Closes every device that the factory opened, so no service on one of them may be left.
    void ReleaseDeviceManager();

private:
    template <typename OpenDevice>
    HRESULT CreateOnOwnDevice(EServiceType serviceType, XVUtils::IProgress* progress, IServiceModelBase** service,
                              bool secure, OpenDevice openDevice);

    bool libraryStarted = false;
    XVDeviceManager::IDeviceManager* deviceManager = nullptr;
    std::vector<XVDeviceManager::IDevice*> m_openDevices;
};

} // namespace XVDeviceModel
