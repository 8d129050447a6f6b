#pragma once

#include "devicemodel/common/IXmlDocumentFactory.h"
#include "devicemodel/common/XsdFactory.h"

#include <map>
#include <string>

namespace XVDeviceModel {

// Hands each request to the factory of its resource type. A service derives from it and registers its factories in
// Initialize; afterwards the set is only read.
class CXmlDocumentFactoryAggregator : public XVUtils::TDisposable<IXmlDocumentFactory> {
public:
    HRESULT Deserialize(const std::wstring& resourceType, const std::wstring& path, IXmlDocument** document) override;
    HRESULT DeserializeFromText(const std::wstring& resourceType, const std::string& text,
                                IXmlDocument** document) override;
    HRESULT CreateEmptyDocument(const std::wstring& resourceType, IXmlDocument** document) override;

    // Takes a reference, and replaces an earlier factory of the same resource type.
    HRESULT RegisterXsdFactory(IXsdFactory* factory);

private:
    IXsdFactory* FindFactory(const std::wstring& resourceType) const;

    std::map<std::wstring, XVUtils::DisposablePtr<IXsdFactory>> m_factories;
};

} // namespace XVDeviceModel
