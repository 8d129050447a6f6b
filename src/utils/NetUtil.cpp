#include "utils/NetUtil.h"

#include "logging/Log.h"
#include "utils/StringUtils.h"
#include "winapi/Handles.h"
#include "winapi/IPHelperApi.h"
#include "winapi/ScopeExit.h"
#include "winapi/WinSockApi.h"

#include <span>

namespace XVUtils {

XV_LOG_SOURCE_FILE(Utils);

namespace {

using XVWinApi::g_pWinSockApi;

int StartWinSock()
{
    WSADATA data;
    return g_pWinSockApi->WSAStartup(MAKEWORD(2, 2), &data);
}

void StopWinSock()
{
    g_pWinSockApi->WSACleanup();
}

void FreeAddresses(addrinfo* addresses)
{
    g_pWinSockApi->freeaddrinfo(addresses);
}

// In network order.
std::span<const BYTE> AddressBytes(const sockaddr& address)
{
    if (address.sa_family == AF_INET6)
        return reinterpret_cast<const sockaddr_in6&>(address).sin6_addr.s6_addr;
    return {reinterpret_cast<const BYTE*>(&reinterpret_cast<const sockaddr_in&>(address).sin_addr), sizeof(in_addr)};
}

bool LiesIn(const sockaddr& address, const IP_ADAPTER_PREFIX& prefix)
{
    const sockaddr* network = prefix.Address.lpSockaddr;
    const auto bytes = AddressBytes(address);
    if (!network || network->sa_family != address.sa_family || prefix.PrefixLength == 0 ||
        prefix.PrefixLength > bytes.size() * CHAR_BIT)
        return false;

    const auto networkBytes = AddressBytes(*network);
    for (ULONG bit = 0; bit < prefix.PrefixLength; ++bit) {
        if ((bytes[bit / CHAR_BIT] ^ networkBytes[bit / CHAR_BIT]) & (0x80 >> bit % CHAR_BIT))
            return false;
    }
    return true;
}

// The list of adapters with their prefixes; empty on failure.
std::vector<BYTE> ReadAdapters(ULONG family)
{
    constexpr ULONG kPrefixesOnly = GAA_FLAG_SKIP_UNICAST | GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST |
                                    GAA_FLAG_SKIP_DNS_SERVER | GAA_FLAG_INCLUDE_PREFIX | GAA_FLAG_SKIP_FRIENDLY_NAME;
    ULONG size = 15000;
    ULONG error = ERROR_BUFFER_OVERFLOW;
    std::vector<BYTE> list;
    for (int attempt = 0; attempt < 2 && error == ERROR_BUFFER_OVERFLOW; ++attempt) {
        list.resize(size);
        error = XVWinApi::g_pIPHelperApi->GetAdaptersAddresses(
            family, kPrefixesOnly, nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(list.data()), &size);
    }
    return error == ERROR_SUCCESS ? list : std::vector<BYTE>();
}

bool AnyAdapterReaches(const sockaddr& address)
{
    const std::vector<BYTE> list = ReadAdapters(address.sa_family);
    auto* adapter = list.empty() ? nullptr : reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(list.data());
    for (; adapter; adapter = adapter->Next) {
        for (auto* prefix = adapter->FirstPrefix; prefix && adapter->OperStatus == IfOperStatusUp;
             prefix = prefix->Next) {
            if (LiesIn(address, *prefix))
                return true;
        }
    }
    return false;
}

} // namespace

bool CNetworkUtils::IsOnSubnet(const std::wstring& address)
{
    XV_LOG_PREDICATE(L"IPAddress: %s", address);
    const int startError = StartWinSock();
    XV_FAIL_IF(startError != 0, false, L"Failed to start winsock with WSAStartup(2.2).  Returned %d", startError);
    const XVWinApi::ScopeExit stop(StopWinSock);

    // The storage is large enough for every family, so the conversion never needs a second try.
    sockaddr_storage storage{};
    auto* binary = reinterpret_cast<sockaddr*>(&storage);
    int size = sizeof storage;
    const int family = CStringUtils::IsIPv6Address(address) ? AF_INET6 : AF_INET;
    XV_FAIL_IF(g_pWinSockApi->WSAStringToAddress(std::wstring(address).data(), family, nullptr, binary, &size) != 0,
               false, L"Failed to convert %s to sockaddr struct. err=%d", address, g_pWinSockApi->WSAGetLastError());

    XV_RETURN_IF(!AnyAdapterReaches(*binary), false);
    XV_LOG_INFO(0, L"Found %s on subnet\n", address);
    XV_RETURN(true);
}

void CNetworkUtils::GetIpAddrByHost(const wchar_t* host, std::wstring& ipv4Address,
                                    std::vector<std::wstring>& ipv6Addresses)
{
    XV_LOG_FUNCTION();
    const std::string name = XVWinApi::Narrow(TextOrEmpty(host), CP_ACP);
    ipv4Address.clear();
    ipv6Addresses.clear();
    if (name.empty() || StartWinSock() != 0)
        return;
    const XVWinApi::ScopeExit stop(StopWinSock);

    const addrinfo hints{};
    XVWinApi::TUniqueResource<addrinfo*, FreeAddresses> results;
    if (g_pWinSockApi->getaddrinfo(name.c_str(), nullptr, &hints, results.put()) != 0)
        return;

    for (const addrinfo* result = results.get(); result; result = result->ai_next) {
        wchar_t text[INET6_ADDRSTRLEN];
        DWORD length = std::size(text);
        if (g_pWinSockApi->WSAAddressToString(result->ai_addr, static_cast<DWORD>(result->ai_addrlen), nullptr, text,
                                              &length) != 0)
            XV_LOG_ERROR(L"WSAAddressToString failed with %u\n", g_pWinSockApi->WSAGetLastError());
        else if (result->ai_family == AF_INET)
            ipv4Address = text;
        else if (result->ai_family == AF_INET6)
            ipv6Addresses.emplace_back(text);
    }
}

} // namespace XVUtils
