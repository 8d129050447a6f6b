#include "devicemodel/common/EventTableXmlDocumentFactory.h"

#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KosmCommon);

namespace XVDeviceModel {

CEventTableXmlDocumentFactory::CEventTableXmlDocumentFactory() : CXsdFactoryBase(ResourceType::kEventTable) {}

HRESULT CEventTableXmlDocumentFactory::IsExpectedRootElementPresent(XVKosmXml::CXVKosmXml& document)
{
    XV_LOG_FUNCTION();
    XV_RETURN(document.EventTable().Exists() ? S_OK : E_FAIL);
}

} // namespace XVDeviceModel
