#include "devicemodel/common/KosmEventsHelper.h"

#include "devicemodel/common/ResourceTypes.h"
#include "logging/Log.h"
#include "utils/TickCountHelper.h"
#include "winapi/ScopeExit.h"

XV_LOG_SOURCE_FILE(KosmCommon);

namespace XVDeviceModel {

using XVUtils::IProgress;

namespace {

constexpr DWORD kMillisecondsPerSecond = 1000;
constexpr DWORD kDeviceWaitUnitMs = 100;

// The steps of the long poll write their lines as parts of the one operation.
constexpr wchar_t kWaitForEvent[] = L"XVDeviceModel::CKosmEventsHelper::WaitForEvent";

// An endless wait must stay endless.
DWORD AddTimeouts(DWORD first, DWORD second)
{
    return first > INFINITE - second ? INFINITE : first + second;
}

} // namespace

CKosmEventsHelper::CKosmEventsHelper(IXmlDocumentCache* cache, XVIOStack::IHTTPClient* client)
    : m_pIXmlDocumentCache(cache), m_client(client)
{}

CKosmEventsHelper::~CKosmEventsHelper()
{
    CloseIOSession();
}

HRESULT CKosmEventsHelper::WaitForEvent(DWORD timeoutMs, DWORD extraMs, EEventCategory category, std::wstring& etag,
                                        const std::wstring& resourceUri, KosmEvent& event, IProgress* progress)
{
    XV_LOG_FUNCTION();
    event = {};
    XV_FAIL_IF_FAILED(OpenIOSession(progress), L"%s OpenSession failed. hr=0x%X", XV_FUNCTION_NAME, xvResult);
    XVIOStack::IDeviceConnection* connection = m_client ? m_client->GetDeviceConnection() : nullptr;
    XV_FAIL_IF(!connection, E_POINTER, L"%s !pIDeviceConnection hr=0x%X", XV_FUNCTION_NAME, E_POINTER);

    const XVWinApi::ScopeExit restore(
        [&, timeout = connection->GetReadTimeout(), interval = connection->GetReadWaitInterval()] {
            connection->SetReadTimeout(timeout);
            connection->SetReadWaitInterval(interval);
            CloseIOSession();
        });

    try {
        const XVUtils::CTickCountHelper deadline(timeoutMs);
        HRESULT hr = S_OK;
        do {
            const DWORD remainingMs = deadline.GetRemaining();
            const DWORD readTimeoutMs = AddTimeouts(remainingMs, extraMs);
            connection->SetReadTimeout(readTimeoutMs);
            XV_LOG_INFO(1, L"%s timeout in seconds=%d", XV_FUNCTION_NAME, remainingMs / kMillisecondsPerSecond);
            // With nobody to ask for a cancel, the read may as well wait in one piece.
            if (!progress)
                connection->SetReadWaitInterval(readTimeoutMs);
            hr = Poll(remainingMs, {category, etag, resourceUri, event}, progress);
        } while (hr == E_KCM_EVENT_NOT_FOUND && !deadline.IsExpired());

        if (hr == E_KCM_EVENT_NOT_FOUND || hr == E_KCM_WAIT_FOR_EVENT_TIMEOUT) {
            hr = E_KCM_WAIT_FOR_EVENT_TIMEOUT;
            XV_LOG_INFO(1, L"%s hr=E_KCM_WAIT_FOR_EVENT_TIMEOUT (0x%X)", XV_FUNCTION_NAME, hr);
        }
        XV_RETURN(hr);
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CKosmEventsHelper::GetLastEvent(EEventCategory category, std::wstring& etag, const std::wstring& resourceUri,
                                        KosmEvent& event, IProgress* progress)
{
    XV_LOG_FUNCTION();
    event = {};
    XV_FAIL_IF(!m_pIXmlDocumentCache, E_POINTER, L"%s !m_pIXmlDocumentCache failed 0x%X", XV_FUNCTION_NAME, E_POINTER);

    try {
        XVUtils::DisposablePtr<IXmlDocument> document;
        const HRESULT hr = m_pIXmlDocumentCache->GetDocument(ResourceType::kEventTable, etag, document.put(), progress);
        if (hr == E_KCM_HTTP_NO_CONTENT || hr == E_KCM_HTTP_NOT_MODIFIED) {
            XV_LOG_INFO(1, L"%s: Event table doesn't exist or not modified.", XV_FUNCTION_NAME);
            XV_RETURN(E_KCM_EVENT_NOT_FOUND);
        }
        XV_FAIL_IF(FAILED(hr), hr, L"%s GetDocument failed 0x%X", XV_FUNCTION_NAME, hr);
        XV_RETURN(FindEvent(document.get(), {category, etag, resourceUri, event}));
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CKosmEventsHelper::OpenIOSession(IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!m_pIXmlDocumentCache, E_POINTER);
    // One flag can close only one session.
    XV_RETURN_IF(m_ioSessionOpen, S_OK);

    const HRESULT hr = m_pIXmlDocumentCache->OpenSession(progress, 0);
    m_ioSessionOpen = SUCCEEDED(hr);
    XV_RETURN(hr);
}

void CKosmEventsHelper::CloseIOSession()
{
    XV_LOG_FUNCTION();
    if (!std::exchange(m_ioSessionOpen, false))
        return;
    if (const HRESULT hr = m_pIXmlDocumentCache->CloseSession(); FAILED(hr))
        XV_LOG_ERROR(L"%s CloseSession failed. hr=0x%X", XV_FUNCTION_NAME, hr);
}

std::wstring CKosmEventsHelper::StripResourceUri(const std::wstring& uri)
{
    constexpr std::wstring_view kScheme = L"http://";
    const size_t path = uri.starts_with(kScheme) ? uri.find(L'/', kScheme.size()) : std::wstring::npos;
    return path != std::wstring::npos ? uri.substr(path) : uri;
}

// One request of the long poll. E_KCM_EVENT_NOT_FOUND says that another may follow.
HRESULT CKosmEventsHelper::Poll(DWORD remainingMs, const Search& search, IProgress* progress)
{
    const std::wstring uri = XVWinApi::Format(L"%s?timeout=%lu", GetResourceTypeUri(ResourceType::kEventTable),
                                              remainingMs / kDeviceWaitUnitMs);
    XVUtils::DisposablePtr<IXmlDocument> document;
    const HRESULT hr =
        m_pIXmlDocumentCache->GetDocument(ResourceType::kEventTable, uri, search.etag, document.put(), progress);
    if (SUCCEEDED(hr))
        return FindEvent(document.get(), search);

    switch (hr) {
    case E_KCM_HTTP_NO_CONTENT:
        XV_LOG_INFO(1, L"%s: Event table doesn't exist.", kWaitForEvent);
        return E_KCM_EVENT_NOT_FOUND;
    case E_KCM_HTTP_NOT_MODIFIED:
        return E_KCM_WAIT_FOR_EVENT_TIMEOUT;
    case E_ABORT:
        CancelHangingGet(search);
        return E_ABORT;
    default:
        XV_FAIL(E_KCM_WAIT_FOR_EVENT_LOST_CONNECTION, L"%s hr=E_KCM_WAIT_FOR_EVENT_LOST_CONNECTION (0x%X)",
                kWaitForEvent, E_KCM_WAIT_FOR_EVENT_LOST_CONNECTION);
    }
}

// The device still holds the abandoned request. A new one makes it finish that.
void CKosmEventsHelper::CancelHangingGet(const Search& search)
{
    XV_LOG_INFO(1, L"%s Cancelling hanging GET /EventMgmt/EventTable.xml.", kWaitForEvent);
    const HRESULT hr = GetLastEvent(search.category, search.etag, search.resourceUri, search.event, nullptr);
    if (FAILED(hr) && hr != E_KCM_EVENT_NOT_FOUND)
        XV_LOG_ERROR(L"%s Failed to cancel hanging GET /EventMgmt/EventTable.xml.", kWaitForEvent);
}

HRESULT CKosmEventsHelper::FindEvent(IXmlDocument* document, const Search& search) const
{
    XV_LOG_FUNCTION();
    XV_LOG_INFO(1, L"%s Looking for EventCategory=%d and ResourceUri=%s", XV_FUNCTION_NAME, search.category,
                search.resourceUri);
    XV_FAIL_IF(!document, E_POINTER, L"%s !pIXmlDocument failed 0x%X", XV_FUNCTION_NAME, E_POINTER);

    const std::wstring wantedUri = StripResourceUri(search.resourceUri);
    HRESULT hr = E_KCM_EVENT_NOT_FOUND;
    for (const auto& element : document->GetDocument<XVKosmXml::CXVKosmXml>().EventTable().First().Event().All()) {
        KosmEvent event = FillEvent(element);
        if (event.category == search.category &&
            (wantedUri.empty() || StripResourceUri(event.ResourceURI) == wantedUri)) {
            search.event = std::move(event);
            hr = S_OK;
            break;
        }
    }
    XV_LOG_INFO(1, L"%s hr=0x%X bFound=%d", XV_FUNCTION_NAME, hr, SUCCEEDED(hr));
    return hr;
}

KosmEvent CKosmEventsHelper::FillEvent(const XVKosmXml::ev::CEvent& element) const
{
    XV_LOG_FUNCTION();
    KosmEvent event;
    if (const auto category = element.UnqualifiedEventCategory().Find()) {
        const std::wstring text = category->GetText();
        if (const HRESULT hr = m_mapperEventCategory.MapSchemaToEnum(text, event.category); SUCCEEDED(hr))
            XV_LOG_INFO(1, L"%s UnqualifiedEventCategory=%d (%s)", XV_FUNCTION_NAME, event.category, text);
        else
            XV_LOG_ERROR(L"%s m_mapperEventCategory.MapSchemaToEnum failed 0x%X", XV_FUNCTION_NAME, hr);
    }
    if (const auto stamp = element.AgingStamp().Find()) {
        event.AgingStamp = stamp->GetText();
        XV_LOG_INFO(1, L"%s AgingStamp=%s", XV_FUNCTION_NAME, event.AgingStamp);
    }

    const XVKosmXml::ev::CPayload payload = element.Payload().First();
    if (const auto uri = payload.ResourceURI().Find()) {
        event.ResourceURI = uri->GetText();
        XV_LOG_INFO(1, L"%s ResourceUri=%s", XV_FUNCTION_NAME, event.ResourceURI);
    }
    if (const auto type = payload.ResourceType().Find()) {
        event.ResourceType = type->GetText();
        XV_LOG_INFO(1, L"%s ResourceType=%s", XV_FUNCTION_NAME, event.ResourceType);
    }
    return event;
}

} // namespace XVDeviceModel
