#include "devicemodel/common/DataAdaptorImpl.h"

#include "devicemodel/bindings/XVKosmXml.h"
#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"

#include <optional>

XV_LOG_SOURCE_FILE(KosmCommon);

namespace XVDeviceModel {

namespace {

namespace kosm = XVKosmXml::kosm;

struct Resource {
    std::wstring type;
    std::wstring uri;
    std::wstring revision;
};

// Nothing for an entry that lacks one of the three.
template <class Entry>
std::optional<Resource> ReadEntry(const Entry& entry, const wchar_t* entryName,
                                  const XVXml::TMember<XVXml::CValue>& uri, const wchar_t* uriName)
{
    if (!entry.ResourceType().Exists()) {
        XV_LOG_ERROR(L"Enumerated %s element that has no ResourceType element.", entryName);
        return std::nullopt;
    }

    const std::wstring type = entry.ResourceType().First().GetText();
    if (!uri.Exists() || !entry.Revision().Exists()) {
        XV_LOG_ERROR(L"Missing %s element for %s", uri.Exists() ? L"Revision" : uriName, type);
        return std::nullopt;
    }
    return Resource{type, uri.First().GetText(), entry.Revision().First().GetText()};
}

HRESULT Register(IXmlDocumentCache& cache, const Resource& resource, DWORD kind)
{
    const HRESULT hr = cache.RegisterResource(resource.type, resource.uri, kind, resource.revision);
    SetResourceTypeUri(resource.type, resource.uri);
    return hr;
}

// Gives the result of the last registration.
HRESULT RegisterResources(IXmlDocumentCache& cache, const kosm::CDiscoveryTree& tree)
{
    HRESULT hr = S_OK;
    for (const kosm::CSupportedTree& entry : tree.SupportedTree().All()) {
        if (const auto resource = ReadEntry(entry, L"SupportedTree", entry.ResourceURI(), L"ResourceURI")) {
            const ResourceTypeDescriptor* known = FindResourceType(resource->type);
            hr = Register(cache, *resource, known ? known->VolatileKind : kVolatileResource);
        }
    }
    for (const kosm::CSupportedIfc& entry : tree.SupportedIfc().All()) {
        if (const auto manifest = ReadEntry(entry, L"SupportedIfc", entry.ManifestURI(), L"ManifestURI"))
            hr = Register(cache, *manifest, kCacheableResource);
    }
    return hr;
}

} // namespace

CDataAdaptorImpl::CDataAdaptorImpl(IXmlDocumentCache* cache, IDisposable* companion)
    : m_pIXmlDocumentCache(cache), m_companion(companion)
{}

HRESULT CDataAdaptorImpl::Initialize(XVUtils::IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!m_pIXmlDocumentCache, E_UNEXPECTED);

    try {
        XVUtils::DisposablePtr<IXmlDocument> document;
        XV_FAIL_IF_FAILED(m_pIXmlDocumentCache->GetDocument(ResourceType::kDiscoveryTree, document.put(), progress),
                          L"Unable to retrieve DiscoveryTree resource");
        XV_FAIL_IF(!document, E_KCM_NULL_DOCUMENT, L"Unexpected NULL document interface");

        const auto tree = document->GetDocument<XVKosmXml::CXVKosmXml>().DiscoveryTree().Find();
        XV_FAIL_IF(!tree, E_KCM_UNEXPECTED_ROOT, L"Document did not have DiscoveryTree root element");
        XV_RETURN(RegisterResources(*m_pIXmlDocumentCache, *tree));
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CDataAdaptorImpl::OpenSession(XVUtils::IProgress* progress, DWORD timeoutMs)
{
    XV_LOG_FUNCTION();
    XV_RETURN(m_pIXmlDocumentCache ? m_pIXmlDocumentCache->OpenSession(progress, timeoutMs) : E_UNEXPECTED);
}

HRESULT CDataAdaptorImpl::CloseSession()
{
    XV_LOG_FUNCTION();
    XV_RETURN(m_pIXmlDocumentCache ? m_pIXmlDocumentCache->CloseSession() : E_UNEXPECTED);
}

} // namespace XVDeviceModel
