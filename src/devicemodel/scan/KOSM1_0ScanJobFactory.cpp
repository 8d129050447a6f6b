#include "devicemodel/scan/KOSM1_0ScanJobFactory.h"

#include "devicemodel/scan/ScanJob.h"
#include "devicemodel/scan/WalkupScan.h"
#include "logging/Log.h"

XV_DEFINE_LOG_MODULE(KOSM_Scan);
XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

HRESULT CKOSM1_0ScanJobFactory::Initialize(IXmlDocumentFactory* factory, IXmlDocumentCache* cache,
                                           XVIOStack::IHTTPClient* client)
{
    XV_LOG_FUNCTION();

    m_factory = XVUtils::DisposablePtr<IXmlDocumentFactory>(factory);
    m_cache = XVUtils::DisposablePtr<IXmlDocumentCache>(cache);
    m_client = XVUtils::DisposablePtr<XVIOStack::IHTTPClient>(client);
    XV_RETURN(S_OK);
}

HRESULT CKOSM1_0ScanJobFactory::CreateScanJob(IScanJob** job)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!job, E_INVALIDARG);
    *job = nullptr;
    try {
        const auto created = XVUtils::MakeDisposable<CScanJob>();
        XV_RETURN_IF_FAILED(created->Initialize(m_factory.get(), m_cache.get(), m_client.get()));
        XV_RETURN(created->QueryInterface(job));
    } catch (const std::bad_alloc& error) {
        XV_FAIL(E_OUTOFMEMORY, L"Unable to alloc memory for CScanJob: %S", error.what());
    }
}

HRESULT CKOSM1_0ScanJobFactory::CreateWalkupScanInterface(IWalkupScan** walkupScan)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!walkupScan, E_INVALIDARG);
    *walkupScan = nullptr;
    try {
        const auto created = XVUtils::MakeDisposable<CWalkupScan>();
        XV_RETURN_IF_FAILED(created->Initialize(m_device, m_factory.get(), m_cache.get(), m_client.get()));
        XV_RETURN(created->QueryInterface(walkupScan));
    }
    XV_CATCH_RETURN(E_FAIL)
}

} // namespace XVDeviceModel

XVDeviceModel::IScanJobFactory* Create_KOSM_Scan_JobFactory(XVDeviceManager::IDevice* device)
{
    XV_LOG_FUNCTION();

    try {
        return XVUtils::MakeDisposable<XVDeviceModel::CKOSM1_0ScanJobFactory>(device).release();
    } catch (const std::bad_alloc& error) {
        XV_LOG_ERROR(L"Unable to alloc memory for CKOSM1_0ScanJobFactory: %S", error.what());
        return nullptr;
    }
}
