/*
 * Registers this computer as a scan destination on the device and finds out when someone at the
 * device asks for a scan. Initialize comes first: it takes over the factory, the cache and the
 * HTTP client that the other methods use. Subscribe posts the destination and marks the present
 * event table as seen; the event methods then look up the subscription's URI and read or wait for
 * the table. The destination, the subscribed flag and the table's ETag are shared state, which
 * goes through Load and Store under m_lock. The lock is not held during a request to the device.
 */
#include "devicemodel/scan/WalkupScan.h"

#include "devicemodel/common/HTTPExchange.h"
#include "devicemodel/common/KosmEventsHelper.h"
#include "devicemodel/common/ResourceTypes.h"
#include "devicemodel/common/XmlDocumentSender.h"
#include "iostack/HTTPNavigateParams.h"
#include "iostack/HTTPStatus.h"
#include "logging/Log.h"

#include <algorithm>

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

using XVUtils::DisposablePtr;
using XVUtils::IProgress;

namespace {

// How much longer than the wait itself the device's answer to a long poll may take.
constexpr DWORD kLongPollExtraMs = 5000;

// Event_HostSelected is deliberately not among these: it announces that this computer was chosen,
// and the request for a scan comes after it.
constexpr bool AsksForScan(DWORD eventType)
{
    return eventType == Event_ScanRequested || eventType == Event_ScanNewPageRequested ||
           eventType == Event_ScanPagesComplete;
}

// A table without a matching event is a normal answer for a poll, so that one code becomes S_OK
// while other failures pass through.
constexpr HRESULT AllowNoEvent(HRESULT hr)
{
    return hr == E_KCM_EVENT_NOT_FOUND ? S_OK : hr;
}

std::wstring GetNetBiosName()
{
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // The length goes in as the buffer size in characters, terminator included: 16 for the 15
    // characters of MAX_COMPUTERNAME_LENGTH. If the call fails, the name is empty.
    DWORD length = std::size(name);
    return ::GetComputerNameW(name, &length) ? name : L"";
}

} // namespace

// Returns a copy, made while the lock is held, so the caller can go on using it when another
// thread stores a new value.
template <class T>
T CWalkupScan::Load(const T& shared) const
{
    const std::scoped_lock lock(m_lock);
    return shared;
}

// Takes the value as a copy or a move before locking, so the lock covers just the assignment. Two
// Store calls in a row are two separate steps, and another thread may read between them.
template <class T>
void CWalkupScan::Store(T& shared, T value)
{
    const std::scoped_lock lock(m_lock);
    shared = std::move(value);
}

CWalkupScan::~CWalkupScan()
{
    XV_LOG_FUNCTION();

    // Initialize sets the three objects together after its null checks, so a missing client means
    // that there is nothing to release or restore.
    if (!m_pIHTTPClient)
        return;

    const auto release = [&](auto& object, const wchar_t* format) {
        // release() gives up the pointer first, so that the member's own destructor does not
        // dispose of the object a second time. The explicit call is there to log the remaining
        // references.
        const long references = object.release()->Dispose();
        XV_LOG_INFO(1, format, XV_FUNCTION_NAME, references);
    };
    release(m_pIXmlDocumentFactory, L"%s: m_pIXmlDocumentFactory->Dispose() ret=%d");
    release(m_pIXmlDocumentCache, L"%s: m_pIXmlDocumentCache->Dispose() ret=%d");
    // Must come before the client is released, because the connection is reached through it.
    if (XVIOStack::IDeviceConnection* connection = m_pIHTTPClient->GetDeviceConnection()) {
        // 0 means that no value was saved, and the connection is then left as it is.
        if (m_savedOpenTimeout)
            connection->SetOpenTimeout(m_savedOpenTimeout);
        if (m_savedReadTimeout)
            connection->SetReadTimeout(m_savedReadTimeout);
        if (m_savedWriteTimeout)
            connection->SetWriteTimeout(m_savedWriteTimeout);
    }
    release(m_pIHTTPClient, L"%s: m_pIHTTPClient->Dispose() ret=%d");
}

HRESULT CWalkupScan::Initialize(XVDeviceManager::IDevice* device, IXmlDocumentFactory* factory,
                                IXmlDocumentCache* cache, XVIOStack::IHTTPClient* client)
{
    XV_LOG_FUNCTION();

    // Tested before anything is stored, so a failed call leaves the object uninitialized.
    XV_RETURN_IF(!device || !factory || !cache || !client, E_INVALIDARG);
    m_device = device;
    m_pIXmlDocumentFactory = DisposablePtr<IXmlDocumentFactory>(factory);
    m_pIXmlDocumentCache = DisposablePtr<IXmlDocumentCache>(cache);
    m_pIHTTPClient = DisposablePtr<XVIOStack::IHTTPClient>(client);

    // Remembered here because OpenSession may raise them; the destructor puts them back.
    if (XVIOStack::IDeviceConnection* connection = client->GetDeviceConnection()) {
        m_savedOpenTimeout = connection->GetOpenTimeout();
        m_savedReadTimeout = connection->GetReadTimeout();
        m_savedWriteTimeout = connection->GetWriteTimeout();
    }

    // The result is kept and returned at the end, so the capabilities and the generation are
    // determined even if a registration failed.
    const HRESULT hr = RegisterResources();

    // Starts with an unknown generation and asks for the capabilities. The generation is taken
    // from the probe after that read. A failure to read the capabilities does not make Initialize
    // fail.
    CWalkupScanDataAdaptorHelper probe(cache, kWalkupGenerationUnknown);
    probe.GetWalkupScanCaps(&m_caps, nullptr);
    m_generation = probe.GetSchemaGeneration();
    XV_RETURN(hr);
}

HRESULT CWalkupScan::RegisterResources()
{
    static constexpr std::pair<const wchar_t*, const wchar_t*> kResources[] = {
        {ResourceType::kWalkupScanDestinations, L"WalkupScanDestinations"},
        {ResourceType::kEventTable, L"EventTable"},
        {ResourceType::kWalkupScanToCompCaps, L"WalkupScanToCompCaps"},
        {ResourceType::kWalkupScanToCompDestinations, L"WalkupScanToCompDestinations"},
        {ResourceType::kWalkupScanToCompDestination, L"WalkupScanToCompDestination"},
        {ResourceType::kWalkupScanToCompEvent, L"WalkupScanToCompEvent"},
    };

    // Stops at the first type that cannot be registered; the ones before it stay registered.
    for (const auto& [type, name] : kResources) {
        XV_FAIL_IF_FAILED(RegisterKnownResource(*m_pIXmlDocumentCache, type),
                          L"Failed to register %s resource with the XML document cache.", name);
    }
    return S_OK;
}

HRESULT CWalkupScan::OpenSession(DWORD openTimeoutMs, DWORD readTimeoutMs, DWORD writeTimeoutMs, IProgress* progress)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!m_pIXmlDocumentCache, E_UNEXPECTED);
    if (XVIOStack::IDeviceConnection* connection = m_pIHTTPClient->GetDeviceConnection()) {
        // The timeouts are raised and not lowered: a connection at 30000 ms keeps that value when
        // 10000 is asked for. They stay raised after CloseSession, until the destructor runs.
        connection->SetOpenTimeout(std::max(connection->GetOpenTimeout(), openTimeoutMs));
        connection->SetReadTimeout(std::max(connection->GetReadTimeout(), readTimeoutMs));
        connection->SetWriteTimeout(std::max(connection->GetWriteTimeout(), writeTimeoutMs));
    }
    XV_RETURN(m_pIXmlDocumentCache->OpenSession(progress, openTimeoutMs));
}

HRESULT CWalkupScan::CloseSession()
{
    XV_LOG_FUNCTION();
    XV_RETURN(m_pIXmlDocumentCache ? m_pIXmlDocumentCache->CloseSession() : E_UNEXPECTED);
}

HRESULT CWalkupScan::Subscribe(IProgress* progress)
{
    XV_LOG_FUNCTION();

    try {
        WalkupScanClientInfo destination = DescribeThisComputer();
        HRESULT hr = PostDestination(destination, progress);
        // Stored even if the post failed. ResourceURI is then empty, which makes
        // GetSubscriptionUri ask the device instead of using it.
        Store(m_destination, destination);
        if (SUCCEEDED(hr)) {
            // Whatever the table holds now is not new.
            Store(m_eventTableETag, {});
            // Reads the table once to obtain its ETag, so that an event from before the
            // subscription is not reported as new. An empty table is no failure.
            hr = AllowNoEvent(ReadEventTable(Look::SinceLast, destination.ResourceURI, progress));
        }
        // Set after both steps have worked. If the table could not be read, the destination may
        // still exist on the device, and GetSubscriptionUri can find it there.
        if (SUCCEEDED(hr))
            Store(m_subscribed, true);
        XV_LOG_INFO(1, L"%s hr=0x%X SubscriptionUri: %s", XV_FUNCTION_NAME, hr, destination.ResourceURI);
        XV_RETURN(hr);
    }
    XV_CATCH_RETURN(E_FAIL)
}

// Name and LinkType are what GetSubscriptionUri later searches the device's list for, so both uses
// must build them in the same way. A computer called DESK is listed as "DESK (USB)" over USB and
// as "DESK" over the network, which keeps the two subscriptions apart.
WalkupScanClientInfo CWalkupScan::DescribeThisComputer() const
{
    const bool usb = m_device->GetConnectionType() == XVDeviceManager::ConnectionType_USB;

    WalkupScanClientInfo computer;
    computer.Hostname = GetNetBiosName() + (usb ? L" (USB)" : L"");
    computer.Name = computer.Hostname;
    computer.LinkType = usb ? eLinkType_USB : eLinkType_Network;
    return computer;
}

HRESULT CWalkupScan::PostDestination(WalkupScanClientInfo& destination, IProgress* progress)
{
    const CWalkupScanDataAdaptorHelper helper = Helper();
    DisposablePtr<IXmlDocument> payload;
    XV_RETURN_IF_FAILED(
        helper.GetWalkupScanDestinationPayload(m_pIXmlDocumentFactory.get(), destination, payload.put()));

    CXmlDocumentSender sender;
    sender.SetNoDelete(true);
    XV_RETURN_IF_FAILED(sender.Initialize(m_pIHTTPClient.get()));

    std::wstring etag;
    std::wstring location;
    XVIOStack::ResponseHeaders headers;
    XV_RETURN_IF_FAILED(
        sender.PostDocument(payload.get(), helper.GetDestinationUrl(), etag, location, headers, progress));
    // The location is the address of the new destination. Without it the subscription could be
    // neither polled nor deleted, so a successful post still counts as a failure.
    XV_RETURN_IF(location.empty(), E_SM_INFORMATIONNOTSUPPLIED);
    destination.ResourceURI = CKosmEventsHelper::StripResourceUri(location);
    return S_OK;
}

// Uses the stored URI if this object has subscribed, and otherwise searches the device's list,
// which also finds a subscription made by an earlier run. The result is E_KCM_NOT_SUBSCRIBED if
// the list holds no entry for this computer, and uri is then empty.
HRESULT CWalkupScan::GetSubscriptionUri(std::wstring& uri, IProgress* progress)
{
    XV_LOG_FUNCTION();

    uri.clear();
    try {
        if (Load(m_subscribed))
            uri = Load(m_destination.ResourceURI);
        XV_RETURN_IF(!uri.empty(), S_OK);

        WalkupScanClients clients;
        XV_RETURN_IF_FAILED(Helper().GetWalkupScanClients(&clients, progress));

        const WalkupScanClientInfo computer = DescribeThisComputer();
        const auto found = std::ranges::find_if(clients.Clients, [&](const WalkupScanClientInfo& client) {
            return client.LinkType == computer.LinkType && client.Name == computer.Name;
        });
        XV_RETURN_IF(found == clients.Clients.end(), E_KCM_NOT_SUBSCRIBED);

        // The device may list it with its own address in front, which no request can carry.
        uri = CKosmEventsHelper::StripResourceUri(found->ResourceURI);
        // Comes after the URI has been read, since the entry is moved from. m_subscribed is not
        // set here: the stored ResourceURI is the one the device listed, and the first branch
        // would return it without stripping it.
        Store(m_destination, std::move(*found));
        XV_RETURN(S_OK);
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CWalkupScan::IsSubscribed(bool* subscribed, IProgress* progress)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!subscribed, E_INVALIDARG);
    std::wstring uri;
    HRESULT hr = GetSubscriptionUri(uri, progress);
    *subscribed = !uri.empty();
    // Not being subscribed is a valid answer to this question, so it is S_OK with *subscribed
    // false. Other failures also give false, but keep their code.
    if (hr == E_KCM_NOT_SUBSCRIBED)
        hr = S_OK;
    XV_LOG_INFO(1, L"%s hr=0x%X bIsSubscribed=%d", XV_FUNCTION_NAME, hr, *subscribed);
    XV_RETURN(hr);
}

HRESULT CWalkupScan::Unsubscribe(IProgress* progress)
{
    XV_LOG_FUNCTION();

    std::wstring uri;
    HRESULT hr = GetSubscriptionUri(uri, progress);
    if (SUCCEEDED(hr))
        hr = SendHttpDeleteCommand(uri, progress);
    // The stored state is cleared after the device has confirmed the deletion. If the request
    // fails, the URI is still there for another try.
    if (SUCCEEDED(hr)) {
        Store(m_destination, {});
        Store(m_subscribed, false);
    }
    XV_LOG_INFO(1, L"%s hr=0x%X", XV_FUNCTION_NAME, hr);
    XV_RETURN(hr);
}

HRESULT CWalkupScan::SendHttpDeleteCommand(const std::wstring& uri, IProgress* progress)
{
    XV_LOG_FUNCTION();

    try {
        XVIOStack::CHTTPNavigateParams params;
        params.SetHTTPRequestMethod(XVIOStack::HTTP_METHOD_DELETE);
        params.SetURI(uri.c_str());

        HTTPAnswer answer;
        const HRESULT hr = ExchangeWithDevice(*m_pIHTTPClient, params, progress, answer);
        XV_FAIL_IF(hr == XVIOStack::Error_Open_Fail, E_SM_DEVICENOTFOUND, L"HTTP Open failed.");
        XV_FAIL_IF(hr == Error_Cancelled, E_ABORT, L"HTTP operation was aborted.");
        // S_FALSE is let through as well, and the HTTP status below then decides.
        XV_FAIL_IF(hr != S_OK && hr != S_FALSE, E_FAIL, L"HTTP client layer reported failure 0x%X", hr);
        // The test uses the status as HandledStatus returns it, while the result code and the log
        // use the one that the device sent.
        const int status = XVIOStack::HandledStatus(answer.status);
        XV_FAIL_IF(status != XVIOStack::kStatusOk && status != XVIOStack::kStatusNoContent,
                   XVIOStack::ResultFromStatus(answer.status), L"Non-OK HTTP status: %d", answer.status);
        XV_RETURN(S_OK);
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CWalkupScan::IsNewScanEventReceived(bool* received, DWORD* eventType)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!received || !eventType, E_INVALIDARG);
    // Compares with the last ETag and stores the new one, so an event that has been reported once
    // is not reported again while the table stays unchanged.
    const HRESULT hr = CheckForScanEvent(Look::SinceLast, *eventType);
    *received = AsksForScan(*eventType);
    XV_LOG_INFO(1, L"%s event=%d, hr=0x%X IsReceived=%d", XV_FUNCTION_NAME, *eventType, hr, *received);
    XV_RETURN(hr);
}

HRESULT CWalkupScan::IsScanEventReceived(bool* received, DWORD* eventType)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!received || !eventType, E_INVALIDARG);
    // Reads without an ETag, so an event that was already reported counts again.
    const HRESULT hr = CheckForScanEvent(Look::Afresh, *eventType);
    *received = AsksForScan(*eventType);
    XV_LOG_INFO(1, L"%s event=%d, hr=0x%X IsReceived=%d", XV_FUNCTION_NAME, *eventType, hr, *received);
    XV_RETURN(hr);
}

// The type is Unknown unless a table was read, and AsksForScan turns that into false for the
// callers. With no event in the table the result is S_OK and the type stays Unknown.
HRESULT CWalkupScan::CheckForScanEvent(Look look, DWORD& eventType)
{
    eventType = Event_Unknown;
    try {
        std::wstring uri;
        XV_RETURN_IF_FAILED(GetSubscriptionUri(uri, nullptr));
        const HRESULT hr = ReadEventTable(look, uri, nullptr);
        if (SUCCEEDED(hr))
            eventType = Helper().GetScanEventType();
        return AllowNoEvent(hr);
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CWalkupScan::ReadEventTable(Look look, const std::wstring& uri, IProgress* progress)
{
    // An empty ETag asks for the table whatever was seen before.
    std::wstring etag = look == Look::SinceLast ? Load(m_eventTableETag) : std::wstring();
    KosmEvent event;
    CKosmEventsHelper events(m_pIXmlDocumentCache.get(), m_pIHTTPClient.get());
    const HRESULT hr = events.GetLastEvent(eEventCategory_ScanEvent, etag, uri, event, progress);
    // A fresh look leaves the stored ETag alone, so it does not use up an event that
    // IsNewScanEventReceived has yet to report.
    if (look == Look::SinceLast)
        Store(m_eventTableETag, std::move(etag));
    return hr;
}

HRESULT CWalkupScan::WaitForScanEvent(bool* received, DWORD timeoutMs, DWORD* eventType, IProgress* progress)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!received || !eventType, E_INVALIDARG);
    *eventType = Event_Unknown;

    std::wstring uri;
    HRESULT hr = GetSubscriptionUri(uri, progress);
    if (SUCCEEDED(hr))
        hr = WaitForEventType(timeoutMs, uri, *eventType, progress);
    // Newer devices report the choice of the computer and the request for a scan as two events.
    // The second wait gets the full time again, so a timeoutMs of 60000 can keep the caller for
    // about 120000 ms.
    if (*eventType == Event_HostSelected) {
        XV_LOG_INFO(1, L"%s This is 2nd gen walkup. Host was selected, waiting for scan request", XV_FUNCTION_NAME);
        // If this wait fails, the type remains Event_HostSelected, so *received is false while the
        // caller can still see how far the user got.
        hr = WaitForEventType(timeoutMs, uri, *eventType, progress);
    }
    *received = AsksForScan(*eventType);
    XV_LOG_INFO(1, L"%s hr=0x%X IsReceived=%d", XV_FUNCTION_NAME, hr, *received);
    XV_RETURN(hr);
}

// Writes eventType on success alone, which WaitForScanEvent relies on. Unlike CheckForScanEvent it
// passes on E_KCM_EVENT_NOT_FOUND as a failure.
HRESULT CWalkupScan::WaitForEventType(DWORD timeoutMs, const std::wstring& uri, DWORD& eventType, IProgress* progress)
{
    try {
        std::wstring etag = Load(m_eventTableETag);
        KosmEvent event;
        CKosmEventsHelper events(m_pIXmlDocumentCache.get(), m_pIHTTPClient.get());
        const HRESULT hr =
            events.WaitForEvent(timeoutMs, kLongPollExtraMs, eEventCategory_ScanEvent, etag, uri, event, progress);
        // Stored so that the next wait or poll starts from the table as it was left here.
        Store(m_eventTableETag, std::move(etag));
        if (SUCCEEDED(hr))
            eventType = Helper().GetScanEventType();
        return hr;
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CWalkupScan::GetSubscriptionInfo(WalkupScanClientInfo* info, IProgress* progress)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!info, E_INVALIDARG);
    *info = {};
    try {
        bool subscribed = false;
        // Must run before m_destination is read, because its search of the device's list may be
        // what fills that member.
        XV_RETURN_IF_FAILED(IsSubscribed(&subscribed, progress));
        if (subscribed)
            *info = Load(m_destination);
        XV_RETURN(S_OK);
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CWalkupScan::GetWalkupScanSettings(WalkupScanSettings* settings, IProgress* progress)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!settings, E_INVALIDARG);
    std::wstring uri;
    // Declared outside the request so that a failure hands the caller default settings rather than
    // leaving old ones in place.
    WalkupScanClientInfo client;
    HRESULT hr = GetSubscriptionUri(uri, progress);
    if (SUCCEEDED(hr))
        hr = Helper().GetWalkupScanClientInfo(uri, &client, nullptr);
    *settings = std::move(client.Settings);
    XV_LOG_INFO(1, L"%s hr=0x%X", XV_FUNCTION_NAME, hr);
    XV_RETURN(hr);
}

HRESULT CWalkupScan::GetWalkupScanClients(WalkupScanClients* clients, IProgress* progress)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!clients, E_INVALIDARG);
    const HRESULT hr = Helper().GetWalkupScanClients(clients, progress);
    XV_LOG_INFO(1, L"%s hr=0x%X NumSubscribed=%d", XV_FUNCTION_NAME, hr, static_cast<int>(clients->Clients.size()));
    XV_RETURN(hr);
}

// Answers with the copy that Initialize read, without a request to the device, which is why
// progress is not used.
HRESULT CWalkupScan::GetWalkupScanCaps(WalkupScanCaps* caps, IProgress* /*progress*/)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!caps, E_INVALIDARG);
    *caps = m_caps;
    XV_LOG_INFO(1, L"%s hr=0x%X SupportsMultiItemScanFromPlaten=%d", XV_FUNCTION_NAME, S_OK,
                caps->SupportsMultiItemScanFromPlaten);
    XV_RETURN(S_OK);
}

} // namespace XVDeviceModel
