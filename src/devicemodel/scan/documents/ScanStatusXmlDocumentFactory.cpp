#include "devicemodel/scan/documents/ScanStatusXmlDocumentFactory.h"

#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

CScanStatusXmlDocumentFactory::CScanStatusXmlDocumentFactory() : CXsdFactoryBase(ResourceType::kScanStatus) {}

HRESULT CScanStatusXmlDocumentFactory::IsExpectedRootElementPresent(XVScanXml::CXVScanXml& document)
{
    XV_LOG_FUNCTION();
    XV_RETURN(document.ScanStatus().Exists() ? S_OK : E_FAIL);
}

} // namespace XVDeviceModel
