#include "devicemodel/scan/documents/ScanSettingsXmlDocumentFactory.h"

#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

CScanSettingsXmlDocumentFactory::CScanSettingsXmlDocumentFactory()
    : CXsdFactoryBase(ResourceType::kScanSettings, L"Scan Schema - 0.26.xsd")
{}

HRESULT CScanSettingsXmlDocumentFactory::CreateRootElement(XVScanXml::CXVScanXml& document)
{
    XV_LOG_FUNCTION();
    document.ScanSettings().Append();
    return S_OK;
}

HRESULT CScanSettingsXmlDocumentFactory::IsExpectedRootElementPresent(XVScanXml::CXVScanXml& document)
{
    XV_LOG_FUNCTION();
    XV_RETURN(document.ScanSettings().Exists() ? S_OK : E_FAIL);
}

} // namespace XVDeviceModel
