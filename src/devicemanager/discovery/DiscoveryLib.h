#pragma once

#include <windows.h>

namespace XVDiscovery {

// The results of this library, and the codes with which the discovery object reports a failed search.
enum DiscoveryCode : UINT {
    DiscoveryCode_Success = 0,
    DiscoveryCode_Fail = 1,
    DiscoveryCode_SearchFailed = 2,
    DiscoveryCode_Aborted = 3,
    DiscoveryCode_OutOfMemory = 4, // or any other exception
    DiscoveryCode_InvalidArg = 5,
    DiscoveryCode_AlreadyRegistered = 6,
    DiscoveryCode_NotRegistered = 7,
    DiscoveryCode_NoInterface = 8,
    DiscoveryCode_Timeout = 11,
    DiscoveryCode_NotInitialized = 12,
    DiscoveryCode_NetworkFailed = 13,
};

// The bits of IDiscoveredDevice::GetServices.
inline constexpr DWORD kServicePrint = 0x01;
inline constexpr DWORD kServiceScan = 0x02;
inline constexpr DWORD kServiceREST = 0x10;
inline constexpr DWORD kServiceFax = 0x20;

// A device that answered. The texts live as long as the record.
class IDiscoveredDevice {
public:
    virtual const wchar_t* GetGUID() const = 0;
    virtual const wchar_t* GetMAC() const = 0;
    virtual const wchar_t* GetHostName() const = 0;
    virtual const wchar_t* GetIPAddress() const = 0;
    virtual const wchar_t* GetManufacturer() const = 0;
    virtual const wchar_t* GetModelName() const = 0;
    virtual const wchar_t* GetSerialNumber() const = 0;
    virtual DWORD GetServices() const = 0;
    // 1 Ethernet, 2 wireless, anything else unknown.
    virtual DWORD GetNetworkType() const = 0;
    virtual ~IDiscoveredDevice() = default;
};

// Hears the events of a search, one at a time, on whichever thread COM delivers them. A device record lives only for
// the call. The trailing value of each operation is 0.
class IDiscoveryClient {
public:
    virtual void Add(IDiscoveredDevice* device, DWORD reserved) = 0;
    virtual void Remove(IDiscoveredDevice* device, DWORD reserved) = 0;
    virtual void SearchComplete(DWORD reserved) = 0;
    virtual void SearchFailed(DiscoveryCode code, DWORD reserved) = 0;
    // False stops the search.
    virtual bool SearchProgress(BYTE percent, DWORD reserved) = 0;
    virtual ~IDiscoveryClient() = default;
};

// May be used from any thread that is in a COM apartment. A search returns after its last event.
class IDiscoveryServer {
public:
    virtual ~IDiscoveryServer() = default;
    // The client is not owned.
    virtual DiscoveryCode RegisterClient(IDiscoveryClient* client) = 0;
    // Waits for an event that is under way; none reaches the client afterwards.
    virtual DiscoveryCode UnregisterClient(IDiscoveryClient* client) = 0;
    virtual DiscoveryCode SearchById(const wchar_t* id, DWORD reserved) = 0;
    virtual DiscoveryCode SearchByAddress(const wchar_t* address, DWORD reserved) = 0;
    // A null type asks for every device.
    virtual DiscoveryCode SearchByType(const wchar_t* type, DWORD reserved) = 0;
};

// Every start that succeeds needs one stop. Each start creates a new discovery object, which replaces the one before
// for the servers created afterwards; a server searches the object that it was created with, so searches on other
// threads keep apart. The last stop destroys the servers that are left. The calling thread must be in a COM apartment.
DiscoveryCode InitDiscoveryLib();
DiscoveryCode TermDiscoveryLib();

// The library owns the server.
DiscoveryCode CreateDiscoveryServer(IDiscoveryServer** server);
DiscoveryCode DestroyDiscoveryServer(IDiscoveryServer* server);

} // namespace XVDiscovery
