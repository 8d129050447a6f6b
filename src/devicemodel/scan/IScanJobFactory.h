#pragma once

#include "devicemodel/scan/IScanJob.h"
#include "devicemodel/scan/IWalkupScan.h"
#include "utils/Disposable.h"

namespace XVDeviceManager {
class IDevice;
}

namespace XVIOStack {
class IHTTPClient;
}

namespace XVDeviceModel {

class IXmlDocumentCache;
class IXmlDocumentFactory;

// Makes the scan jobs and walk-up scans of one device. Each comes with one reference for the caller and may outlive
// the factory, though not the device record.
class IScanJobFactory : public virtual IDisposable {
public:
    virtual HRESULT Initialize(IXmlDocumentFactory* factory, IXmlDocumentCache* cache,
                               XVIOStack::IHTTPClient* client) = 0;

    // The job keeps a session with the device open for as long as it lives.
    virtual HRESULT CreateScanJob(IScanJob** job) = 0;
    virtual HRESULT CreateWalkupScanInterface(IWalkupScan** walkupScan) = 0;
};

} // namespace XVDeviceModel

// Exported from the DLL. The caller owns one reference to the result, which is null on failure.
extern "C" XVDeviceModel::IScanJobFactory* Create_KOSM_Scan_JobFactory(XVDeviceManager::IDevice* device);
