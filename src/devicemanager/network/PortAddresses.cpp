#include "devicemanager/network/PortAddresses.h"

#include "devicemanager/RegUtil.h"
#include "devicemanager/network/TcpIpPortMonitorApi.h"
#include "logging/Log.h"
#include "utils/NetUtil.h"
#include "winapi/ScopeExit.h"
#include "winapi/SpoolerApi.h"

#include <algorithm>
#include <span>

XV_LOG_SOURCE_FILE_AS(DeviceManagerLib, "NetworkDevice.cpp");

namespace XVDeviceManager {
namespace {

using XVUtils::ci_wstring;
using XVWinApi::g_pSpoolerApi;

constexpr wchar_t kPortsKey[] = LR"(SYSTEM\CurrentControlSet\Control\Print\Monitors\QZ Standard TCP/IP Port\Ports\)";

ci_wstring FieldText(std::span<const wchar_t> field)
{
    return {field.begin(), std::ranges::find(field, L'\0')};
}

void ReadPortKey(const ci_wstring& portName, ci_wstring& hostName, PortAddresses& addresses)
{
    const ci_wstring key = kPortsKey + portName;
    CRegUtil::GetValue(key.c_str(), L"HostName", hostName);
    CRegUtil::GetValue(key.c_str(), L"IPAddress", addresses.primary);

    std::vector<ci_wstring> ipv6Addresses;
    if (SUCCEEDED(CRegUtil::GetValue(key.c_str(), ipv6Addresses)) && !ipv6Addresses.empty()) {
        addresses.ipv6 = ipv6Addresses.front();
        XV_LOG_INFO(0, L"IPV6 address is %s", addresses.ipv6);
    }
}

bool IsDiscoveryPort(HANDLE port)
{
    DWORD answer = 0;
    DWORD needed = 0;
    DWORD status = 0;
    return g_pSpoolerApi->XcvData(port, L"IsQZDiscoPort", nullptr, 0, reinterpret_cast<BYTE*>(&answer), sizeof(answer),
                                  &needed, &status) &&
           answer == 1;
}

void AskPortMonitor(const ci_wstring& portName, ci_wstring& hostName, ci_wstring& address)
{
    XV_LOG_INFO(0, L"Try XcvPort on %s", portName);
    ci_wstring openName = L",XcvPort " + portName;
    HANDLE port = nullptr;
    if (!g_pSpoolerApi->OpenPrinter(openName.data(), &port, nullptr))
        return;
    const XVWinApi::ScopeExit close([port] {
        if (!g_pSpoolerApi->ClosePrinter(port))
            XV_LOG_WARNING(L"ClosePrinter to XcvPort failed.");
    });
    XV_LOG_INFO(0, L"OpenPrinter to XcvPort succeeded");

    if (IsDiscoveryPort(port)) {
        XV_LOG_INFO(0, L"%s is an QZ discovery port", portName);
        return;
    }

    CONFIG_INFO_DATA_1 request{.reserved = {}, .version = 1};
    PORT_DATA_1 config{};
    portName.copy(config.portName, std::size(config.portName) - 1);
    DWORD needed = 0;
    DWORD status = 0;
    if (!g_pSpoolerApi->XcvData(port, L"GetConfigInfo", reinterpret_cast<BYTE*>(&request), sizeof(request),
                                reinterpret_cast<BYTE*>(&config), sizeof(config), &needed, &status))
        return;
    XV_LOG_INFO(0, L"XcvData GetConfigInfo succeeded");
    address = FieldText(config.ipAddress);
    hostName = FieldText(config.hostAddress);
}

ci_wstring Resolve(const ci_wstring& hostName)
{
    std::wstring address;
    std::vector<std::wstring> ipv6Addresses;
    XVUtils::CNetworkUtils::GetIpAddrByHost(hostName.c_str(), address, ipv6Addresses);
    if (address.empty() && !ipv6Addresses.empty())
        address = ipv6Addresses.front();
    XV_LOG_INFO(0, L"DNS lookup: %s to %s", hostName, address);
    return XVUtils::ToCi(address);
}

} // namespace

PortAddresses FindPortAddresses(const ci_wstring& portName)
{
    PortAddresses addresses;
    ci_wstring hostName;
    ReadPortKey(portName, hostName, addresses);
    if (addresses.primary.empty() && hostName.empty())
        AskPortMonitor(portName, hostName, addresses.primary);
    if (addresses.primary.empty() && !hostName.empty())
        addresses.primary = Resolve(hostName);
    XV_LOG_INFO(0, L"Resolved IP address: %s", addresses.primary);
    return addresses;
}

} // namespace XVDeviceManager
