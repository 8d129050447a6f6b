#pragma once

#include "devicemodel/common/IXmlDocumentCache.h"
#include "devicemodel/common/IXmlDocumentFactory.h"
#include "devicemodel/scan/IScanJobFactory.h"
#include "iostack/IHTTPClient.h"

namespace XVDeviceModel {

class CKOSM1_0ScanJobFactory final : public XVUtils::TDisposable<IScanJobFactory> {
public:
    // The record stays its manager's. Only the walk-up scan needs it.
    explicit CKOSM1_0ScanJobFactory(XVDeviceManager::IDevice* device) : m_device(device) {}

    HRESULT Initialize(IXmlDocumentFactory* factory, IXmlDocumentCache* cache, XVIOStack::IHTTPClient* client) override;
    HRESULT CreateScanJob(IScanJob** job) override;
    HRESULT CreateWalkupScanInterface(IWalkupScan** walkupScan) override;

private:
    XVDeviceManager::IDevice* const m_device;
    XVUtils::DisposablePtr<IXmlDocumentFactory> m_factory;
    XVUtils::DisposablePtr<IXmlDocumentCache> m_cache;
    XVUtils::DisposablePtr<XVIOStack::IHTTPClient> m_client;
};

} // namespace XVDeviceModel
