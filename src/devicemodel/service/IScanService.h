#pragma once

#include "devicemodel/scan/IScanJobFactory.h"
#include "devicemodel/scan/IWalkupScan.h"
#include "devicemodel/service/IScanCapabilities.h"
#include "devicemodel/service/IServiceModelBase.h"

namespace XVDeviceModel {

// The scanner of one device. Every call makes a new object, with one reference for the caller.
class IScanService : public IServiceModelBase {
public:
    virtual HRESULT GetCapabilities(IScanCapabilities** capabilities) = 0;
    virtual HRESULT GetJobFactory(IScanJobFactory** jobFactory) = 0;
    virtual HRESULT CreateWalkupScanInterface(IWalkupScan** walkupScan) = 0;
};

} // namespace XVDeviceModel
