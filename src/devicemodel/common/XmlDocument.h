#pragma once

#include "devicemodel/common/Results.h"
#include "devicemodel/common/XmlNotAccessibleException.h"
#include "utils/Disposable.h"

#include <windows.h>

#include <string>
#include <utility>

namespace XVDeviceModel {

// One parsed or newly made document. One thread at a time, and that thread must have COM initialised.
class IXmlDocument : public virtual IDisposable {
public:
    virtual HRESULT GetResourceType(std::wstring& resourceType) = 0;
    // As UTF-8, with an XML declaration.
    virtual HRESULT Serialize(std::string& text) = 0;

    // The binding, which shares this document's tree: what is changed through it is what Serialize writes.
    // Raises CXmlNotAccessibleException when the document belongs to the other schema set.
    template <class T>
    T GetDocument();
};

// T is XVKosmXml::CXVKosmXml or XVScanXml::CXVScanXml.
template <class T>
class CXmlDocument final : public XVUtils::TDisposable<IXmlDocument> {
public:
    CXmlDocument(std::wstring resourceType, const T& document)
        : m_resourceType(std::move(resourceType)), m_document(document)
    {}
    ~CXmlDocument() override { m_document.DestroyDocument(); }

    HRESULT GetResourceType(std::wstring& resourceType) override
    {
        resourceType = m_resourceType;
        return S_OK;
    }

    HRESULT Serialize(std::string& text) override
    {
        text.clear();
        try {
            text = m_document.SaveToBinary(true, L"UTF-8");
            return S_OK;
        } catch (const std::exception&) {
            return E_KCM_SERIALIZE_FAILED;
        }
    }

    const T& GetBinding() const { return m_document; }

private:
    const std::wstring m_resourceType;
    T m_document;
};

template <class T>
T IXmlDocument::GetDocument()
{
    const auto* document = dynamic_cast<const CXmlDocument<T>*>(this);
    if (!document)
        throw CXmlNotAccessibleException("IXmlDocument::GetDocument: document not of expected type");
    return document->GetBinding();
}

} // namespace XVDeviceModel
