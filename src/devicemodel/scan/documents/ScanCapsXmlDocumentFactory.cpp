#include "devicemodel/scan/documents/ScanCapsXmlDocumentFactory.h"

#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

CScanCapsXmlDocumentFactory::CScanCapsXmlDocumentFactory() : CXsdFactoryBase(ResourceType::kScanCaps) {}

HRESULT CScanCapsXmlDocumentFactory::IsExpectedRootElementPresent(XVScanXml::CXVScanXml& document)
{
    XV_LOG_FUNCTION();
    XV_RETURN(document.ScanCaps().Exists() ? S_OK : E_FAIL);
}

} // namespace XVDeviceModel
