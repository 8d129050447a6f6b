#include "devicemodel/scan/documents/WalkupScanDestinationXmlDocumentFactory.h"

#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

CWalkupScanDestinationXmlDocumentFactory::CWalkupScanDestinationXmlDocumentFactory()
    : CXsdFactoryBase(ResourceType::kWalkupScanDestination, L"WalkupScanDestinations.xsd")
{}

HRESULT CWalkupScanDestinationXmlDocumentFactory::CreateRootElement(XVScanXml::CXVScanXml& document)
{
    XV_LOG_FUNCTION();
    document.WalkupScanDestination().Append();
    return S_OK;
}

HRESULT CWalkupScanDestinationXmlDocumentFactory::IsExpectedRootElementPresent(XVScanXml::CXVScanXml& document)
{
    XV_LOG_FUNCTION();
    XV_RETURN(document.WalkupScanDestination().Exists() ? S_OK : E_FAIL);
}

} // namespace XVDeviceModel
