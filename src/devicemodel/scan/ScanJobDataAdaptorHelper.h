#pragma once

#include "devicemodel/bindings/XVScanXml.h"
#include "devicemodel/common/XmlDocument.h"
#include "devicemodel/scan/ScanJobTypes.h"

namespace XVDeviceModel {

// Reads the two pages of the scan record in a job document.
class CScanJobDataAdaptorHelper {
public:
    // Both raise CXmlNotAccessibleException when the page is absent.
    static XVScanXml::scan::CPreScanPageType AccessPreScanPage(IXmlDocument* document);
    static XVScanXml::scan::CPostScanPageType AccessPostScanPage(IXmlDocument* document);

    // An absent page gives E_SM_INFORMATIONNOTSUPPLIED; fields whose element is absent keep their value.
    static HRESULT GetPreScanInfo(IXmlDocument* document, PreScanPageInfo& info);
    static HRESULT GetPostScanInfo(IXmlDocument* document, PostScanPageInfo& info);
};

} // namespace XVDeviceModel
