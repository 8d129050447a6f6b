#include "devicemodel/scan/documents/BufferInfoXmlDocumentFactory.h"

#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

CBufferInfoXmlDocumentFactory::CBufferInfoXmlDocumentFactory() : CXsdFactoryBase(ResourceType::kBufferInfo) {}

HRESULT CBufferInfoXmlDocumentFactory::IsExpectedRootElementPresent(XVScanXml::CXVScanXml& document)
{
    XV_LOG_FUNCTION();
    XV_RETURN(document.BufferInfo().Exists() ? S_OK : E_FAIL);
}

} // namespace XVDeviceModel
