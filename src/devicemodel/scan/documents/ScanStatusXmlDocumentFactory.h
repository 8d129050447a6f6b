#pragma once

#include "devicemodel/bindings/XVScanXml.h"
#include "devicemodel/common/XsdFactory.h"

namespace XVDeviceModel {

class CScanStatusXmlDocumentFactory final : public CXsdFactoryBase<XVScanXml::CXVScanXml> {
public:
    CScanStatusXmlDocumentFactory();

private:
    HRESULT IsExpectedRootElementPresent(XVScanXml::CXVScanXml& document) override;
};

} // namespace XVDeviceModel
