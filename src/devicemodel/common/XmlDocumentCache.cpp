#include "devicemodel/common/XmlDocumentCache.h"

#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(KosmCommon);

namespace XVDeviceModel {

using XVUtils::IProgress;

HRESULT RegisterKnownResource(IXmlDocumentCache& cache, const wchar_t* resourceType)
{
    const ResourceTypeDescriptor* descriptor = FindResourceType(resourceType);
    XV_RETURN_IF(!descriptor, E_INVALIDARG);

    try {
        return cache.RegisterResource(descriptor->TypeName, descriptor->Uri(), descriptor->VolatileKind, L"");
    }
    XV_CATCH_RETURN(E_FAIL)
}

CXmlDocumentCache::CXmlDocumentCache(IXmlDocumentFactory* documentFactory, IXmlFileCache* xmlFileCache)
    : m_documentFactory(documentFactory), m_xmlFileCache(xmlFileCache)
{
    XV_LOG_FUNCTION();
    if (FAILED(RegisterKnownResource(*this, ResourceType::kDiscoveryTree)))
        XV_LOG_ERROR(L"Unable to register DiscoveryTree resource");
}

HRESULT CXmlDocumentCache::RegisterResource(const std::wstring& resourceType, const std::wstring& resourceUri,
                                            DWORD kind, const std::wstring& revision)
{
    XV_LOG_FUNCTION(L"%s at %s", resourceType, resourceUri);

    try {
        auto entry = CXmlDocumentCacheEntry::create();
        entry->ResourceType = resourceType;
        entry->ResourceURI = resourceUri;
        entry->Revision = revision;
        entry->Volatile = kind;

        const std::scoped_lock lock(m_lock);
        m_entries.try_emplace(resourceType, std::move(entry));
        return S_OK;
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CXmlDocumentCache::OpenSession(IProgress* progress, DWORD timeoutMs)
{
    XV_LOG_FUNCTION();
    XV_RETURN(m_xmlFileCache ? m_xmlFileCache->OpenSession(progress, timeoutMs) : E_UNEXPECTED);
}

HRESULT CXmlDocumentCache::CloseSession()
{
    XV_LOG_FUNCTION();
    XV_RETURN(m_xmlFileCache ? m_xmlFileCache->CloseSession() : E_UNEXPECTED);
}

HRESULT CXmlDocumentCache::GetDocument(const std::wstring& resourceType, const std::wstring& resourceUri,
                                       std::wstring& etag, IXmlDocument** document, IProgress* progress)
{
    XV_LOG_FUNCTION(L"%s at %s", resourceType, resourceUri);
    XV_RETURN_IF(!document, E_INVALIDARG);
    *document = nullptr;
    XV_RETURN_IF(!m_xmlFileCache || !m_documentFactory, E_UNEXPECTED);

    try {
        XVUtils::CProgressAggregator steps(progress, 1);
        const std::scoped_lock lock(m_lock);
        CXmlDocumentCacheEntry* entry = FindEntry(resourceType);
        XV_RETURN_IF(!entry, E_SM_RESOURCENOTREGISTERED);
        XV_RETURN(ReadDocument(*entry, resourceUri, etag, document, &steps));
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CXmlDocumentCache::GetDocument(const std::wstring& resourceType, const std::wstring& resourceUri,
                                       IXmlDocument** document, IProgress* progress)
{
    XV_LOG_FUNCTION();
    std::wstring etag;
    XV_RETURN(GetDocument(resourceType, resourceUri, etag, document, progress));
}

HRESULT CXmlDocumentCache::GetDocument(const std::wstring& resourceType, std::wstring& etag, IXmlDocument** document,
                                       IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!document, E_INVALIDARG);
    *document = nullptr;

    const std::scoped_lock lock(m_lock);
    const CXmlDocumentCacheEntry* entry = FindEntry(resourceType);
    XV_FAIL_IF(!entry, E_SM_RESOURCENOTREGISTERED, L"CXmlDocumentCache::GetDocument: resource type %s not registered",
               resourceType);
    XV_RETURN(GetDocument(resourceType, entry->ResourceURI, etag, document, progress));
}

HRESULT CXmlDocumentCache::GetDocument(const std::wstring& resourceType, IXmlDocument** document, IProgress* progress)
{
    XV_LOG_FUNCTION();
    std::wstring etag;
    XV_RETURN(GetDocument(resourceType, etag, document, progress));
}

HRESULT CXmlDocumentCache::CreateEmptyDocument(const std::wstring& resourceType, IXmlDocument** document)
{
    XV_LOG_FUNCTION(L"%s", resourceType);
    XV_RETURN_IF(!document, E_INVALIDARG);
    *document = nullptr;
    XV_RETURN(m_documentFactory ? m_documentFactory->CreateEmptyDocument(resourceType, document) : E_UNEXPECTED);
}

HRESULT CXmlDocumentCache::PurgeDocument(const std::wstring& resourceType, bool purgeFile)
{
    XV_LOG_FUNCTION(L"%s", resourceType);
    XV_RETURN_IF(resourceType.empty(), E_INVALIDARG);

    const std::scoped_lock lock(m_lock);
    CXmlDocumentCacheEntry* entry = FindEntry(resourceType);
    XV_RETURN_IF(!entry, E_SM_RESOURCENOTREGISTERED);
    entry->Document.reset();
    if (!purgeFile || !m_xmlFileCache)
        return S_OK;

    if (SUCCEEDED(m_xmlFileCache->PurgeFile(entry->ResourceURI)))
        XV_LOG_INFO(1, L"CXmlDocumentCache::PurgeDocument Success.- Document Purged: %s", entry->ResourceURI);
    else
        XV_LOG_ERROR(L"CXmlDocumentCache::PurgeDocument Failed.- Document Not Purged: %s", entry->ResourceURI);
    return S_OK;
}

CXmlDocumentCacheEntry* CXmlDocumentCache::FindEntry(const std::wstring& resourceType)
{
    const auto match = m_entries.find(resourceType);
    return match != m_entries.end() ? match->second.get() : nullptr;
}

HRESULT CXmlDocumentCache::ReadDocument(CXmlDocumentCacheEntry& entry, const std::wstring& uri, std::wstring& etag,
                                        IXmlDocument** document, IProgress* progress)
{
    const bool bypassDiskCache = entry.Volatile != kCacheableResource;
    std::string text;
    CacheTimes times;
    XV_RETURN_IF_FAILED(m_xmlFileCache->GetStringForUri(uri, bypassDiskCache, etag, text, times, progress));
    if (text.empty())
        return S_OK;

    XVUtils::DisposablePtr<IXmlDocument> parsed;
    if (const HRESULT hr = m_documentFactory->DeserializeFromText(entry.ResourceType, text, parsed.put()); FAILED(hr)) {
        // The copy on disk is never revalidated, so a garbled one would be served for the rest of the service's life.
        if (!bypassDiskCache)
            m_xmlFileCache->PurgeFile(uri);
        return hr;
    }

    entry.ETag = etag;
    entry.Updated = times.Updated;
    entry.Expires = times.Expires;
    *document = parsed.release();
    return S_OK;
}

} // namespace XVDeviceModel
