#pragma once

#include "devicemodel/bindings/XVKosmXml.h"
#include "devicemodel/common/XsdFactory.h"

namespace XVDeviceModel {

class CEventTableXmlDocumentFactory final : public CXsdFactoryBase<XVKosmXml::CXVKosmXml> {
public:
    CEventTableXmlDocumentFactory();

private:
    HRESULT IsExpectedRootElementPresent(XVKosmXml::CXVKosmXml& document) override;
};

} // namespace XVDeviceModel
