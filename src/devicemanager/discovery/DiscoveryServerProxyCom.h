#pragma once

#include "devicemanager/discovery/DiscoveryEventSink.h"
#include "devicemanager/discovery/DiscoveryLib.h"

#include <ocidl.h>

#include <memory>
#include <set>

namespace XVDiscoveryProxyCom {

// The discovery object as the library holds it. One thread may replace it while others fetch it.
class CSharedDiscoveryObj {
public:
    // The last owner of an entry revokes it.
    using Entry = std::shared_ptr<const XVWinApi::TGlobalInterface<IDiscoveryObj>>;

    void Swap(Entry& entry);
    Entry Current() const;

private:
    mutable XVWinApi::CCriticalSection m_lock;
    Entry m_entry;
};

// Sends searches to the discovery object that the library held at its construction, and passes that object's events on
// to the registered clients. It keeps the object, so a search of its own never goes to an object that a later start of
// the library made for another search. Without an object it neither searches nor hears events.
class CDiscoveryServerProxyCom final : public XVDiscovery::IDiscoveryServer {
public:
    using DiscoveryCode = XVDiscovery::DiscoveryCode;

    explicit CDiscoveryServerProxyCom(const CSharedDiscoveryObj& object);
    ~CDiscoveryServerProxyCom() override;
    CDiscoveryServerProxyCom(const CDiscoveryServerProxyCom&) = delete;
    CDiscoveryServerProxyCom& operator=(const CDiscoveryServerProxyCom&) = delete;

    DiscoveryCode RegisterClient(XVDiscovery::IDiscoveryClient* client) override;
    DiscoveryCode UnregisterClient(XVDiscovery::IDiscoveryClient* client) override;
    DiscoveryCode SearchById(const wchar_t* id, DWORD reserved) override;
    DiscoveryCode SearchByAddress(const wchar_t* address, DWORD reserved) override;
    DiscoveryCode SearchByType(const wchar_t* type, DWORD reserved) override;

    void Proxy_Add(const DISCOVERED_DEVICE_INFO& info);
    void Proxy_Remove(const DISCOVERED_DEVICE_INFO& info);
    void Proxy_SearchComplete();
    void Proxy_SearchFailed(DiscoveryCode code);
    VARIANT_BOOL Proxy_SearchProgress(BYTE percent);

private:
    using SearchMethod = decltype(&IDiscoveryObj::SearchById);

    HRESULT GetObject(XVWinApi::ComPtr<IDiscoveryObj>& object) const;
    HRESULT Connect();
    DiscoveryCode Search(const wchar_t* name, SearchMethod method, const wchar_t* text) const;
    template <typename Event>
    void Raise(const wchar_t* name, Event event);

    const CSharedDiscoveryObj::Entry m_object;
    const XVWinApi::ComPtr<CDiscoveryEventSink> m_sink;
    XVWinApi::TGlobalInterface<IConnectionPoint> m_connectionPoint;
    DWORD m_connection = 0;
    XVWinApi::CCriticalSection m_clientsLock;
    std::set<XVDiscovery::IDiscoveryClient*> m_clients;
};

} // namespace XVDiscoveryProxyCom
