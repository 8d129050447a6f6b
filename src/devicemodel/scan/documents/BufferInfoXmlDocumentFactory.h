#pragma once

#include "devicemodel/bindings/XVScanXml.h"
#include "devicemodel/common/XsdFactory.h"

namespace XVDeviceModel {

class CBufferInfoXmlDocumentFactory final : public CXsdFactoryBase<XVScanXml::CXVScanXml> {
public:
    CBufferInfoXmlDocumentFactory();

private:
    HRESULT IsExpectedRootElementPresent(XVScanXml::CXVScanXml& document) override;
};

} // namespace XVDeviceModel
