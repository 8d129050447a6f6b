#include "devicemanager/discovery/DeviceDiscovery.h"

#include "devicemanager/network/NetworkDevices.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(DeviceManagerLib);

namespace XVDeviceManager {

using namespace XVDiscovery;

// Calls one of the server's search methods, and answers with what the events have left in the owner's result.
class CDeviceDiscovery::CSearch : public CSearchFunction {
public:
    HRESULT operator()(IDiscoveryServer* server) const final
    {
        if (const DiscoveryCode code = (server->*m_method)(m_text, 0); code != DiscoveryCode_Success) {
            XV_LOG_ERROR(L"IDiscoveryServer::%s failed, err=%d", m_name, code);
            // Its events may have come all the same, and a device that they gave is kept.
            if (m_owner.m_result != S_OK)
                m_owner.m_result = MapDiscoveryCode(code);
        }
        return m_owner.m_result;
    }

protected:
    using Method = decltype(&IDiscoveryServer::SearchById);

    CSearch(CDeviceDiscovery& owner, const wchar_t* text, Method method, const wchar_t* name)
        : m_owner(owner), m_text(text), m_method(method), m_name(name)
    {}
    ~CSearch() = default;

private:
    CDeviceDiscovery& m_owner;
    const wchar_t* const m_text;
    const Method m_method;
    const wchar_t* const m_name;
};

class CDeviceDiscovery::CSearchById final : public CSearch {
public:
    CSearchById(CDeviceDiscovery& owner, const wchar_t* id)
        : CSearch(owner, id, &IDiscoveryServer::SearchById, L"SearchById")
    {}
};

class CDeviceDiscovery::CSearchByAddress final : public CSearch {
public:
    CSearchByAddress(CDeviceDiscovery& owner, const wchar_t* address)
        : CSearch(owner, address, &IDiscoveryServer::SearchByAddress, L"SearchByAddress")
    {}
};

class CDeviceDiscovery::CSearchByType final : public CSearch {
public:
    CSearchByType(CDeviceDiscovery& owner, const wchar_t* type)
        : CSearch(owner, type, &IDiscoveryServer::SearchByType, L"SearchByType")
    {}
};

CDeviceDiscovery::CDeviceDiscovery(IDeviceDiscoveryCallback* callback) : m_callback(callback)
{
    XV_LOG_FUNCTION();
}

CDeviceDiscovery::~CDeviceDiscovery()
{
    XV_LOG_FUNCTION();
}

HRESULT CDeviceDiscovery::SearchById(const wchar_t* id, CNetworkDevice* target)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!id || !*id || !target, E_DM_INVALIDARG);
    try {
        std::wstring text = id;
        if (!text.starts_with(L"urn:") && !text.starts_with(L"uuid:"))
            text.insert(0, L"uuid:");
        XV_RETURN(Run(CSearchById(*this, text.c_str()), target, nullptr, nullptr));
    } catch (...) {
        XV_RETURN(E_DM_OUTOFMEMORY);
    }
}

HRESULT CDeviceDiscovery::SearchByAddress(const wchar_t* address, CNetworkDevice* target)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!address || !*address || !target, E_DM_INVALIDARG);
    XV_RETURN(Run(CSearchByAddress(*this, address), target, nullptr, nullptr));
}

HRESULT CDeviceDiscovery::SearchByType(const wchar_t* type, CNetworkDevices* devices, CNetworkDevices* unfiltered)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!devices, E_DM_INVALIDARG);
    XV_RETURN(Run(CSearchByType(*this, type), nullptr, devices, unfiltered));
}

HRESULT CDeviceDiscovery::Run(const CSearch& search, CNetworkDevice* target, CNetworkDevices* devices,
                              CNetworkDevices* unfiltered)
{
    m_target = target;
    m_devices = devices;
    m_unfiltered = unfiltered;
    m_result = E_DM_DEVICENOTFOUND;
    return SearchForDevices(search);
}

void CDeviceDiscovery::Add(IDiscoveredDevice* device, DWORD)
{
    XV_LOG_FUNCTION();
    if (!device)
        return;

    CNetworkDevice* taken = nullptr;
    const HRESULT hr = Take(*device, taken);
    if (m_result != S_OK)
        m_result = hr;
    if (hr == S_OK && m_callback)
        m_callback->OnAddDevice(taken);
}

HRESULT CDeviceDiscovery::Take(const IDiscoveredDevice& device, CNetworkDevice*& taken)
{
    constexpr HRESULT kIgnored = E_DM_NOTINITIALIZED;

    if (m_target) {
        if (!FitsTarget(device))
            return kIgnored;
        taken = m_target;
        return m_target->Init(&device, nullptr);
    }
    if (!m_devices)
        return kIgnored;
    if (FindRecord(device)) {
        XV_LOG_INFO(0, L"Ignoring a duplicate network device\n");
        return kIgnored;
    }
    if (m_unfiltered)
        m_unfiltered->AddDevice(&device, nullptr, nullptr, false);
    return m_devices->AddDevice(&device, &taken, nullptr, true);
}

void CDeviceDiscovery::Remove(IDiscoveredDevice* device, DWORD)
{
    XV_LOG_FUNCTION();
    CNetworkDevice* const record = device ? FindRecord(*device) : nullptr;
    if (!record)
        return;
    record->SetOnline(false);
    if (m_callback)
        m_callback->OnRemoveDevice(record);
}

bool CDeviceDiscovery::FitsTarget(const IDiscoveredDevice& device) const
{
    const XVUtils::ci_wstring& guid = m_target->GetGUID();
    return guid.empty() || (device.GetGUID() && guid == device.GetGUID());
}

CNetworkDevice* CDeviceDiscovery::FindRecord(const IDiscoveredDevice& device) const
{
    if (m_target)
        return FitsTarget(device) ? m_target : nullptr;
    CNetworkDevice* record = nullptr;
    return m_devices && SUCCEEDED(m_devices->FindDevice(device.GetGUID(), &record)) ? record : nullptr;
}

void CDeviceDiscovery::SearchComplete(DWORD)
{
    XV_LOG_FUNCTION();
    ReportEnd();
}

void CDeviceDiscovery::SearchFailed(DiscoveryCode code, DWORD)
{
    XV_LOG_FUNCTION();
    if (m_result != S_OK && code != DiscoveryCode_Success)
        m_result = MapDiscoveryCode(code);
    ReportEnd();
}

void CDeviceDiscovery::ReportEnd() const
{
    if (!m_callback)
        return;
    if (m_result == S_OK)
        m_callback->OnSearchComplete();
    else
        m_callback->OnSearchFailed(m_result);
}

bool CDeviceDiscovery::SearchProgress(BYTE percent, DWORD)
{
    XV_LOG_FUNCTION();
    return !m_callback || m_callback->OnSearchProgress(percent, nullptr);
}

} // namespace XVDeviceManager
