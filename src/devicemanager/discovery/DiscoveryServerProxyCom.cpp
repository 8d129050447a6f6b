#include "devicemanager/discovery/DiscoveryServerProxyCom.h"

#include "devicemanager/discovery/DiscoveredDeviceProxyCom.h"
#include "logging/Log.h"

XV_LOG_SOURCE_FILE(DiscoveryLibProxy);

namespace XVDiscoveryProxyCom {

using namespace XVDiscovery;
using XVWinApi::ComPtr;

void CSharedDiscoveryObj::Swap(Entry& entry)
{
    const std::scoped_lock lock(m_lock);
    m_entry.swap(entry);
}

CSharedDiscoveryObj::Entry CSharedDiscoveryObj::Current() const
{
    const std::scoped_lock lock(m_lock);
    return m_entry;
}

CDiscoveryServerProxyCom::CDiscoveryServerProxyCom(const CSharedDiscoveryObj& object)
    : m_object(object.Current()), m_sink(XVWinApi::MakeComObject<CDiscoveryEventSink>(*this))
{
    XV_LOG_FUNCTION();
    if (const HRESULT hr = Connect(); FAILED(hr))
        XV_LOG_WARNING(L"DiscoveryLibProxyCom - Failed to connect to the discovery events, HR = 0x%08X", hr);
}

CDiscoveryServerProxyCom::~CDiscoveryServerProxyCom()
{
    XV_LOG_FUNCTION();
    ComPtr<IConnectionPoint> point;
    if (m_connection != 0 && SUCCEEDED(m_connectionPoint.Get(point)))
        point->Unadvise(m_connection);
    m_sink->Detach();
}

HRESULT CDiscoveryServerProxyCom::Connect()
{
    ComPtr<IDiscoveryObj> object;
    ComPtr<IConnectionPointContainer> container;
    ComPtr<IConnectionPoint> point;
    XV_RETURN_IF_FAILED(GetObject(object));
    XV_RETURN_IF_FAILED(object->QueryInterface(__uuidof(IConnectionPointContainer), container.put_void()));
    XV_RETURN_IF_FAILED(container->FindConnectionPoint(__uuidof(IDiscoveryObjEvents), point.put()));
    XV_RETURN_IF_FAILED(m_connectionPoint.Register(point.get()));
    return point->Advise(m_sink.get(), &m_connection);
}

HRESULT CDiscoveryServerProxyCom::GetObject(ComPtr<IDiscoveryObj>& object) const
{
    return m_object ? m_object->Get(object) : E_UNEXPECTED;
}

DiscoveryCode CDiscoveryServerProxyCom::RegisterClient(IDiscoveryClient* client)
{
    XV_LOG_FUNCTION();
    if (!client)
        return DiscoveryCode_InvalidArg;
    try {
        const std::scoped_lock lock(m_clientsLock);
        return m_clients.insert(client).second ? DiscoveryCode_Success : DiscoveryCode_AlreadyRegistered;
    } catch (...) {
        return DiscoveryCode_OutOfMemory;
    }
}

DiscoveryCode CDiscoveryServerProxyCom::UnregisterClient(IDiscoveryClient* client)
{
    XV_LOG_FUNCTION();
    if (!client)
        return DiscoveryCode_InvalidArg;
    const std::scoped_lock lock(m_clientsLock);
    return m_clients.erase(client) != 0 ? DiscoveryCode_Success : DiscoveryCode_NotRegistered;
}

DiscoveryCode CDiscoveryServerProxyCom::SearchById(const wchar_t* id, DWORD)
{
    XV_LOG_FUNCTION();
    if (!id) {
        XV_LOG_ERROR(L"DiscoveryLibProxyCom - SearchById - No ID was passed in. Aborting search.");
        return DiscoveryCode_Aborted;
    }
    return Search(L"SearchById", &IDiscoveryObj::SearchById, id);
}

DiscoveryCode CDiscoveryServerProxyCom::SearchByAddress(const wchar_t* address, DWORD)
{
    XV_LOG_FUNCTION();
    if (!address) {
        XV_LOG_ERROR(L"DiscoveryLibProxyCom - SearchByAddress - No Address was passed in. Aborting search.");
        return DiscoveryCode_Aborted;
    }
    return Search(L"SearchByAddress", &IDiscoveryObj::SearchByAddress, address);
}

DiscoveryCode CDiscoveryServerProxyCom::SearchByType(const wchar_t* type, DWORD)
{
    XV_LOG_FUNCTION();
    return Search(L"SearchByType", &IDiscoveryObj::SearchByType, type);
}

DiscoveryCode CDiscoveryServerProxyCom::Search(const wchar_t* name, SearchMethod method, const wchar_t* text) const
{
    ComPtr<IDiscoveryObj> object;
    HRESULT hr = GetObject(object);
    if (FAILED(hr)) {
        XV_LOG_ERROR(L"DiscoveryLibProxyCom - %s failed to get the discovery interface, HR = 0x%08X", name, hr);
        return DiscoveryCode_NotInitialized;
    }

    const XVWinApi::UniqueBstr argument(::SysAllocString(text));
    hr = text && !argument ? E_OUTOFMEMORY : (object.get()->*method)(argument.get());
    if (FAILED(hr)) {
        XV_LOG_ERROR(L"DiscoveryLibProxyCom - %s exception, Error = 0x%08X", name, hr);
        return DiscoveryCode_NotInitialized;
    }
    return DiscoveryCode_Success;
}

// The next client is looked up afresh each time, because a client may unregister from within its event.
template <typename Event>
void CDiscoveryServerProxyCom::Raise(const wchar_t* name, Event event)
{
    const std::scoped_lock lock(m_clientsLock);
    for (auto next = m_clients.begin(); next != m_clients.end();) {
        IDiscoveryClient* const client = *next;
        try {
            event(*client);
        } catch (...) {
            XV_LOG_WARNING(L"IDiscoveryClient->%s threw an exception", name);
        }
        next = m_clients.upper_bound(client);
    }
}

void CDiscoveryServerProxyCom::Proxy_Add(const DISCOVERED_DEVICE_INFO& info)
{
    XV_LOG_FUNCTION();
    CDiscoveredDeviceProxyCom device(info);
    Raise(L"Add", [&](IDiscoveryClient& client) { client.Add(&device, 0); });
}

void CDiscoveryServerProxyCom::Proxy_Remove(const DISCOVERED_DEVICE_INFO& info)
{
    XV_LOG_FUNCTION();
    CDiscoveredDeviceProxyCom device(info);
    Raise(L"Remove", [&](IDiscoveryClient& client) { client.Remove(&device, 0); });
}

void CDiscoveryServerProxyCom::Proxy_SearchComplete()
{
    XV_LOG_FUNCTION();
    Raise(L"SearchComplete", [](IDiscoveryClient& client) { client.SearchComplete(0); });
}

void CDiscoveryServerProxyCom::Proxy_SearchFailed(DiscoveryCode code)
{
    XV_LOG_FUNCTION();
    Raise(L"SearchFailed", [code](IDiscoveryClient& client) { client.SearchFailed(code, 0); });
}

VARIANT_BOOL CDiscoveryServerProxyCom::Proxy_SearchProgress(BYTE percent)
{
    XV_LOG_FUNCTION();
    bool goOn = true;
    Raise(L"SearchProgress", [&](IDiscoveryClient& client) { goOn = goOn && client.SearchProgress(percent, 0); });
    return goOn ? VARIANT_TRUE : VARIANT_FALSE;
}

} // namespace XVDiscoveryProxyCom
