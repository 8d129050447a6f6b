#include "devicemodel/service/ServiceModelFactory.h"

#include "devicemanager/DeviceManagerLib.h"
#include "devicemodel/common/Results.h"
#include "devicemodel/service/ServiceRegistry.h"
#include "logging/Log.h"
#include "winapi/ScopeExit.h"

XV_DEFINE_LOG_MODULE(ServiceModelLib);
XV_LOG_SOURCE_FILE(ServiceModelLib);

namespace XVDeviceModel {

using XVDeviceManager::IDevice;
using XVUtils::DisposablePtr;
using XVUtils::IProgress;

CServiceModelFactory::~CServiceModelFactory()
{
    XV_LOG_FUNCTION();

    ReleaseDeviceManager();
}

HRESULT CServiceModelFactory::AccessDeviceManager(XVDeviceManager::IDeviceManager** manager)
{
    XV_LOG_FUNCTION();

    if (!libraryStarted)
        libraryStarted = XVDeviceManager::InitDeviceManagerLib() == S_OK;
    if (libraryStarted && !deviceManager && XVDeviceManager::OpenDeviceManager(&deviceManager) != S_OK)
        deviceManager = nullptr;
    if (manager)
        *manager = deviceManager;
    XV_RETURN(deviceManager ? S_OK : E_FAIL);
}

void CServiceModelFactory::ReleaseDeviceManager()
{
    XV_LOG_FUNCTION();

    // Closing the manager does not close its devices.
    for (IDevice* device : std::exchange(m_openDevices, {}))
        deviceManager->CloseDevice(device);
    if (deviceManager)
        XVDeviceManager::CloseDeviceManager(std::exchange(deviceManager, nullptr));
    if (std::exchange(libraryStarted, false))
        XVDeviceManager::TermDeviceManagerLib();
}

template <typename OpenDevice>
HRESULT CServiceModelFactory::CreateOnOwnDevice(EServiceType serviceType, IProgress* progress,
                                                IServiceModelBase** service, bool secure, OpenDevice openDevice)
{
    XV_RETURN_IF(!service, E_INVALIDARG);
    *service = nullptr;
    try {
        XV_RETURN_IF_FAILED(AccessDeviceManager());
        XVUtils::CProgressAggregator steps(progress, 2);

        IDevice* device = nullptr;
        XV_RETURN_IF(openDevice(&device, &steps) != S_OK, E_SM_DEVICENOTFOUND);
        XVWinApi::ScopeExit closeDevice([&] { deviceManager->CloseDevice(device); });
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);

        device->SetSecureConnection(secure);
        DisposablePtr<IServiceModelBase> created;
        XV_RETURN_IF_FAILED(CreateServiceAccess(serviceType, device, &steps, created.put(), {}));
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);

        m_openDevices.push_back(device);
        closeDevice.Dismiss();
        *service = created.release();
        return S_OK;
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CServiceModelFactory::CreateServiceAccess(EServiceType serviceType, XVDeviceManager::FunctionType functionType,
                                                  const std::wstring& friendlyName, IProgress* progress,
                                                  IServiceModelBase** service, bool secure)
{
    XV_LOG_FUNCTION(L"friendlyName = %s", friendlyName);

    const auto openByName = [&](IDevice** device, IProgress* steps) {
        return deviceManager->OpenDevice(friendlyName.c_str(), functionType, device, steps);
    };
    XV_RETURN(CreateOnOwnDevice(serviceType, progress, service, secure, openByName));
}

HRESULT CServiceModelFactory::CreateServiceAccess(EServiceType serviceType, const std::wstring& deviceId,
                                                  XVDeviceManager::ConnectionType connectionType, IProgress* progress,
                                                  IServiceModelBase** service, bool secure, bool deviceFlag)
{
    XV_LOG_FUNCTION(L"deviceId = %s", deviceId);

    const auto openById = [&](IDevice** device, IProgress* steps) {
        return deviceManager->OpenDevice(deviceId.c_str(), connectionType, device, steps, deviceFlag);
    };
    XV_RETURN(CreateOnOwnDevice(serviceType, progress, service, secure, openById));
}

HRESULT CServiceModelFactory::CreateServiceAccess(EServiceType serviceType, IDevice* device, IProgress* progress,
                                                  IServiceModelBase** service,
                                                  std::vector<XVDeviceManager::FunctionType> functionTypes)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!device || !service, E_INVALIDARG);
    *service = nullptr;

    DisposablePtr<IServiceFactory> factory;
    XV_RETURN_IF_FAILED(CServiceRegistry::Instance().GetServiceFactory(serviceType, factory.put()));
    DisposablePtr<IServiceModelBase> created;
    const HRESULT hr = factory->CreateService(created.put());
    XV_RETURN_IF(FAILED(hr) || !created, hr);

    XV_RETURN_IF_FAILED(created->Initialize(device, progress, std::move(functionTypes)));
    *service = created.release();
    XV_RETURN(S_OK);
}

HRESULT CServiceModelFactory::DestroyServiceAccess(IServiceModelBase* service)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!service, E_FAIL);
    service->Dispose();
    XV_RETURN(S_OK);
}

} // namespace XVDeviceModel
