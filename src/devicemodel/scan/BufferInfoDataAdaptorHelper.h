#pragma once

#include "devicemodel/bindings/XVScanXml.h"
#include "devicemodel/scan/ScanJobTypes.h"

namespace XVDeviceModel {

class CBufferInfoDataAdaptorHelper {
public:
    // Fields whose element is absent keep their value. Passes on the bindings' exceptions.
    static HRESULT GetBufferInfo(const XVScanXml::scan::CBufferInfo& element, ScanBufferInfo& info);
};

} // namespace XVDeviceModel
