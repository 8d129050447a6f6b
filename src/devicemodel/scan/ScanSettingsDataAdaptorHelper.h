#pragma once

#include "devicemodel/common/IXmlDocumentFactory.h"
#include "devicemodel/scan/ScanJobTypes.h"

namespace XVDeviceModel {

class CScanSettingsDataAdaptorHelper {
public:
    // The document that creates a scan job, with one reference for the caller. A setting outside its enumeration is
    // replaced by a default.
    static HRESULT GetScanSettingsPayload(IXmlDocumentFactory* factory, const ScanJobSettings& settings,
                                          IXmlDocument** document);
};

} // namespace XVDeviceModel
