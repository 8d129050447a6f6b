#pragma once

#include "devicemodel/bindings/XVScanXml.h"
#include "devicemodel/common/XsdFactory.h"

namespace XVDeviceModel {

class CWalkupScanToCompDestinationsXmlDocumentFactory final : public CXsdFactoryBase<XVScanXml::CXVScanXml> {
public:
    CWalkupScanToCompDestinationsXmlDocumentFactory();

private:
    HRESULT IsExpectedRootElementPresent(XVScanXml::CXVScanXml& document) override;
};

} // namespace XVDeviceModel
