#pragma once

#include "devicemodel/common/XmlDocument.h"

namespace XVDeviceModel {

// Parses and creates the documents of every resource type that a service knows. A document comes with one reference
// for the caller. Any thread may call once Initialize has returned.
class IXmlDocumentFactory : public virtual IDisposable {
public:
    virtual HRESULT Initialize() = 0;
    virtual HRESULT Deserialize(const std::wstring& resourceType, const std::wstring& path,
                                IXmlDocument** document) = 0;
    virtual HRESULT DeserializeFromText(const std::wstring& resourceType, const std::string& text,
                                        IXmlDocument** document) = 0;
    // The new document holds its root element and the location of its schema.
    virtual HRESULT CreateEmptyDocument(const std::wstring& resourceType, IXmlDocument** document) = 0;
};

} // namespace XVDeviceModel
