#include "devicemodel/scan/WalkupScanDataAdaptorHelper.h"

#include "devicemodel/common/ResourceTypes.h"
#include "devicemodel/scan/ElementValues.h"
#include "logging/Log.h"

#include <cmath>

XV_LOG_SOURCE_FILE(KOSM_Scan);

namespace XVDeviceModel {

using XVScanXml::CXVScanXml;
using XVUtils::DisposablePtr;
using XVUtils::IProgress;

namespace {

// The reading of the capabilities writes its lines as a part of the operation that asked for them.
constexpr wchar_t kGetWalkupScanCaps[] = L"XVDeviceModel::CWalkupScanDataAdaptorHelper::GetWalkupScanCaps";

template <class Root>
HRESULT TakeRoot(const DisposablePtr<IXmlDocument>& document, XVXml::TMember<Root> (CXVScanXml::*member)() const,
                 Root& root)
{
    XV_RETURN_IF(!document, E_POINTER);
    root = (document->GetDocument<CXVScanXml>().*member)().First();
    return root.GetNode() ? S_OK : E_SM_INFORMATIONNOTSUPPLIED;
}

void AddClient(WalkupScanClients& clients, WalkupScanClientInfo client)
{
    ++(client.LinkType == eLinkType_Network ? clients.NumNetworkClients : clients.NumLocalClients);
    clients.Clients.push_back(std::move(client));
}

} // namespace

CWalkupScanDataAdaptorHelper::CWalkupScanDataAdaptorHelper(IXmlDocumentCache* cache, DWORD generation)
    : m_pIXmlDocumentCache(cache), m_generation(generation)
{
    XV_LOG_FUNCTION();

    if (generation == kWalkupGenerationUnknown) {
        XV_LOG_INFO(1, L"%s Checking which walkup schema device supports", XV_FUNCTION_NAME);
        WalkupScanCaps caps;
        GetWalkupScanCaps(&caps, nullptr);
    }
}

HRESULT CWalkupScanDataAdaptorHelper::GetWalkupScanCaps(WalkupScanCaps* caps, IProgress* progress)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!caps, E_INVALIDARG);
    try {
        HRESULT hr = S_OK;
        if (m_caps)
            *caps = *m_caps;
        else
            hr = ReadCaps(*caps, progress);
        m_caps = *caps;
        XV_LOG_INFO(1, L"%s hr=0x%X", XV_FUNCTION_NAME, hr);
        XV_RETURN(hr);
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CWalkupScanDataAdaptorHelper::ReadCaps(WalkupScanCaps& caps, IProgress* progress)
{
    XV_RETURN_IF(!m_pIXmlDocumentCache, E_UNEXPECTED);
    XV_LOG_INFO(
        1, L"Ignore errors below if first generation walkup device - just checking if WalkupScanToCompCaps exists");

    constexpr const wchar_t* type = ResourceType::kWalkupScanToCompCaps;
    DisposablePtr<IXmlDocument> document;
    if (const HRESULT hr = Fetch(type, GetResourceTypeUri(type), document.put(), progress); FAILED(hr)) {
        m_generation = kWalkupGenerationFirst;
        XV_LOG_INFO(1, L"%s Note: Device supports first generation WalkupScan schema (ignore errors above)",
                    kGetWalkupScanCaps);
        XV_RETURN(hr);
    }
    m_generation = kWalkupGenerationSecond;
    XV_LOG_INFO(1, L"%s Note: Device supports second generation WalkupScanToComp schema", kGetWalkupScanCaps);

    XVScanXml::wus2::CWalkupScanToCompCaps root;
    XV_RETURN_IF_FAILED(TakeRoot(document, &CXVScanXml::WalkupScanToCompCaps, root));

    const auto multiItem = root.SupportsMultiItemScanFromPlaten().Find();
    caps.SupportsMultiItemScanFromPlaten = multiItem && multiItem->GetBoolean();
    XV_LOG_INFO(1, L"%s SupportsMultiItemScanFromPlaten=%d (1=true)", kGetWalkupScanCaps,
                caps.SupportsMultiItemScanFromPlaten);

    caps.MaxNetworkDestinations = 0;
    ReadValue(root.MaxNetworkDestinations(), caps.MaxNetworkDestinations);
    XV_LOG_INFO(1, L"%s MaxNetworkDestinations=%d ", kGetWalkupScanCaps, caps.MaxNetworkDestinations);

    if (const auto timeout = root.UserActionTimeout().First().ValueFloat().Find()) {
        caps.UserActionTimeout = timeout->GetDouble();
        XV_LOG_INFO(1, L"%s UserActionTimeout=%d (1=true)", kGetWalkupScanCaps,
                    static_cast<int>(std::lround(caps.UserActionTimeout)));
    }
    XV_RETURN(S_OK);
}

DWORD CWalkupScanDataAdaptorHelper::GetScanEventType() const
{
    XV_LOG_FUNCTION();

    if (FAILED(CheckGeneration()))
        return Event_Unknown;
    if (m_generation == kWalkupGenerationFirst) {
        XV_LOG_INFO(1, L"%s Always return Event_ScanRequested for first generation walkup schema", XV_FUNCTION_NAME);
        return Event_ScanRequested;
    }

    XV_LOG_INFO(1, L"%s This is second Generation walkup schema", XV_FUNCTION_NAME);
    DWORD eventType = Event_Unknown;
    try {
        constexpr const wchar_t* type = ResourceType::kWalkupScanToCompEvent;
        DisposablePtr<IXmlDocument> document;
        XVScanXml::wus2::CWalkupScanToCompEvent root;
        std::wstring text;
        if (SUCCEEDED(Fetch(type, GetResourceTypeUri(type), document.put(), nullptr)) &&
            SUCCEEDED(TakeRoot(document, &CXVScanXml::WalkupScanToCompEvent, root)) &&
            ReadValue(root.WalkupScanToCompEventType(), text))
            m_mapperWalkupScanToCompEventType.MapSchemaToEnum(text, eventType);
    } catch (const std::exception& error) {
        XV_LOG_EXCEPTION(L"%S", error.what());
    }
    XV_LOG_INFO(1, L"%s EventType=%d", XV_FUNCTION_NAME, eventType);
    return eventType;
}

std::wstring CWalkupScanDataAdaptorHelper::GetDestinationUrl() const
{
    XV_LOG_FUNCTION();

    const bool second = SUCCEEDED(CheckGeneration()) && m_generation == kWalkupGenerationSecond;
    return GetResourceTypeUri(second ? ResourceType::kWalkupScanToCompDestinations
                                     : ResourceType::kWalkupScanDestinations);
}

template <class Element>
HRESULT CWalkupScanDataAdaptorHelper::WriteDestination(const XVXml::TMember<Element>& root,
                                                       const WalkupScanClientInfo& destination) const
{
    // Unlike in the schema, the host name comes before the name.
    const Element element = root.Exists() ? root.First() : root.Append();
    if (!destination.Hostname.empty())
        element.Hostname().Append().SetText(destination.Hostname);
    if (!destination.Name.empty())
        element.Name().Append().SetText(destination.Name);

    std::wstring linkType;
    XV_RETURN_IF_FAILED(m_mapperLinkType.MapEnumToSchema(destination.LinkType, linkType));
    element.LinkType().Append().SetText(linkType);
    return S_OK;
}

HRESULT CWalkupScanDataAdaptorHelper::GetWalkupScanDestinationPayload(IXmlDocumentFactory* factory,
                                                                      const WalkupScanClientInfo& destination,
                                                                      IXmlDocument** document) const
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!document, E_INVALIDARG);
    *document = nullptr;
    XV_FAIL_IF(!factory, E_INVALIDARG, L"%s !pIXmlDocumentFactory failed 0x%X", XV_FUNCTION_NAME, E_INVALIDARG);
    XV_RETURN_IF_FAILED(CheckGeneration());

    const bool first = m_generation == kWalkupGenerationFirst;
    XV_LOG_INFO(1, first ? L"%s Using first Generation walkup schema" : L"%s Using second Generation walkup schema",
                XV_FUNCTION_NAME);
    try {
        const wchar_t* type = first ? ResourceType::kWalkupScanDestination : ResourceType::kWalkupScanToCompDestination;
        DisposablePtr<IXmlDocument> payload;
        XV_FAIL_IF_FAILED(factory->CreateEmptyDocument(type, payload.put()), L"%s CreateEmptyDocument failed 0x%X",
                          XV_FUNCTION_NAME, xvResult);
        XV_FAIL_IF(!payload, E_POINTER, L"%s !pIXmlDocument failed 0x%X", XV_FUNCTION_NAME, E_POINTER);

        const auto binding = payload->GetDocument<CXVScanXml>();
        XV_RETURN_IF_FAILED(first ? WriteDestination(binding.WalkupScanDestination(), destination)
                                  : WriteDestination(binding.WalkupScanToCompDestination(), destination));
        *document = payload.release();
        XV_RETURN(S_OK);
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CWalkupScanDataAdaptorHelper::GetWalkupScanClients(WalkupScanClients* clients, IProgress* progress)
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!clients, E_INVALIDARG);
    *clients = {};
    XV_RETURN_IF_FAILED(CheckGeneration());
    try {
        if (m_generation == kWalkupGenerationFirst) {
            XV_LOG_INFO(1, L"%s Using first Generation walkup schema", XV_FUNCTION_NAME);
            XV_RETURN_IF_FAILED(ReadFirstGenerationClients(*clients, progress));
        } else {
            XV_LOG_INFO(1, L"%s Using second Generation walkup schema", XV_FUNCTION_NAME);
            XV_RETURN_IF_FAILED(ReadSecondGenerationClients(*clients, progress));
        }
        XV_LOG_INFO(1, L"%s MaxNetworkSubscriptions: %d", XV_FUNCTION_NAME, clients->MaxNetworkDestinations);
        XV_RETURN(S_OK);
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CWalkupScanDataAdaptorHelper::ReadFirstGenerationClients(WalkupScanClients& clients, IProgress* progress) const
{
    Destinations root;
    XV_RETURN_IF_FAILED(GetWalkupScanDestinations(GetDestinationUrl(), root, progress));

    ReadValue(root.MaxNetworkDestinations(), clients.MaxNetworkDestinations);
    for (const auto& element : root.WalkupScanDestination().All())
        AddClient(clients, FillWalkupScanClientInfo(element));
    return S_OK;
}

HRESULT CWalkupScanDataAdaptorHelper::ReadSecondGenerationClients(WalkupScanClients& clients, IProgress* progress)
{
    ToCompDestinations root;
    XV_RETURN_IF_FAILED(GetWalkupScanToCompDestinations(root, progress));

    // The list is worth having even without its maximum, which this generation keeps in another document.
    WalkupScanCaps caps;
    GetWalkupScanCaps(&caps, nullptr);
    clients.MaxNetworkDestinations = caps.MaxNetworkDestinations;
    for (const auto& element : root.WalkupScanToCompDestination().All())
        AddClient(clients, FillWalkupScanToCompClientInfo(element));
    return S_OK;
}

HRESULT CWalkupScanDataAdaptorHelper::GetWalkupScanClientInfo(const std::wstring& uri, WalkupScanClientInfo* client,
                                                              IProgress* progress) const
{
    XV_LOG_FUNCTION();

    XV_RETURN_IF(!client, E_INVALIDARG);
    *client = {};
    XV_RETURN_IF_FAILED(CheckGeneration());
    try {
        if (m_generation == kWalkupGenerationFirst) {
            // This generation serves a single destination as a list of one.
            Destinations root;
            XV_RETURN_IF_FAILED(GetWalkupScanDestinations(uri, root, progress));
            const auto element = root.WalkupScanDestination().Find();
            XV_RETURN_IF(!element, E_SM_INFORMATIONNOTSUPPLIED);
            *client = FillWalkupScanClientInfo(*element);
        } else {
            ToCompDestination root;
            XV_FAIL_IF_FAILED(GetWalkupScanToCompDestinationInfo(uri, root, progress),
                              L"%s function GetWalkupScanToCompDestinations failed to get %s", XV_FUNCTION_NAME, uri);
            *client = FillWalkupScanToCompClientInfo(root);
        }
        XV_LOG_INFO(1, L"%s hr=0x%X", XV_FUNCTION_NAME, S_OK);
        XV_RETURN(S_OK);
    }
    XV_CATCH_RETURN(E_FAIL)
}

HRESULT CWalkupScanDataAdaptorHelper::GetWalkupScanDestinations(const std::wstring& uri, Destinations& root,
                                                                IProgress* progress) const
{
    XV_LOG_FUNCTION();

    DisposablePtr<IXmlDocument> document;
    XV_RETURN_IF_FAILED(Fetch(ResourceType::kWalkupScanDestinations, uri, document.put(), progress));
    XV_RETURN(TakeRoot(document, &CXVScanXml::WalkupScanDestinations, root));
}

HRESULT CWalkupScanDataAdaptorHelper::GetWalkupScanToCompDestinations(ToCompDestinations& root,
                                                                      IProgress* progress) const
{
    XV_LOG_FUNCTION();

    const std::wstring uri = GetResourceTypeUri(ResourceType::kWalkupScanToCompDestinations);
    DisposablePtr<IXmlDocument> document;
    XV_FAIL_IF_FAILED(Fetch(ResourceType::kWalkupScanToCompDestinations, uri, document.put(), progress),
                      L"%s function GetDocument failed to get %s", XV_FUNCTION_NAME, uri);
    XV_RETURN(TakeRoot(document, &CXVScanXml::WalkupScanToCompDestinations, root));
}

HRESULT CWalkupScanDataAdaptorHelper::GetWalkupScanToCompDestinationInfo(const std::wstring& uri,
                                                                         ToCompDestination& root,
                                                                         IProgress* progress) const
{
    XV_LOG_FUNCTION();

    DisposablePtr<IXmlDocument> document;
    XV_FAIL_IF_FAILED(Fetch(ResourceType::kWalkupScanToCompDestination, uri, document.put(), progress),
                      L"%s function GetDocument failed to get %s", XV_FUNCTION_NAME, uri);
    XV_RETURN(TakeRoot(document, &CXVScanXml::WalkupScanToCompDestination, root));
}

// An unknown link type or plex mode leaves the record's default and does not fail the read.
template <class Element, class Settings>
WalkupScanClientInfo CWalkupScanDataAdaptorHelper::FillClientInfo(const wchar_t* caller, const Element& element,
                                                                  const Settings& settings) const
{
    WalkupScanClientInfo client;
    if (ReadValue(element.Hostname(), client.Hostname))
        XV_LOG_INFO(1, L"%s Hostname: %s", caller, client.Hostname);
    ReadValue(element.Name(), client.Name);
    if (ReadValue(element.ResourceURI(), client.ResourceURI))
        XV_LOG_INFO(1, L"%s ResourceURI: %s", caller, client.ResourceURI);

    std::wstring text;
    if (ReadValue(element.LinkType(), text)) {
        if (const HRESULT hr = m_mapperLinkType.MapSchemaToEnum(text, client.LinkType); SUCCEEDED(hr))
            XV_LOG_INFO(1, L"%s IsNetwork: %d", caller, client.LinkType == eLinkType_Network);
        else
            XV_LOG_ERROR(L"%s m_mapperLinkType.MapSchemaToEnum failed 0x%X", caller, hr);
    }

    if (ReadValue(settings.Shortcut(), client.Settings.Shortcut))
        XV_LOG_INFO(1, L"%s Shortcut: %s", caller, client.Settings.Shortcut);
    if (ReadValue(settings.ScanSettings().First().ScanPlexMode(), text)) {
        if (const HRESULT hr = m_mapperPlex.MapSchemaToEnum(text, client.Settings.Plex); SUCCEEDED(hr))
            XV_LOG_INFO(1, L"%s IsDuplex: %d", caller, client.Settings.Plex == ePlex_Duplex);
        else
            XV_LOG_ERROR(L"%s m_mapperPlex.MapSchemaToEnum failed 0x%X", caller, hr);
    }
    return client;
}

WalkupScanClientInfo CWalkupScanDataAdaptorHelper::FillWalkupScanClientInfo(const Destination& element) const
{
    XV_LOG_FUNCTION();

    XV_LOG_INFO(1, L"%s This is first Generation walkup schema", XV_FUNCTION_NAME);
    return FillClientInfo(XV_FUNCTION_NAME, element, element.WalkupScanSettings().First());
}

WalkupScanClientInfo
CWalkupScanDataAdaptorHelper::FillWalkupScanToCompClientInfo(const ToCompDestination& element) const
{
    XV_LOG_FUNCTION();

    XV_LOG_INFO(1, L"%s This is second Generation walkup schema", XV_FUNCTION_NAME);
    return FillClientInfo(XV_FUNCTION_NAME, element, element.WalkupScanToCompSettings().First());
}

HRESULT CWalkupScanDataAdaptorHelper::Fetch(const wchar_t* type, const std::wstring& uri, IXmlDocument** document,
                                            IProgress* progress) const
{
    return m_pIXmlDocumentCache ? m_pIXmlDocumentCache->GetDocument(type, uri, document, progress) : E_UNEXPECTED;
}

HRESULT CWalkupScanDataAdaptorHelper::CheckGeneration() const
{
    XV_FAIL_IF(m_generation != kWalkupGenerationFirst && m_generation != kWalkupGenerationSecond, E_UNEXPECTED,
               L"unknown schema version %d, programmer error!!", m_generation);
    return S_OK;
}

} // namespace XVDeviceModel
