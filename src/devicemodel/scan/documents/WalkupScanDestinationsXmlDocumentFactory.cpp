#include "devicemodel/scan/documents/WalkupScanDestinationsXmlDocumentFactory.h"

#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

CWalkupScanDestinationsXmlDocumentFactory::CWalkupScanDestinationsXmlDocumentFactory()
    : CXsdFactoryBase(ResourceType::kWalkupScanDestinations)
{}

HRESULT CWalkupScanDestinationsXmlDocumentFactory::IsExpectedRootElementPresent(XVScanXml::CXVScanXml& document)
{
    XV_LOG_FUNCTION();
    XV_RETURN(document.WalkupScanDestinations().Exists() ? S_OK : E_FAIL);
}

} // namespace XVDeviceModel
