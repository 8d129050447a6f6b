#include "devicemodel/common/KosmManifestXmlDocumentFactory.h"

#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KosmCommon);

namespace XVDeviceModel {

CKosmManifestXmlDocumentFactory::CKosmManifestXmlDocumentFactory(const std::wstring& resourceType)
    : CXsdFactoryBase(resourceType)
{}

HRESULT CKosmManifestXmlDocumentFactory::IsExpectedRootElementPresent(XVKosmXml::CXVKosmXml& document)
{
    XV_LOG_FUNCTION();
    XV_RETURN(document.Manifest().Exists() ? S_OK : E_FAIL);
}

} // namespace XVDeviceModel
