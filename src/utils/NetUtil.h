#pragma once

#include <string>
#include <vector>

namespace XVUtils {

// Each operation starts and ends its own use of WinSock.
class CNetworkUtils {
public:
    // Whether an IPv4 or IPv6 address lies in a prefix of an adapter that is up.
    static bool IsOnSubnet(const std::wstring& address);

    // The host's last IPv4 address and all of its IPv6 addresses. The host may be null.
    static void GetIpAddrByHost(const wchar_t* host, std::wstring& ipv4Address,
                                std::vector<std::wstring>& ipv6Addresses);
};

} // namespace XVUtils
