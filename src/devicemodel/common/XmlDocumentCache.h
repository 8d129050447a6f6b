/*
 * Gives out parsed XML documents by resource type, drawing on an IXmlFileCache and an
 * IXmlDocumentFactory. Each registered type has one entry in a map, with its URI, its revision and
 * the times and ETag of the last text that parsed. The GetDocument overloads differ in whether the
 * caller names a URI and whether it passes an ETag in and out. One lock covers the entries, so a
 * slow read from the device makes other callers wait.
 */
#pragma once

#include "devicemodel/common/IXmlDocumentCache.h"
#include "devicemodel/common/IXmlDocumentFactory.h"
#include "devicemodel/common/IXmlFileCache.h"
#include "devicemodel/common/XmlDocumentCacheEntry.h"
#include "winapi/CriticalSection.h"

#include <map>
#include <memory>
#include <string>

namespace XVDeviceModel {

class CXmlDocumentCache final : public XVUtils::TDisposable<IXmlDocumentCache> {
public:
    // Keeps a reference on both, and registers the discovery tree.
    CXmlDocumentCache(IXmlDocumentFactory* documentFactory, IXmlFileCache* xmlFileCache);

    HRESULT RegisterResource(const std::wstring& resourceType, const std::wstring& resourceUri, DWORD kind,
                             const std::wstring& revision) override;
    HRESULT OpenSession(XVUtils::IProgress* progress, DWORD timeoutMs) override;
    HRESULT CloseSession() override;
    HRESULT GetDocument(const std::wstring& resourceType, const std::wstring& resourceUri, std::wstring& etag,
                        IXmlDocument** document, XVUtils::IProgress* progress) override;
    HRESULT GetDocument(const std::wstring& resourceType, const std::wstring& resourceUri, IXmlDocument** document,
                        XVUtils::IProgress* progress) override;
    HRESULT GetDocument(const std::wstring& resourceType, std::wstring& etag, IXmlDocument** document,
                        XVUtils::IProgress* progress) override;
    HRESULT GetDocument(const std::wstring& resourceType, IXmlDocument** document,
                        XVUtils::IProgress* progress) override;
    HRESULT CreateEmptyDocument(const std::wstring& resourceType, IXmlDocument** document) override;
    HRESULT PurgeDocument(const std::wstring& resourceType, bool purgeFile) override;

private:
    // The pointer is borrowed from m_entries, so it is only good while m_lock is held.
    CXmlDocumentCacheEntry* FindEntry(const std::wstring& resourceType);
    HRESULT ReadDocument(CXmlDocumentCacheEntry& entry, const std::wstring& uri, std::wstring& etag,
                         IXmlDocument** document, XVUtils::IProgress* progress);

    XVUtils::DisposablePtr<IXmlDocumentFactory> m_documentFactory;
    XVUtils::DisposablePtr<IXmlFileCache> m_xmlFileCache;
    // Keyed by resource type, so a type has at most one entry. The map owns the entries, and their
    // addresses stay the same when others are added.
    std::map<std::wstring, std::unique_ptr<CXmlDocumentCacheEntry>> m_entries;
    XVWinApi::CCriticalSection m_lock; // guards the entries, and is held for the whole of a read
};

} // namespace XVDeviceModel
