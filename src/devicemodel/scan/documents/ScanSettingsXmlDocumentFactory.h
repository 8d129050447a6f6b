#pragma once

#include "devicemodel/bindings/XVScanXml.h"
#include "devicemodel/common/XsdFactory.h"

namespace XVDeviceModel {

class CScanSettingsXmlDocumentFactory final : public CXsdFactoryBase<XVScanXml::CXVScanXml> {
public:
    CScanSettingsXmlDocumentFactory();

private:
    HRESULT CreateRootElement(XVScanXml::CXVScanXml& document) override;
    HRESULT IsExpectedRootElementPresent(XVScanXml::CXVScanXml& document) override;
};

} // namespace XVDeviceModel
