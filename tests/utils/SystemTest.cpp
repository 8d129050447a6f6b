#include "tests/support/ScopedApi.h"
#include "utils/KernelObjectUtils.h"
#include "utils/NetUtil.h"
#include "utils/OSVersionUtils.h"
#include "utils/PrintUtil.h"
#include "utils/SystemTimeWrapper.h"
#include "winapi/Handles.h"
#include "winapi/IPHelperApi.h"
#include "winapi/KernelApi.h"
#include "winapi/SpoolerApi.h"
#include "winapi/WinSockApi.h"

#include <gtest/gtest.h>

using namespace XVUtils;
using namespace XVWinApi;
using TestSupport::CScopedApi;

namespace {

TEST(KernelObjects, GetAFlatGlobalNameAndEightGrants)
{
    std::wstring name;
    ASSERT_EQ(S_OK, CKernelObjectUtils::GenerateObjectName(LR"(C:\a\\b)", name));
    EXPECT_EQ(LR"(Global\C:#a##b)", name);
    EXPECT_EQ(E_INVALIDARG, CKernelObjectUtils::GenerateObjectName(L"", name));
    EXPECT_EQ(L"", name);

    SECURITY_ATTRIBUTES attributes;
    EXPECT_EQ(E_FAIL, CKernelObjectUtils::CreateSecurityAttributes(&attributes, L"nonsense"));
    ASSERT_EQ(S_OK, CKernelObjectUtils::CreateGlobalSecurityAttributes(&attributes));
    const UniqueLocal<> descriptor(attributes.lpSecurityDescriptor);
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    ACL* dacl = nullptr;
    ASSERT_TRUE(::GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted) && dacl);
    EXPECT_EQ(8, dacl->AceCount);
}

TEST(SystemTime, IsZeroForAFileTimeOutOfRange)
{
    EXPECT_EQ(1601, SystemTimeWrapper(FILETIME{0, 0}).wYear);
    EXPECT_EQ(0, SystemTimeWrapper(FILETIME{0, 0x80000000}).wYear);
}

TEST(OSVersion, BelievesTheVerificationOverTheReportedNumber)
{
    struct : CKernelApi {
        BOOL VerifyVersionInfo(LPOSVERSIONINFOEXW, DWORD, DWORDLONG) override { return isModern; }
        BOOL GetVersionEx(LPOSVERSIONINFOW version) override
        {
            *version = {.dwMajorVersion = 6, .dwMinorVersion = 1, .dwPlatformId = VER_PLATFORM_WIN32_NT};
            return TRUE;
        }
        bool isModern = false;
    } kernel;
    const CScopedApi scope(g_pKernelApi, kernel);

    EXPECT_TRUE(COSVersionUtils::IsVistaOrLater() && COSVersionUtils::IsWindows7OrLater());
    EXPECT_FALSE(COSVersionUtils::IsWindows8OrLater());
    kernel.isModern = true;
    EXPECT_TRUE(COSVersionUtils::IsWindows8OrLater());
}

// One adapter with one prefix, whose list needs more room than the first try offers.
struct COneAdapter : CIPHelperApi {
    ULONG GetAdaptersAddresses(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES list, PULONG size) override
    {
        constexpr ULONG kNeeded = 20000;
        if (std::exchange(*size, kNeeded) < kNeeded)
            return ERROR_BUFFER_OVERFLOW;
        int length = sizeof address;
        prefix.Address.lpSockaddr = reinterpret_cast<sockaddr*>(&address);
        const int family = network.find(L':') == std::wstring::npos ? AF_INET : AF_INET6;
        ::WSAStringToAddressW(network.data(), family, nullptr, prefix.Address.lpSockaddr, &length);
        *list = {};
        list->OperStatus = status;
        list->FirstPrefix = &prefix;
        return ERROR_SUCCESS;
    }

    std::wstring network;
    IF_OPER_STATUS status = IfOperStatusUp;
    IP_ADAPTER_PREFIX prefix{};
    sockaddr_storage address{};
};

TEST(Network, AnAddressIsOnTheSubnetOfAnAdapterThatIsUp)
{
    const struct {
        const wchar_t* network;
        ULONG bits;
        const wchar_t* address;
        bool expected;
    } cases[] = {{L"192.0.2.0", 25, L"192.0.2.127", true},       {L"192.0.2.0", 25, L"192.0.2.128", false},
                 {L"0.0.0.0", 0, L"192.0.2.1", false},           {L"2001:db8::", 61, L"2001:db8:0:7::1", true},
                 {L"2001:db8::", 61, L"2001:db8:0:8::1", false}, {L"192.0.2.0", 24, L"printer", false}};
    COneAdapter adapter;
    const CScopedApi scope(g_pIPHelperApi, adapter);
    for (const auto& [network, bits, address, expected] : cases) {
        adapter.network = network;
        adapter.prefix.PrefixLength = bits;
        adapter.status = IfOperStatusUp;
        EXPECT_EQ(expected, CNetworkUtils::IsOnSubnet(address)) << address;
        adapter.status = IfOperStatusDown;
        EXPECT_FALSE(CNetworkUtils::IsOnSubnet(address)) << address;
    }
}

TEST(Network, AHostResolvesByFamily)
{
    std::wstring ipv4;
    std::vector<std::wstring> ipv6;
    CNetworkUtils::GetIpAddrByHost(L"127.0.0.1", ipv4, ipv6);
    EXPECT_EQ(L"127.0.0.1", ipv4);
    EXPECT_TRUE(ipv6.empty());
    CNetworkUtils::GetIpAddrByHost(L"::1", ipv4, ipv6);
    EXPECT_EQ(L"", ipv4);
    EXPECT_EQ(std::vector<std::wstring>{L"::1"}, ipv6);
    CNetworkUtils::GetIpAddrByHost(nullptr, ipv4, ipv6);
    EXPECT_TRUE(ipv6.empty());
}

TEST(Ports, NameTheirMonitorOrTheSpoolersFailure)
{
    struct : CSpoolerApi {
        BOOL EnumPorts(LPWSTR, DWORD, LPBYTE buffer, DWORD size, LPDWORD required, LPDWORD count) override
        {
            *required = sizeof(PORT_INFO_2W);
            *count = 1;
            const DWORD error = size < *required ? ERROR_INSUFFICIENT_BUFFER : listError;
            if (error == ERROR_SUCCESS)
                *reinterpret_cast<PORT_INFO_2W*>(buffer) = {port, monitor};
            ::SetLastError(error);
            return error == ERROR_SUCCESS;
        }
        wchar_t port[8] = L"USB001";
        wchar_t monitor[12] = L"USB Monitor";
        DWORD listError = ERROR_SUCCESS;
    } spooler;
    const CScopedApi scope(g_pSpoolerApi, spooler);

    std::wstring monitor = L"kept";
    EXPECT_EQ(S_OK, CPrintUtils::GetMonitorNameFromPortName(L"LPT1:", monitor));
    EXPECT_EQ(L"kept", monitor);
    EXPECT_EQ(S_OK, CPrintUtils::GetMonitorNameFromPortName(L"usb001", monitor));
    EXPECT_EQ(L"USB Monitor", monitor);
    spooler.listError = ERROR_ACCESS_DENIED;
    EXPECT_EQ(E_ACCESSDENIED, CPrintUtils::GetMonitorNameFromPortName(L"usb001", monitor));
}

} // namespace
