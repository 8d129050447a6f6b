#pragma once

#include "devicemodel/bindings/XVKosmXml.h"
#include "devicemodel/common/XsdFactory.h"

namespace XVDeviceModel {

// Every interface of the device has a manifest, under a resource type of its own.
class CKosmManifestXmlDocumentFactory final : public CXsdFactoryBase<XVKosmXml::CXVKosmXml> {
public:
    explicit CKosmManifestXmlDocumentFactory(const std::wstring& resourceType);

private:
    HRESULT IsExpectedRootElementPresent(XVKosmXml::CXVKosmXml& document) override;
};

} // namespace XVDeviceModel
