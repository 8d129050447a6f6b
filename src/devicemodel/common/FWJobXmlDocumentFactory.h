#pragma once

#include "devicemodel/bindings/XVKosmXml.h"
#include "devicemodel/common/XsdFactory.h"

namespace XVDeviceModel {

class CFWJobXmlDocumentFactory final : public CXsdFactoryBase<XVKosmXml::CXVKosmXml> {
public:
    CFWJobXmlDocumentFactory();

private:
    HRESULT CreateRootElement(XVKosmXml::CXVKosmXml& document) override;
    HRESULT IsExpectedRootElementPresent(XVKosmXml::CXVKosmXml& document) override;
};

} // namespace XVDeviceModel
