#pragma once

#include "devicemodel/common/XmlDocument.h"
#include "utils/Progress.h"

#include <string>

namespace XVDeviceModel {

// The one way to read a device's documents. Any thread may call; reads are served one after the other.
// Each read parses anew and gives the caller a document of its own, with one reference. An empty cached text gives
// S_OK and no document.
class IXmlDocumentCache : public virtual IDisposable {
public:
    // The first registration of a type wins.
    virtual HRESULT RegisterResource(const std::wstring& resourceType, const std::wstring& resourceUri, DWORD kind,
                                     const std::wstring& revision) = 0;

    virtual HRESULT OpenSession(XVUtils::IProgress* progress, DWORD timeoutMs) = 0;
    virtual HRESULT CloseSession() = 0;

    // An entity tag that is not empty makes the request conditional, and is replaced by the one that comes with the
    // text. Without a URI, the type's registered one is read.
    // Mind the two forms of four arguments: a std::wstring variable that is not const is taken for the entity tag.
    virtual HRESULT GetDocument(const std::wstring& resourceType, const std::wstring& resourceUri, std::wstring& etag,
                                IXmlDocument** document, XVUtils::IProgress* progress) = 0;
    virtual HRESULT GetDocument(const std::wstring& resourceType, const std::wstring& resourceUri,
                                IXmlDocument** document, XVUtils::IProgress* progress) = 0;
    virtual HRESULT GetDocument(const std::wstring& resourceType, std::wstring& etag, IXmlDocument** document,
                                XVUtils::IProgress* progress) = 0;
    virtual HRESULT GetDocument(const std::wstring& resourceType, IXmlDocument** document,
                                XVUtils::IProgress* progress) = 0;

    virtual HRESULT CreateEmptyDocument(const std::wstring& resourceType, IXmlDocument** document) = 0;
    virtual HRESULT PurgeDocument(const std::wstring& resourceType, bool purgeFile) = 0;
};

// Registers a type with the path and the kind that the resource-type registry now holds for it, and no revision.
HRESULT RegisterKnownResource(IXmlDocumentCache& cache, const wchar_t* resourceType);

} // namespace XVDeviceModel
