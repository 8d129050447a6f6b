#include "devicemodel/service/ScanService.h"

#include "devicemodel/service/ScanCapabilities.h"
#include "devicemodel/service/ServiceFactory.h"
#include "logging/Log.h"

XV_DEFINE_LOG_MODULE(ScanService);
XV_LOG_SOURCE_FILE(ScanService);

#include "devicemodel/service/ServiceModelBase.inl"

namespace XVDeviceModel {

using XVUtils::DisposablePtr;

CServiceRegistrar g_ScanServiceRegistrar;

CServiceRegistrar::CServiceRegistrar() noexcept
{
    try {
        const auto factory = XVUtils::MakeDisposable<CServiceFactory<CScanService>>();
        CServiceRegistry::Instance().Register(eServiceType_Scan, factory.get());
        registered = true;
    } catch (const std::bad_alloc&) {
        XV_LOG_EXCEPTION(L"No memory to register the scan service");
    }
}

CScanService::CScanService()
{
    XV_LOG_FUNCTION();
}

CScanService::~CScanService()
{
    XV_LOG_FUNCTION();
}

HRESULT CScanService::GetCapabilities(IScanCapabilities** capabilities)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!capabilities, E_INVALIDARG);
    *capabilities = nullptr;
    const auto created = TryMakeDisposable<CScanCapabilities>();
    XV_RETURN_IF(!created, E_OUTOFMEMORY);

    // Without an adaptor the object is handed out all the same, and each of its reads fails.
    created->Initialize(device, scanDataAdaptor.get());
    XV_RETURN(created->QueryInterface(capabilities));
}

HRESULT CScanService::GetJobFactory(IScanJobFactory** jobFactory)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!jobFactory, E_INVALIDARG);
    *jobFactory = nullptr;
    auto created = DisposablePtr<IScanJobFactory>::Adopt(Create_KOSM_Scan_JobFactory(device));
    XV_RETURN_IF(!created || !xmlDocumentCache || !documentFactory, E_FAIL);

    XV_RETURN_IF_FAILED(created->Initialize(documentFactory.get(), xmlDocumentCache.get(), httpClient.get()));
    *jobFactory = created.release();
    XV_RETURN(S_OK);
}

HRESULT CScanService::CreateWalkupScanInterface(IWalkupScan** walkupScan)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!walkupScan, E_INVALIDARG);
    *walkupScan = nullptr;
    DisposablePtr<IScanJobFactory> jobFactory;
    XV_RETURN_IF_FAILED(GetJobFactory(jobFactory.put()));
    XV_RETURN(jobFactory->CreateWalkupScanInterface(walkupScan));
}

} // namespace XVDeviceModel
