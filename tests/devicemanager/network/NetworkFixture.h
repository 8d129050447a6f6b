#pragma once

#include "devicemanager/network/NetworkDevice.h"
#include "rig/computer/NetworkDrivers.h"
#include "rig/computer/NetworkPrinter.h"
#include "rig/computer/PortMonitors.h"
#include "rig/discovery/DiscoveryServer.h"
#include "rig/discovery/FunctionDiscovery.h"
#include "tests/devicemanager/ComputerFixture.h"
#include "winapi/IPHelperApi.h"

#include <map>

namespace TestSupport {

// The class of the fixture's discovery server.
inline constexpr CLSID kDiscoveryClass = {0x5172d15c, 0x0001, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}};

// Windows in a chosen version, on which time can be made to pass in a wait as it does in a sleep.
class CFakeWindows : public CFakeClock {
public:
    enum class Version : DWORD { Vista, Seven, Eight };

    BOOL VerifyVersionInfo(LPOSVERSIONINFOEXW, DWORD, DWORDLONG) override { return FALSE; }
    BOOL GetVersionEx(LPOSVERSIONINFOW info) override;
    void Sleep(DWORD milliseconds) override;
    DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all, DWORD timeout) override;
    BOOL WriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) override;

    // With these, a write to a file on the disk, such as a settings file, is a call of the computer, which can fail.
    Rig::CSystemCalls* calls = nullptr;
    Version version = Version::Seven;
    std::function<void()> onSleep;
    std::function<DWORD(DWORD timeout)> onWait; // Answers in place of the real wait.
};

// In place of the host's adapters, one whose subnet is 127.0.0.0/8.
class CLoopbackAdapter : public XVWinApi::CIPHelperApi {
public:
    ULONG GetAdaptersAddresses(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES adapters, PULONG) override;

private:
    sockaddr_in m_network{};
    IP_ADAPTER_PREFIX m_prefix{};
    CScopedApi<XVWinApi::IIPHelperApi> m_scope{XVWinApi::g_pIPHelperApi, *this};
};

// The computer with the product's network drivers, on a network with no device. No test may keep a COM object.
class CNetworkFixture : public CComputerFixture {
protected:
    using Device = XVDeviceManager::CNetworkDevice;
    using Names = std::vector<std::wstring>;

    // Friendly name, driver name and address, by function type.
    using Functions = std::map<XVDeviceManager::FunctionType, Names>;

    explicit CNetworkFixture(DWORD apartmentModel = COINIT_MULTITHREADED);
    ~CNetworkFixture() override;

    // These throw when the manager fails. The device is closed with the fixture.
    Device& Open(const std::wstring& id);
    Device& Discover(const Rig::LanDevice& device); // Puts the device on the network, and finds it there.

    HRESULT TryOpen(const std::wstring& id);

    // The nodes, queues, ports and settings files on the computer.
    Names Inventory();

    std::wstring SettingsFile(const std::wstring& id) const;
    std::wstring Setting(const std::wstring& id, const wchar_t* section, const wchar_t* key) const;

    static Functions FunctionsOf(IDevice& device);
    static Names SerialNumbersOf(const XVDeviceManager::IDevices& devices);
    static Rig::LanDevice OnNetwork(const Rig::CNetworkPrinter& printer, const std::wstring& address);

    const XVWinApi::CComApartment apartment;
    CFakeWindows windows;
    CLoopbackAdapter adapter;
    Rig::CDiscoveryServer network;
    Rig::CFunctionDiscovery wsd{computer};

private:
    Device& Keep(HRESULT result, IDevice* device);
};

} // namespace TestSupport
