#include "devicemodel/scan/documents/WalkupScanToCompDestinationXmlDocumentFactory.h"

#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

CWalkupScanToCompDestinationXmlDocumentFactory::CWalkupScanToCompDestinationXmlDocumentFactory()
    : CXsdFactoryBase(ResourceType::kWalkupScanToCompDestination, L"WalkupScanToComp.xsd")
{}

HRESULT CWalkupScanToCompDestinationXmlDocumentFactory::CreateRootElement(XVScanXml::CXVScanXml& document)
{
    XV_LOG_FUNCTION();
    document.WalkupScanToCompDestination().Append();
    return S_OK;
}

HRESULT CWalkupScanToCompDestinationXmlDocumentFactory::IsExpectedRootElementPresent(XVScanXml::CXVScanXml& document)
{
    XV_LOG_FUNCTION();
    XV_RETURN(document.WalkupScanToCompDestination().Exists() ? S_OK : E_FAIL);
}

} // namespace XVDeviceModel
