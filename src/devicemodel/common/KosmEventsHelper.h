#pragma once

#include "devicemodel/bindings/XVKosmXml.h"
#include "devicemodel/common/IXmlDocumentCache.h"
#include "iostack/IHTTPClient.h"

#include <string>

namespace XVDeviceModel {

enum EEventCategory : DWORD {
    eEventCategory_Unknown,
    eEventCategory_AlertTableChanged,
    eEventCategory_ConsumableEvent,
    eEventCategory_DeviceCapabilitiesChanged,
    eEventCategory_JobEvent,
    eEventCategory_PoweringDownEvent,
    eEventCategory_PowerUpEvent,
    eEventCategory_ScanEvent,
    eEventCategory_CopyEvent,
    eEventCategory_FaxEvent,
    eEventCategory_FileSystemEvent,
    eEventCategory_StatusEvent,
};

struct KosmEvent {
    EEventCategory category = eEventCategory_Unknown;
    std::wstring AgingStamp;
    // Of the event's first payload; empty when it has none.
    std::wstring ResourceURI;
    std::wstring ResourceType;
};

// Looks in the device's event table for the first event of a category about a resource; an empty URI stands for any.
// `etag` is that of the table as last seen, and is kept up to date. One caller at a time.
class CKosmEventsHelper {
public:
    // Keeps a reference on both; either may be null.
    CKosmEventsHelper(IXmlDocumentCache* cache, XVIOStack::IHTTPClient* client);
    CKosmEventsHelper(const CKosmEventsHelper&) = delete;
    CKosmEventsHelper& operator=(const CKosmEventsHelper&) = delete;
    virtual ~CKosmEventsHelper();

    // A long poll: the device holds each request until its table changes. Its answer may take `extraMs` beyond the
    // time-out. Meanwhile the time-outs of the service's connection are changed for all who use it.
    HRESULT WaitForEvent(DWORD timeoutMs, DWORD extraMs, EEventCategory category, std::wstring& etag,
                         const std::wstring& resourceUri, KosmEvent& event, XVUtils::IProgress* progress);

    // One read. A table that is missing or unchanged gives E_KCM_EVENT_NOT_FOUND too.
    HRESULT GetLastEvent(EEventCategory category, std::wstring& etag, const std::wstring& resourceUri, KosmEvent& event,
                         XVUtils::IProgress* progress);

    HRESULT OpenIOSession(XVUtils::IProgress* progress);
    void CloseIOSession();

    // The path and query of an "http://" URI; any other text as it is.
    static std::wstring StripResourceUri(const std::wstring& uri);

private:
    struct Search {
        EEventCategory category;
        std::wstring& etag;
        const std::wstring& resourceUri;
        KosmEvent& event;
    };

    HRESULT Poll(DWORD remainingMs, const Search& search, XVUtils::IProgress* progress);
    void CancelHangingGet(const Search& search);
    HRESULT FindEvent(IXmlDocument* document, const Search& search) const;
    KosmEvent FillEvent(const XVKosmXml::ev::CEvent& element) const;

    XVUtils::DisposablePtr<IXmlDocumentCache> m_pIXmlDocumentCache;
    XVUtils::DisposablePtr<XVIOStack::IHTTPClient> m_client;
    bool m_ioSessionOpen = false;
    const XVXml::EnumerationTable m_mapperEventCategory{XVKosmXml::dd::kUnqualifiedCategoryTexts,
                                                        eEventCategory_StatusEvent};
};

} // namespace XVDeviceModel
