#pragma once

#include "devicemodel/bindings/XVKosmXml.h"
#include "devicemodel/common/XsdFactory.h"

namespace XVDeviceModel {

class CDiscoveryTreeXmlDocumentFactory final : public CXsdFactoryBase<XVKosmXml::CXVKosmXml> {
public:
    CDiscoveryTreeXmlDocumentFactory();

private:
    HRESULT IsExpectedRootElementPresent(XVKosmXml::CXVKosmXml& document) override;
};

} // namespace XVDeviceModel
