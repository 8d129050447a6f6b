#include "devicemodel/common/FWJobXmlDocumentFactory.h"

#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KosmCommon);

namespace XVDeviceModel {

CFWJobXmlDocumentFactory::CFWJobXmlDocumentFactory() : CXsdFactoryBase(ResourceType::kJob, L"Jobs.xsd") {}

HRESULT CFWJobXmlDocumentFactory::CreateRootElement(XVKosmXml::CXVKosmXml& document)
{
    XV_LOG_FUNCTION();
    document.Job().Append();
    return S_OK;
}

HRESULT CFWJobXmlDocumentFactory::IsExpectedRootElementPresent(XVKosmXml::CXVKosmXml& document)
{
    XV_LOG_FUNCTION();
    XV_RETURN(document.Job().Exists() || document.JobList().Exists() ? S_OK : E_FAIL);
}

} // namespace XVDeviceModel
