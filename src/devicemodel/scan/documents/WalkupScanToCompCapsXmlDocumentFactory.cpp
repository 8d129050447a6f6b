#include "devicemodel/scan/documents/WalkupScanToCompCapsXmlDocumentFactory.h"

#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

CWalkupScanToCompCapsXmlDocumentFactory::CWalkupScanToCompCapsXmlDocumentFactory()
    : CXsdFactoryBase(ResourceType::kWalkupScanToCompCaps)
{}

HRESULT CWalkupScanToCompCapsXmlDocumentFactory::IsExpectedRootElementPresent(XVScanXml::CXVScanXml& document)
{
    XV_LOG_FUNCTION();
    XV_RETURN(document.WalkupScanToCompCaps().Exists() ? S_OK : E_FAIL);
}

} // namespace XVDeviceModel
