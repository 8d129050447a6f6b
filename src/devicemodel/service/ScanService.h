#pragma once

#include "devicemodel/scan/ScanDataAdaptor.h"
#include "devicemodel/scan/documents/ScanXmlDocumentFactoryAggregator.h"
#include "devicemodel/service/IScanService.h"
#include "devicemodel/service/ServiceModelBase.h"

namespace XVDeviceModel {

using ScanServiceBase = TServiceModelBase<IScanService, CScanXmlDocumentFactoryAggregator, CScanDataAdaptor,
                                          XVDeviceManager::FunctionType_Scan>;

class CScanService final : public XVUtils::TDisposable<ScanServiceBase> {
public:
    CScanService();
    ~CScanService() override;

    HRESULT GetCapabilities(IScanCapabilities** capabilities) override;
    HRESULT GetJobFactory(IScanJobFactory** jobFactory) override;
    HRESULT CreateWalkupScanInterface(IWalkupScan** walkupScan) override;
};

} // namespace XVDeviceModel
