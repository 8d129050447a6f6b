#pragma once

#include "devicemodel/bindings/XVScanXml.h"
#include "devicemodel/common/XmlDocument.h"
#include "devicemodel/scan/ScanJobTypes.h"

namespace XVDeviceModel {

// A state whose element is absent keeps its value; the result is that of the last conversion.
class CScanStatusDataAdaptorHelper {
public:
    static HRESULT GetScanStatus(IXmlDocument* document, ScanStatusInfo& status);
    // Passes on the bindings' exceptions.
    static HRESULT GetScanStatus(const XVScanXml::scan::CScanStatusType& element, ScanStatusInfo& status);
};

} // namespace XVDeviceModel
