#include "devicemodel/scan/documents/WalkupScanToCompEventXmlDocumentFactory.h"

#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

CWalkupScanToCompEventXmlDocumentFactory::CWalkupScanToCompEventXmlDocumentFactory()
    : CXsdFactoryBase(ResourceType::kWalkupScanToCompEvent)
{}

HRESULT CWalkupScanToCompEventXmlDocumentFactory::IsExpectedRootElementPresent(XVScanXml::CXVScanXml& document)
{
    XV_LOG_FUNCTION();
    XV_RETURN(document.WalkupScanToCompEvent().Exists() ? S_OK : E_FAIL);
}

} // namespace XVDeviceModel
