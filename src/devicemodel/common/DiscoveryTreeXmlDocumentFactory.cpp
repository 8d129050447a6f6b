#include "devicemodel/common/DiscoveryTreeXmlDocumentFactory.h"

#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KosmCommon);

namespace XVDeviceModel {

CDiscoveryTreeXmlDocumentFactory::CDiscoveryTreeXmlDocumentFactory() : CXsdFactoryBase(ResourceType::kDiscoveryTree) {}

HRESULT CDiscoveryTreeXmlDocumentFactory::IsExpectedRootElementPresent(XVKosmXml::CXVKosmXml& document)
{
    XV_LOG_FUNCTION();
    XV_RETURN(document.DiscoveryTree().Exists() ? S_OK : E_FAIL);
}

} // namespace XVDeviceModel
