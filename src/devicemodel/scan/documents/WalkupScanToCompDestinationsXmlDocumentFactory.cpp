#include "devicemodel/scan/documents/WalkupScanToCompDestinationsXmlDocumentFactory.h"

#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

CWalkupScanToCompDestinationsXmlDocumentFactory::CWalkupScanToCompDestinationsXmlDocumentFactory()
    : CXsdFactoryBase(ResourceType::kWalkupScanToCompDestinations)
{}

HRESULT CWalkupScanToCompDestinationsXmlDocumentFactory::IsExpectedRootElementPresent(XVScanXml::CXVScanXml& document)
{
    XV_LOG_FUNCTION();
    XV_RETURN(document.WalkupScanToCompDestinations().Exists() ? S_OK : E_FAIL);
}

} // namespace XVDeviceModel
