// The order of the device manager's interfaces, which the driver, the installer and the tools call by slot across
// libraries built apart. Each slot is called by its number against an object that records which operation ran.

#include "devicemanager/IDeviceManager.h"
#include "devicemanager/discovery/DiscoveryLib.h"
#include "devicemanager/discovery/IDeviceDiscoveryCallback.h"
#include "tests/support/SlotCalls.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace TestSupport;
using namespace XVDeviceManager;
using XVUtils::ci_wstring;
using XVUtils::IProgress;

namespace {

// The virtual destructor takes two entries of the table: the one that destroys and the one that also frees.
constexpr std::size_t kDestructorEntries = 2;

// A const operation that records itself, for the accessors.
#define XV_RECORD_CONST(Result, Name, ...)  \
    Result Name(__VA_ARGS__) const override \
    {                                       \
        Ran(#Name);                         \
        return {};                          \
    }
#define XV_RECORD_TEXT(Name)                \
    const ci_wstring& Name() const override \
    {                                       \
        Ran(#Name);                         \
        return m_text;                      \
    }

// IDevice's operations, for both device records below.
#define XV_RECORD_DEVICE                                                    \
    XV_RECORD_CONST(bool, IsInstalled)                                      \
    XV_RECORD_CONST(bool, IsOnline)                                         \
    XV_RECORD_CONST(bool, HasFunction, FunctionType)                        \
    XV_RECORD_CONST(bool, HasAnyFunction, const std::vector<FunctionType>&) \
    XV_RECORD_CONST(bool, HasBadDevNode)                                    \
    XV_RECORD_CONST(bool, HasDevNodeWithoutDriver)                          \
    XV_RECORD_TEXT(GetModelName)                                            \
    XV_RECORD_TEXT(GetSerialNumber)                                         \
    XV_RECORD_TEXT(GetContainerID)                                          \
    XV_RECORD_CONST(ConnectionType, GetConnectionType)                      \
    XV_RECORD(HRESULT, QueryBluetoothDevice, IBluetoothDevice**)            \
    XV_RECORD(HRESULT, QueryNetworkDevice, INetworkDevice**)                \
    XV_RECORD(HRESULT, QueryUSBDevice, IUSBDevice**)                        \
    XV_RECORD(HRESULT, GetFunction, FunctionType, IDeviceFunction**)        \
    XV_RECORD(HRESULT, Refresh, IProgress*)                                 \
    XV_RECORD(HRESULT, Install, IProgress*)                                 \
    XV_RECORD(HRESULT, Uninstall, IProgress*, bool)                         \
    XV_RECORD_CONST(bool, GetSecureConnection)                              \
    void SetSecureConnection(bool) override                                 \
    {                                                                       \
        Ran("SetSecureConnection");                                         \
    }                                                                       \
    XV_RECORD_CONST(bool, IsWSDDevice)

class CRecordedNetworkDevice final : public INetworkDevice, public COperationRecorder {
public:
    XV_RECORD_DEVICE
    XV_RECORD_TEXT(GetIPAddress)
    XV_RECORD_TEXT(GetHostName)
    XV_RECORD_TEXT(GetGUID)
    XV_RECORD_TEXT(GetMAC)
    XV_RECORD_CONST(NetworkType, GetNetworkType)
    XV_RECORD(HRESULT, SetIPAddress, const wchar_t*)
    XV_RECORD(HRESULT, SetHostName, const wchar_t*)
    void SetMulticastEnabled(bool) override { Ran("SetMulticastEnabled"); }
    XV_RECORD_CONST(bool, GetMulticastEnabled)
    void SetDefaultToSearchByIP(bool) override { Ran("SetDefaultToSearchByIP"); }
    XV_RECORD_CONST(bool, GetDefaultToSearchByIP)
    void SetDeviceOption(bool) override { Ran("SetDeviceOption"); }
    XV_RECORD_CONST(bool, GetDeviceOption)

private:
    ci_wstring m_text;
};

class CRecordedFunction final : public IDeviceFunction, public COperationRecorder {
public:
    XV_RECORD_CONST(FunctionType, GetFunctionType)
    XV_RECORD_TEXT(GetFriendlyName)
    XV_RECORD_TEXT(GetDriverName)
    XV_RECORD_TEXT(GetAddress)
    void Init(const wchar_t*, const wchar_t*, const wchar_t*) override { Ran("Init"); }
    void Clear() override { Ran("Clear"); }

private:
    ci_wstring m_text;
};

class CRecordedDevices final : public IDevices, public COperationRecorder {
public:
    XV_RECORD_CONST(unsigned, GetCount)
    XV_RECORD_CONST(IDevice*, GetDevice, unsigned)
    XV_RECORD(HRESULT, GetInstalledDevices, IProgress*)
    void Clear() override { Ran("Clear"); }
    XV_RECORD(HRESULT, RemoveDevice, unsigned, std::unique_ptr<IDevice>*)
};

class CRecordedDeviceManager final : public IDeviceManager, public COperationRecorder {
public:
    XV_RECORD_CONST(std::uint64_t, GetVersion)
    XV_RECORD(HRESULT, GetInstalledDevices, DWORD, IDevices**, IProgress*)
    XV_RECORD(HRESULT, DestroyDevices, IDevices*)
    XV_RECORD(HRESULT, DestroyDevices_Unfiltered, IDevices*)
    HRESULT OpenDevice(const wchar_t*, FunctionType, IDevice**, IProgress*) override
    {
        Ran("OpenDevice by friendly name");
        return S_OK;
    }
    HRESULT OpenDevice(const wchar_t*, ConnectionType, IDevice**, IProgress*, bool) override
    {
        Ran("OpenDevice by id");
        return S_OK;
    }
    XV_RECORD(HRESULT, CloseDevice, IDevice*)
    XV_RECORD(HRESULT, FindNetworkDevice, const wchar_t*, IDevice**, IDeviceDiscoveryCallback*)
    HRESULT FindNetworkDevices(IDevices**, IDevices**, IDeviceDiscoveryCallback*) override
    {
        Ran("FindNetworkDevices with the unfiltered ones");
        return S_OK;
    }
    HRESULT FindNetworkDevices(IDevices**, IDeviceDiscoveryCallback*) override
    {
        Ran("FindNetworkDevices");
        return S_OK;
    }
    XV_RECORD(HRESULT, GetModelNameFromFriendlyName, const wchar_t*, FunctionType, ci_wstring&)
    void RefreshDevNodeCache(IProgress*) override { Ran("RefreshDevNodeCache"); }
    XV_RECORD(HRESULT, GetFriendlyNameFromSerialNumber, const ci_wstring&, ConnectionType, FunctionType, ci_wstring&)
};

class CRecordedDiscoveryCallback final : public IDeviceDiscoveryCallback, public COperationRecorder {
public:
    void OnAddDevice(IDevice*) override { Ran("OnAddDevice"); }
    void OnRemoveDevice(IDevice*) override { Ran("OnRemoveDevice"); }
    void OnSearchComplete() override { Ran("OnSearchComplete"); }
    void OnSearchFailed(HRESULT) override { Ran("OnSearchFailed"); }
    bool OnSearchProgress(double, const wchar_t*, ...) override
    {
        Ran("OnSearchProgress");
        return true;
    }
};

class CRecordedDiscoveryServer final : public XVDiscovery::IDiscoveryServer, public COperationRecorder {
public:
    XV_RECORD(XVDiscovery::DiscoveryCode, RegisterClient, XVDiscovery::IDiscoveryClient*)
    XV_RECORD(XVDiscovery::DiscoveryCode, UnregisterClient, XVDiscovery::IDiscoveryClient*)
    XV_RECORD(XVDiscovery::DiscoveryCode, SearchById, const wchar_t*, DWORD)
    XV_RECORD(XVDiscovery::DiscoveryCode, SearchByAddress, const wchar_t*, DWORD)
    XV_RECORD(XVDiscovery::DiscoveryCode, SearchByType, const wchar_t*, DWORD)
};

class CRecordedDiscoveryClient final : public XVDiscovery::IDiscoveryClient, public COperationRecorder {
public:
    void Add(XVDiscovery::IDiscoveredDevice*, DWORD) override { Ran("Add"); }
    void Remove(XVDiscovery::IDiscoveredDevice*, DWORD) override { Ran("Remove"); }
    void SearchComplete(DWORD) override { Ran("SearchComplete"); }
    void SearchFailed(XVDiscovery::DiscoveryCode, DWORD) override { Ran("SearchFailed"); }
    XV_RECORD(bool, SearchProgress, BYTE, DWORD)
};

class CRecordedDiscoveredDevice final : public XVDiscovery::IDiscoveredDevice, public COperationRecorder {
public:
    XV_RECORD_CONST(const wchar_t*, GetGUID)
    XV_RECORD_CONST(const wchar_t*, GetMAC)
    XV_RECORD_CONST(const wchar_t*, GetHostName)
    XV_RECORD_CONST(const wchar_t*, GetIPAddress)
    XV_RECORD_CONST(const wchar_t*, GetManufacturer)
    XV_RECORD_CONST(const wchar_t*, GetModelName)
    XV_RECORD_CONST(const wchar_t*, GetSerialNumber)
    XV_RECORD_CONST(DWORD, GetServices)
    XV_RECORD_CONST(DWORD, GetNetworkType)
};

template <typename Interface, typename Method>
SlotOperation<Interface> Op(const char* name, Method method)
{
    return Operation<Interface>(name, method);
}

} // namespace

// The destructor is last.
TEST(SlotOrder, OfIDeviceManager)
{
    using I = IDeviceManager;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedDeviceManager manager;
    ExpectSlotOrder<I>(
        manager, manager, 0,
        {
            Op<I>("GetVersion", &I::GetVersion),
            Op<I>("GetInstalledDevices", &I::GetInstalledDevices),
            Op<I>("DestroyDevices", &I::DestroyDevices),
            Op<I>("DestroyDevices_Unfiltered", &I::DestroyDevices_Unfiltered),
            Op<I>("OpenDevice by friendly name",
                  static_cast<HRESULT (I::*)(const wchar_t*, FunctionType, IDevice**, IProgress*)>(&I::OpenDevice)),
            Op<I>("OpenDevice by id",
                  static_cast<HRESULT (I::*)(const wchar_t*, ConnectionType, IDevice**, IProgress*, bool)>(
                      &I::OpenDevice)),
            Op<I>("CloseDevice", &I::CloseDevice),
            Op<I>("FindNetworkDevice", &I::FindNetworkDevice),
            Op<I>(
                "FindNetworkDevices with the unfiltered ones",
                static_cast<HRESULT (I::*)(IDevices**, IDevices**, IDeviceDiscoveryCallback*)>(&I::FindNetworkDevices)),
            Op<I>("FindNetworkDevices",
                  static_cast<HRESULT (I::*)(IDevices**, IDeviceDiscoveryCallback*)>(&I::FindNetworkDevices)),
            Op<I>("GetModelNameFromFriendlyName", &I::GetModelNameFromFriendlyName),
            Op<I>("RefreshDevNodeCache", &I::RefreshDevNodeCache),
            Op<I>("GetFriendlyNameFromSerialNumber", &I::GetFriendlyNameFromSerialNumber),
        },
        1);
}

// A network device's record: the device's operations, then the network device's own behind them and behind the
// destructor.
TEST(SlotOrder, OfIDeviceAndINetworkDevice)
{
    CRecordedNetworkDevice device;
    {
        using I = IDevice;
        static_assert(std::has_virtual_destructor_v<I>);
        ExpectSlotOrder<I>(device, device, 0,
                           {
                               Op<I>("IsInstalled", &I::IsInstalled),
                               Op<I>("IsOnline", &I::IsOnline),
                               Op<I>("HasFunction", &I::HasFunction),
                               Op<I>("HasAnyFunction", &I::HasAnyFunction),
                               Op<I>("HasBadDevNode", &I::HasBadDevNode),
                               Op<I>("HasDevNodeWithoutDriver", &I::HasDevNodeWithoutDriver),
                               Op<I>("GetModelName", &I::GetModelName),
                               Op<I>("GetSerialNumber", &I::GetSerialNumber),
                               Op<I>("GetContainerID", &I::GetContainerID),
                               Op<I>("GetConnectionType", &I::GetConnectionType),
                               Op<I>("QueryBluetoothDevice", &I::QueryBluetoothDevice),
                               Op<I>("QueryNetworkDevice", &I::QueryNetworkDevice),
                               Op<I>("QueryUSBDevice", &I::QueryUSBDevice),
                               Op<I>("GetFunction", &I::GetFunction),
                               Op<I>("Refresh", &I::Refresh),
                               Op<I>("Install", &I::Install),
                               Op<I>("Uninstall", &I::Uninstall),
                               Op<I>("GetSecureConnection", &I::GetSecureConnection),
                               Op<I>("SetSecureConnection", &I::SetSecureConnection),
                               Op<I>("IsWSDDevice", &I::IsWSDDevice),
                           },
                           1);
    }
    using I = INetworkDevice;
    constexpr std::size_t kDeviceEntries = 20 + kDestructorEntries;
    ExpectSlotOrder<I>(device, device, kDeviceEntries,
                       {
                           Op<I>("GetIPAddress", &I::GetIPAddress),
                           Op<I>("GetHostName", &I::GetHostName),
                           Op<I>("GetGUID", &I::GetGUID),
                           Op<I>("GetMAC", &I::GetMAC),
                           Op<I>("GetNetworkType", &I::GetNetworkType),
                           Op<I>("SetIPAddress", &I::SetIPAddress),
                           Op<I>("SetHostName", &I::SetHostName),
                           Op<I>("SetMulticastEnabled", &I::SetMulticastEnabled),
                           Op<I>("GetMulticastEnabled", &I::GetMulticastEnabled),
                           Op<I>("SetDefaultToSearchByIP", &I::SetDefaultToSearchByIP),
                           Op<I>("GetDefaultToSearchByIP", &I::GetDefaultToSearchByIP),
                           Op<I>("SetDeviceOption", &I::SetDeviceOption),
                           Op<I>("GetDeviceOption", &I::GetDeviceOption),
                       },
                       21);
}

// The destructor stands between the accessors and the filling operations.
TEST(SlotOrder, OfIDeviceFunction)
{
    using I = IDeviceFunction;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedFunction function;
    ExpectSlotOrder<I>(function, function, 0,
                       {
                           Op<I>("GetFunctionType", &I::GetFunctionType),
                           Op<I>("GetFriendlyName", &I::GetFriendlyName),
                           Op<I>("GetDriverName", &I::GetDriverName),
                           Op<I>("GetAddress", &I::GetAddress),
                       },
                       1);
    ExpectSlotOrder<I>(function, function, 4 + kDestructorEntries,
                       {
                           Op<I>("Init", &I::Init),
                           Op<I>("Clear", &I::Clear),
                       },
                       6);
}

// The destructor is the third slot.
TEST(SlotOrder, OfIDevices)
{
    using I = IDevices;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedDevices devices;
    ExpectSlotOrder<I>(devices, devices, 0,
                       {
                           Op<I>("GetCount", &I::GetCount),
                           Op<I>("GetDevice", &I::GetDevice),
                       },
                       1);
    ExpectSlotOrder<I>(devices, devices, 2 + kDestructorEntries,
                       {
                           Op<I>("GetInstalledDevices", &I::GetInstalledDevices),
                           Op<I>("Clear", &I::Clear),
                           Op<I>("RemoveDevice", &I::RemoveDevice),
                       },
                       4);
}

// The device manager's caller hears of a search through this; it has no virtual destructor.
TEST(SlotOrder, OfIDeviceDiscoveryCallback)
{
    using I = IDeviceDiscoveryCallback;
    static_assert(!std::has_virtual_destructor_v<I>);
    CRecordedDiscoveryCallback callback;
    ExpectSlotOrder<I>(callback, callback, 0,
                       {
                           Op<I>("OnAddDevice", &I::OnAddDevice),
                           Op<I>("OnRemoveDevice", &I::OnRemoveDevice),
                           Op<I>("OnSearchComplete", &I::OnSearchComplete),
                           Op<I>("OnSearchFailed", &I::OnSearchFailed),
                           Op<I>("OnSearchProgress", &I::OnSearchProgress),
                       },
                       1);
}

// The interfaces between the device manager and the discovery service, which each build apart from the other.
TEST(SlotOrder, OfTheDiscoveryInterfaces)
{
    {
        // The destructor comes first.
        using I = XVDiscovery::IDiscoveryServer;
        static_assert(std::has_virtual_destructor_v<I>);
        CRecordedDiscoveryServer server;
        ExpectSlotOrder<I>(server, server, kDestructorEntries,
                           {
                               Op<I>("RegisterClient", &I::RegisterClient),
                               Op<I>("UnregisterClient", &I::UnregisterClient),
                               Op<I>("SearchById", &I::SearchById),
                               Op<I>("SearchByAddress", &I::SearchByAddress),
                               Op<I>("SearchByType", &I::SearchByType),
                           },
                           2);
    }
    {
        // The destructor is last.
        using I = XVDiscovery::IDiscoveryClient;
        static_assert(std::has_virtual_destructor_v<I>);
        CRecordedDiscoveryClient client;
        ExpectSlotOrder<I>(client, client, 0,
                           {
                               Op<I>("Add", &I::Add),
                               Op<I>("Remove", &I::Remove),
                               Op<I>("SearchComplete", &I::SearchComplete),
                               Op<I>("SearchFailed", &I::SearchFailed),
                               Op<I>("SearchProgress", &I::SearchProgress),
                           },
                           1);
    }
    // The destructor is last.
    using I = XVDiscovery::IDiscoveredDevice;
    static_assert(std::has_virtual_destructor_v<I>);
    CRecordedDiscoveredDevice device;
    ExpectSlotOrder<I>(device, device, 0,
                       {
                           Op<I>("GetGUID", &I::GetGUID),
                           Op<I>("GetMAC", &I::GetMAC),
                           Op<I>("GetHostName", &I::GetHostName),
                           Op<I>("GetIPAddress", &I::GetIPAddress),
                           Op<I>("GetManufacturer", &I::GetManufacturer),
                           Op<I>("GetModelName", &I::GetModelName),
                           Op<I>("GetSerialNumber", &I::GetSerialNumber),
                           Op<I>("GetServices", &I::GetServices),
                           Op<I>("GetNetworkType", &I::GetNetworkType),
                       },
                       1);
}
