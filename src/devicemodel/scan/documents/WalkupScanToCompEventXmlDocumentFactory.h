#pragma once

#include "devicemodel/bindings/XVScanXml.h"
#include "devicemodel/common/XsdFactory.h"

namespace XVDeviceModel {

class CWalkupScanToCompEventXmlDocumentFactory final : public CXsdFactoryBase<XVScanXml::CXVScanXml> {
public:
    CWalkupScanToCompEventXmlDocumentFactory();

private:
    HRESULT IsExpectedRootElementPresent(XVScanXml::CXVScanXml& document) override;
};

} // namespace XVDeviceModel
