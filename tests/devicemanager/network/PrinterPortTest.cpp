/*
 * Opens a device by the name of a printer port and checks where its address comes from and what is
 * left when nothing answers there. A test puts a port into the fake computer, adds devices to the
 * fake network if one is to answer, calls Open or TryOpen, and then looks at the device, the
 * recorded searches and the names that were looked up. The fake name service stands in for Winsock
 * during a test and holds the address lists it gives out until they are freed. The last tests
 * create and delete ports instead.
 */
#include "tests/devicemanager/network/NetworkFixture.h"
#include "winapi/WinSockApi.h"

#include <list>

namespace {

using namespace XVDeviceManager;
using Rig::LanDevice;

constexpr wchar_t kPort[] = L"IP_PORT";

// Answers every name with its addresses, in their order, of either family.
class CFakeDns : public XVWinApi::CWinSockApi {
public:
    // Service and hints are ignored. The nodes are linked in the order of the addresses, so a test
    // decides which family comes first.
    INT getaddrinfo(PCSTR name, PCSTR, const ADDRINFOA*, PADDRINFOA* results) override
    {
        // Recorded before the failure below, so a name without an answer counts as asked too.
        asked.emplace_back(name);
        *results = nullptr;
        if (addresses.empty())
            return WSAHOST_NOT_FOUND;
        // The vector gets its full size at once and does not grow afterwards, so the pointers
        // between its elements stay valid.
        Answer& answer = m_answers.emplace_back(addresses.size());
        for (size_t index = 0; index < addresses.size(); ++index) {
            const std::string& text = addresses[index];
            auto& [node, storage] = answer[index];
            const int family = text.find(':') == std::string::npos ? AF_INET : AF_INET6;
            // Goes in as the size of the buffer and comes back as the length of the address, which
            // ai_addrlen needs.
            int size = sizeof storage;
            std::string copy = text;
            if (::WSAStringToAddressA(copy.data(), family, nullptr, reinterpret_cast<sockaddr*>(&storage), &size) != 0)
                ADD_FAILURE() << text << " is no address";
            node.ai_family = family;
            node.ai_addrlen = static_cast<size_t>(size);
            node.ai_addr = reinterpret_cast<sockaddr*>(&storage);
            node.ai_next = index + 1 < addresses.size() ? &answer[index + 1].first : nullptr;
        }
        *results = &answer.front().first;
        return 0;
    }

    void freeaddrinfo(PADDRINFOA results) override
    {
        // An answer is known by its first node, so freeing a later node or the same answer twice
        // fails the test. Calling front() is valid because an empty answer is not stored.
        const auto freed = std::ranges::find(m_answers, results, [](Answer& answer) { return &answer.front().first; });
        if (freed == m_answers.end())
            ADD_FAILURE() << "an answer that was not given is freed";
        else
            m_answers.erase(freed);
    }

    ~CFakeDns() override { EXPECT_TRUE(m_answers.empty()) << "an answer is not freed"; }

    std::vector<std::string> addresses{"127.0.1.1"};
    std::vector<std::string> asked;

private:
    using Answer = std::vector<std::pair<addrinfo, sockaddr_storage>>;
    // A list, since adding or erasing one answer must not move the others while callers hold
    // pointers into them.
    std::list<Answer> m_answers;
    // Being the last member, it is built after the list of answers and destroyed before it.
    TestSupport::CScopedApi<XVWinApi::IWinSockApi> m_scope{XVWinApi::g_pWinSockApi, *this};
};

class PrinterPort : public TestSupport::CNetworkFixture {
protected:
    // What a port yields when no device has described itself: three functions with neither queue
    // nor driver name, just the address.
    static Functions DefaultFunctions(const std::wstring& address)
    {
        const Names unnamed{L"", L"", address};
        return {{FunctionType_REST, unnamed}, {FunctionType_Fax, unnamed}, {FunctionType_Print, unnamed}};
    }

    std::wstring DiscoveryMonitor() { return Rig::AddDiscoveryMonitor(computer, Rig::kModelName); }

    const LanDevice lan = LanDevice::Numbered(1);
    CFakeDns dns;
};

TEST_F(PrinterPort, LeadsToTheDeviceAtItsAddress)
{
    // The host name is there to be ignored: with an address given it must not be looked up, which
    // the empty dns.asked confirms below.
    Rig::AddMakerTcpIpPort(computer, kPort).Set(L"IPAddress", lan.ipAddress).Set(L"HostName", L"unused.invalid");
    network.devices = {lan};

    Device& device = Open(kPort);

    EXPECT_EQ(device.GetSerialNumber(), kPort);
    EXPECT_EQ(device.GetGUID(), lan.guid.c_str());
    // One more than the three of DefaultFunctions, so the list came from the device that answered.
    EXPECT_EQ(FunctionsOf(device).size(), 4U);
    EXPECT_TRUE(device.IsOnline());
    EXPECT_FALSE(device.IsInstalled());
    // The settings of this kind of port are read without a command to its monitor.
    EXPECT_EQ(computer.calls.Count("XcvDataW"), 0U);
    EXPECT_TRUE(dns.asked.empty());

    EXPECT_EQ(device.Refresh(nullptr), S_OK);
    // Two equal entries, one search for Open and one for Refresh.
    EXPECT_EQ(network.searches, Names(2, L"SearchByAddress " + lan.ipAddress));
}

TEST_F(PrinterPort, OpensEvenWhenNobodyAnswers)
{
    Rig::AddStandardTcpIpPort(computer, kPort, L"", lan.ipAddress);

    Device& device = Open(kPort);

    // With no device to ask, the port's name serves as both model name and serial number.
    EXPECT_EQ(device.GetModelName(), kPort);
    EXPECT_EQ(device.GetSerialNumber(), kPort);
    EXPECT_EQ(FunctionsOf(device), DefaultFunctions(lan.ipAddress));
    EXPECT_TRUE(device.IsOnline());
}

TEST_F(PrinterPort, AHostNameIsResolved)
{
    Rig::AddStandardTcpIpPort(computer, kPort, L"printer.invalid", L"");
    EXPECT_EQ(Open(kPort).GetIPAddress(), L"127.0.1.1");
    dns.addresses = {"::1"};
    EXPECT_EQ(Open(kPort).GetIPAddress(), L"::1");
    // Two entries for two openings: the first result is not kept, so the changed address is seen.
    EXPECT_EQ(dns.asked, std::vector<std::string>(2, "printer.invalid"));
}

// A name with addresses of both families gives its IPv4 one, in whichever order they come; of several IPv4 addresses
// the last, and of IPv6 addresses alone the first.
TEST_F(PrinterPort, AHostNameOfSeveralAddressesGivesItsIPv4One)
{
    using Addresses = std::vector<std::string>;
    // The fourth case shows that a later IPv4 address replaces an earlier one even with an IPv6
    // address between them. The sixth shows that the first IPv6 address stays.
    const std::pair<Addresses, XVUtils::ci_wstring> cases[] = {
        {{"127.0.1.1", "fe80::1"}, L"127.0.1.1"},
        {{"fe80::1", "127.0.1.1"}, L"127.0.1.1"},
        {{"fe80::1", "fe80::2", "127.0.1.1", "fe80::3"}, L"127.0.1.1"},
        {{"127.0.1.1", "fe80::1", "127.0.1.2"}, L"127.0.1.2"},
        {{"127.0.1.2", "127.0.1.1"}, L"127.0.1.1"},
        {{"fe80::2", "fe80::1"}, L"fe80::2"},
    };
    Rig::AddStandardTcpIpPort(computer, kPort, L"printer.invalid", L"");
    for (const auto& [addresses, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(addresses));
        dns.addresses = addresses;
        EXPECT_EQ(Open(kPort).GetIPAddress(), expected);
    }
}

TEST_F(PrinterPort, TextsThatFillTheMonitorsFieldsAreReadNoFurther)
{
    // The 49 characters fill the host name field and leave no room for a terminating null. A
    // reader that looked for one would run on into the next field, and the name asked for would be
    // longer.
    Rig::AddStandardTcpIpPort(computer, L"FULL_HOST", std::wstring(49, L'h'), L"");
    Open(L"FULL_HOST");
    EXPECT_EQ(dns.asked, std::vector{std::string(49, 'h')});

    Rig::AddStandardTcpIpPort(computer, L"FULL_IP", L"", L"127.0.100.1:8080");
    EXPECT_EQ(Open(L"FULL_IP").GetIPAddress(), L"127.0.100.1:8080");
}

TEST_F(PrinterPort, TheIPv6AddressIsTheSecondChoice)
{
    const Rig::CRegistryKey key = Rig::AddMakerTcpIpPort(computer, kPort);
    // Of the listed addresses the first is taken, fe80::7.
    key.Set(L"IPV6AddressEx", Rig::Value::List({L"fe80::7", L"fe80::8"}));
    EXPECT_EQ(FunctionsOf(Open(kPort)), DefaultFunctions(L"fe80::7"));

    key.Set(L"IPAddress", lan.ipAddress);
    network.devices = {lan};
    // The device answers at its IPv6 address alone, so the search by the IPv4 address has to fail
    // before the second one is tried.
    network.devices[0].ipAddress = L"fe80::7";
    // Drops the search of the opening above, so that the list below shows just the next one.
    network.searches.clear();
    EXPECT_EQ(Open(kPort).GetGUID(), lan.guid.c_str());
    EXPECT_EQ(network.searches, (Names{L"SearchByAddress " + lan.ipAddress, L"SearchByAddress fe80::7"}));
}

TEST_F(PrinterPort, WithoutAnAddressThereIsNoDevice)
{
    // The spooler knows this port, but it has no settings. Its monitor is asked once and has no
    // address to give.
    computer.spooler.ports.push_back({kPort, DiscoveryMonitor()});
    EXPECT_EQ(TryOpen(kPort), E_DM_DEVICENOTFOUND);
    EXPECT_EQ(computer.calls.Count("XcvDataW"), 1U);
    EXPECT_EQ(TryOpen(L"NO_SUCH_PORT"), E_DM_DEVICENOTFOUND);
    EXPECT_EQ(network.searches, Names{});
}

TEST_F(PrinterPort, IsNotTriedAfterAnyFailureButAMissingDevice)
{
    const Rig::CNetworkPrinter printer(computer, product);
    // The port bears the serial number of an installed printer and could be opened in its place.
    // If the search went on to ports after a cancellation or an unsupported model, that failure
    // would be hidden behind a device with default functions.
    Rig::AddMakerTcpIpPort(computer, printer.serialNumber).Set(L"IPAddress", lan.ipAddress);

    TestSupport::CRecordingProgress progress(1);
    EXPECT_EQ(CNetworkDevice().Init(printer.serialNumber.c_str(), &progress, false), Error_Cancelled);
    printer.ChangeSetting(L"DeviceInfo", L"ModelName", L"QZ KW9000");
    EXPECT_EQ(TryOpen(printer.serialNumber), E_DM_UNSUPPORTEDMODEL);
}

TEST_F(PrinterPort, ARejectedAnswerLeavesThatDevicesSettingsAlone)
{
    const Rig::CNetworkPrinter other(computer, product);
    other.ChangeSetting(L"DeviceInfo", L"ModelName", L"QZ KW9000");
    // The device at the port's address is an installed one whose model is not supported. Its
    // answer is refused, the port falls back to the default functions, and the stored model name
    // must stay as it was.
    network.devices = {OnNetwork(other, lan.ipAddress)};
    Rig::AddStandardTcpIpPort(computer, kPort, L"", lan.ipAddress);

    EXPECT_EQ(FunctionsOf(Open(kPort)), DefaultFunctions(lan.ipAddress));
    EXPECT_EQ(other.Setting(L"DeviceInfo", L"ModelName"), L"QZ KW9000");
}

TEST_F(PrinterPort, IsCreatedAndDeletedThroughEitherMonitor)
{
    Device& device = Discover(lan);
    for (const bool wsdInstall : {false, true}) {
        EXPECT_EQ(device.CreatePrinterPort(kPort, wsdInstall), S_OK);
        ASSERT_EQ(computer.spooler.ports.size(), 1U);
        EXPECT_EQ(computer.spooler.ports.front().monitor, wsdInstall ? L"Local Port" : DiscoveryMonitor());

        // A queue that uses the port keeps it alive. The deletion still reports S_OK, and that the
        // port is left shows in the later deletion, which finds it.
        computer.spooler.printers.push_back({L"Squatter", kPort});
        EXPECT_EQ(Device::DeletePrinterPort(kPort, wsdInstall), S_OK); // Busy.
        computer.spooler.printers.clear();
        // The port belongs to one monitor, and asking the other to delete it fails without
        // touching it.
        EXPECT_EQ(Device::DeletePrinterPort(kPort, !wsdInstall), E_DM_FAIL);
        EXPECT_EQ(Device::DeletePrinterPort(kPort, wsdInstall), S_OK);
        EXPECT_TRUE(computer.spooler.ports.empty());
        EXPECT_EQ(Device::DeletePrinterPort(kPort, wsdInstall), E_DM_FAIL);
    }
}

TEST_F(PrinterPort, OneThatExistsMustBeConfiguredAnew)
{
    Device& device = Discover(lan);
    // The port is already there but has no device settings. Creating it again must succeed and
    // write them, or the port would not lead to the device.
    computer.spooler.ports = {{kPort, DiscoveryMonitor()}, {L"FOREIGN", L"Local Port"}};

    EXPECT_EQ(device.CreatePrinterPort(kPort, false), S_OK);
    const Rig::CRegistryKey key = Rig::PortKey(computer, DiscoveryMonitor(), kPort);
    EXPECT_EQ(key.Text(L"SerialNumber"), lan.serialNumber);
    EXPECT_EQ(key.Text(L"ModelName"), Rig::kModelName);

    EXPECT_EQ(device.CreatePrinterPort(L"FOREIGN", false), E_DM_FAIL); // The monitor refuses.
    computer.calls.FailOnce("XcvDataW", ERROR_GEN_FAILURE, 2);         // The command does not reach it.
    EXPECT_EQ(device.CreatePrinterPort(kPort, false), E_DM_FAIL);
}

} // namespace
