#pragma once

#include "devicemodel/bindings/XVScanXml.h"
#include "devicemodel/common/XmlDocument.h"

namespace XVDeviceModel {

class CJobDataAdaptorHelper {
public:
    // The scan record inside a job document. Raises CXmlNotAccessibleException when there is none.
    static XVScanXml::scan::CScanJob AccessScanJob(IXmlDocument* document);
};

} // namespace XVDeviceModel
