#pragma once

#include "devicemodel/common/XmlDocument.h"

#include <string>
#include <utility>

namespace XVDeviceModel {

// Makes the documents of one resource type, each with one reference for the caller.
class IXsdFactory : public virtual IDisposable {
public:
    virtual std::wstring GetResourceType() = 0;
    virtual HRESULT Deserialize(const std::wstring& path, IXmlDocument** document) = 0;
    virtual HRESULT DeserializeFromText(const std::string& text, IXmlDocument** document) = 0;
    virtual HRESULT CreateEmptyDocument(IXmlDocument** document) = 0;
};

// All of a factory but the knowledge of its root element. T is the document class of a binding.
template <class T>
class CXsdFactoryBase : public XVUtils::TDisposable<IXsdFactory> {
public:
    std::wstring GetResourceType() override { return m_resourceType; }

    HRESULT Deserialize(const std::wstring& path, IXmlDocument** document) override
    {
        return Load([&] { return T::LoadFromFile(path); }, document);
    }

    HRESULT DeserializeFromText(const std::string& text, IXmlDocument** document) override
    {
        return Load([&] { return T::LoadFromBinary(text); }, document);
    }

    HRESULT CreateEmptyDocument(IXmlDocument** document) override
    {
        try {
            T binding = T::CreateDocument();
            if (const HRESULT hr = CreateRootElement(binding); FAILED(hr))
                return hr;
            binding.SetSchemaLocation(m_schemaFileName);
            return SUCCEEDED(HandOut(binding, document)) ? S_OK : E_ACCESSDENIED;
        } catch (const std::exception&) {
            return E_ACCESSDENIED;
        }
    }

protected:
    // Only a factory that creates documents needs a schema file name.
    explicit CXsdFactoryBase(std::wstring resourceType, std::wstring schemaFileName = {})
        : m_resourceType(std::move(resourceType)), m_schemaFileName(std::move(schemaFileName))
    {}

    virtual HRESULT CreateRootElement(T& /*document*/) { return E_FAIL; }
    virtual HRESULT IsExpectedRootElementPresent(T& document) = 0;

private:
    template <class Loader>
    HRESULT Load(Loader load, IXmlDocument** document)
    {
        try {
            T binding = load();
            if (FAILED(IsExpectedRootElementPresent(binding)))
                return E_KCM_ROOT_ELEMENT_NOT_EXPECTED;
            return HandOut(binding, document);
        } catch (const std::exception&) {
            return E_KCM_DESERIALIZE_FAILED;
        }
    }

    HRESULT HandOut(const T& binding, IXmlDocument** document) const
    {
        return XVUtils::MakeDisposable<CXmlDocument<T>>(m_resourceType, binding)->QueryInterface(document);
    }

    const std::wstring m_resourceType;
    const std::wstring m_schemaFileName;
};

} // namespace XVDeviceModel
