#include "tests/devicemanager/network/NetworkFixture.h"
#include "tests/support/RegistryWrites.h"
#include "tests/support/Sandbox.h"

#include <algorithm>

namespace {

using namespace XVDeviceManager;
using Rig::LanDevice;
using TestSupport::CRecordingProgress;

constexpr wchar_t kPrintNode[] = L"ROOT\\Printer\\0000";
constexpr wchar_t kFaxNode[] = L"ROOT\\Printer\\0001";
constexpr wchar_t kScanNode[] = L"ROOT\\Scanner\\0000";

class NetworkInstall : public TestSupport::CNetworkFixture {
protected:
    Device& Install(const LanDevice& lanDevice)
    {
        Device& device = Discover(lanDevice);
        EXPECT_EQ(device.Install(nullptr), S_OK);
        return device;
    }

    // Lets `before` see each request to the class installer, and fail it with an error other than 0.
    void WatchInstaller(std::function<DWORD(DI_FUNCTION, Rig::CDeviceNode&)> before)
    {
        auto& installer = computer.setup.onInstallerRequest;
        installer = [before, drivers = installer](DI_FUNCTION request, Rig::CDeviceNode& node) {
            const DWORD error = before(request, node);
            return error != 0 ? error : drivers(request, node);
        };
    }

    Functions InstalledFunctions() const
    {
        return {{FunctionType_Print, {L"QZ KW5172 series (Network)", Rig::kNetworkPrintDriver, lan.ipAddress}},
                {FunctionType_Fax, {L"Fax - QZ KW5172 series (Network)", Rig::kNetworkFaxDriver, lan.ipAddress}},
                {FunctionType_Scan, {L"QZ KW5172 series (NET)", Rig::kNetworkScanDriver, lan.ipAddress}},
                {FunctionType_REST, {Rig::kModelName, Rig::kModelName, lan.ipAddress + L":8080"}}};
    }

    const LanDevice lan = LanDevice::Numbered(1);
};

TEST_F(NetworkInstall, GivesEachServiceItsNodeAndPort)
{
    Device& device = Install(lan);

    EXPECT_EQ(Inventory(),
              (Names{kPrintNode, kFaxNode, kScanNode, L"file QZLAN001.ini", L"port QZLAN001", L"port QZLAN001_FAX",
                     L"queue Fax - QZ KW5172 series (Network)", L"queue QZ KW5172 series (Network)"}));
    EXPECT_EQ(FunctionsOf(device), InstalledFunctions());
    EXPECT_EQ(FunctionsOf(Open(lan.serialNumber)), InstalledFunctions());
    EXPECT_EQ(device.Install(nullptr), E_DM_ALREADYINSTALLED);

    const Rig::CRegistryKey data = computer.tree.Find(kScanNode)->DriverKey().SubKey(L"DeviceData");
    EXPECT_EQ(data.Text(L"NetworkDeviceID"),
              L"\\hostname:127.0.1.1\\ipaddr:127.0.1.1\\guid:" + lan.guid + L"\\macaddr:" + lan.mac + L"\\port:1");
    EXPECT_EQ((Names{data.Text(L"PortID"), data.Text(L"MAC"), data.Text(L"GUID"), data.Text(L"PortNumber")}),
              (Names{lan.ipAddress, lan.mac, lan.guid, L"1"}));

    constexpr GUID kContainer = {1, 0x5172, 0x4e01, {0x9d, 0xef, 0, 0, 0, 0, 0xbe, 0xef}};
    for (Rig::Printer& queue : computer.spooler.printers)
        EXPECT_EQ(queue.data[L"PnPData\\DeviceContainerID"], Rig::Value(REG_BINARY, &kContainer, sizeof(kContainer)));
}

TEST_F(NetworkInstall, CutsTheNetworkDeviceIdAfter260Characters)
{
    const std::wstring others = L"\\hostname:" + lan.ipAddress + L"\\ipaddr:" + lan.ipAddress + L"\\guid:" +
                                L"\\macaddr:" + lan.mac + L"\\port:1";
    for (const size_t length : {260, 261}) {
        LanDevice device = lan;
        device.guid = std::wstring(length - others.size(), L'9');
        Device& installed = Install(device);
        const std::wstring id =
            computer.tree.Find(kScanNode)->DriverKey().SubKey(L"DeviceData").Text(L"NetworkDeviceID");
        const std::wstring whole = L"\\hostname:" + lan.ipAddress + L"\\ipaddr:" + lan.ipAddress + L"\\guid:" +
                                   device.guid + L"\\macaddr:" + lan.mac + L"\\port:1";
        EXPECT_EQ(id, whole.substr(0, 260)) << length;
        EXPECT_EQ(installed.Uninstall(nullptr, false), S_OK);
    }
}

TEST_F(NetworkInstall, WritesTheSettingsFileThatOtherProgramsRead)
{
    LanDevice withPort = lan;
    withPort.ipAddress += L":8443";
    Install(withPort);

    std::string file = TestSupport::ReadBytes(SettingsFile(lan.serialNumber));
    std::erase(file, '\r');
    EXPECT_EQ(file, R"([DeviceInfo]
SerialNumber=QZLAN001
ModelName=QZ KW5172 series
GUID=urn:uuid:00000001-5172-4e01-9def-00000000beef
MAC=0200AA000001
HostName=lan1.invalid
IPAddress=127.0.1.1:8443
NetworkType=Ethernet
OffSubNet=false
MulticastEnabled=true
DefaultToSearchByIP=true
WSDInstall=false
[PrinterInfo]
DeviceInstanceId=ROOT\Printer\0000
[ScannerInfo]
DeviceInstanceId=ROOT\Scanner\0000
[FaxInfo]
DeviceInstanceId=ROOT\Printer\0001
[ConfigInfo]
PortNumber=8443
)");
}

// Windows asks for a text's terminating null within its size; Wine would add a missing one.
TEST_F(NetworkInstall, GivesTheRegistryEachTextWithItsTerminatingNull)
{
    const TestSupport::CRegistryWrites values;
    const TestSupport::CPropertyWrites properties;
    Install(lan);

    std::vector<std::wstring> names;
    for (const auto* written : {&values.values, &properties.values}) {
        for (const TestSupport::WrittenValue& value : *written) {
            EXPECT_EQ(TestSupport::TerminationFault(value), "") << value.name;
            names.push_back(value.name);
        }
    }
    std::ranges::sort(names);
    EXPECT_EQ(names, (std::vector<std::wstring>{std::to_wstring(CM_DRP_HARDWAREID), std::to_wstring(CM_DRP_HARDWAREID),
                                                std::to_wstring(CM_DRP_HARDWAREID), L"GUID", L"MAC", L"NetworkDeviceID",
                                                L"PortID", L"PortName", L"PortName", L"PortNumber"}));
}

TEST_F(NetworkInstall, AsksTheClassInstallerInOrder)
{
    std::vector<DI_FUNCTION> requests;
    WatchInstaller([&](DI_FUNCTION request, Rig::CDeviceNode&) {
        requests.push_back(request);
        return 0;
    });
    LanDevice scanner = lan;
    scanner.services = LanDevice::kScan;
    Install(scanner);

    EXPECT_EQ(requests, (std::vector<DI_FUNCTION>{DIF_REGISTERDEVICE, DIF_SELECTBESTCOMPATDRV, DIF_ALLOW_INSTALL,
                                                  DIF_INSTALLDEVICEFILES, DIF_REGISTER_COINSTALLERS,
                                                  DIF_INSTALLINTERFACES, DIF_INSTALLDEVICE}));
}

TEST_F(NetworkInstall, RemovingEachServiceLeavesNothing)
{
    constexpr DWORD kUnknownService = 0x100;
    for (const DWORD services :
         {LanDevice::kPrint, LanDevice::kScan, LanDevice::kFax, LanDevice::kRest, lan.services, kUnknownService}) {
        SCOPED_TRACE(services);
        LanDevice offering = lan;
        offering.services = services;
        Install(offering);
        for (Rig::Printer& queue : computer.spooler.printers)
            queue.jobs = 2;

        Device& device = Open(lan.serialNumber);
        EXPECT_EQ(device.Uninstall(nullptr, false), S_OK);

        EXPECT_EQ(Inventory(), Names{});
        EXPECT_TRUE(computer.spooler.drivers.empty());
        EXPECT_EQ(device.GetContainerID(), L"");
        EXPECT_EQ(device.Uninstall(nullptr, false), E_DM_DEVICENOTAVAILABLE);
    }
}

TEST_F(NetworkInstall, ASecondDeviceOfTheSameModelKeepsItsOwn)
{
    Install(lan);
    const Names before = Inventory();

    EXPECT_EQ(Install(LanDevice::Numbered(2)).Uninstall(nullptr, false), S_OK);

    EXPECT_EQ(Inventory(), before);
    EXPECT_EQ(computer.spooler.drivers.size(), 2U);
    EXPECT_EQ(FunctionsOf(Open(lan.serialNumber)), InstalledFunctions());
}

TEST_F(NetworkInstall, ANodeIdThatHasPassedToAnotherDeviceIsNotRemoved)
{
    Install(lan);
    computer.tree.Remove(*computer.tree.Find(kPrintNode));
    computer.spooler.printers.pop_front();
    const LanDevice heir = LanDevice::Numbered(2);
    Install(heir);
    ASSERT_EQ(Setting(heir.serialNumber, L"PrinterInfo", L"DeviceInstanceId"), kPrintNode);

    EXPECT_EQ(Open(lan.serialNumber).Uninstall(nullptr, false), S_OK);

    EXPECT_FALSE(Open(heir.serialNumber).HasBadDevNode());
    EXPECT_EQ(Rig::FindByName(computer.spooler.ports, lan.serialNumber), nullptr);
}

TEST_F(NetworkInstall, ARepairAddsOnlyWhatIsMissingAndAFailedOneRemovesAll)
{
    Install(lan);
    const Names whole = Inventory();
    computer.tree.Remove(*computer.tree.Find(kScanNode));
    Device& device = Open(lan.serialNumber);
    ASSERT_TRUE(device.HasBadDevNode());

    EXPECT_EQ(device.Install(nullptr), S_OK);
    EXPECT_EQ(Inventory(), whole);
    EXPECT_FALSE(device.HasBadDevNode());

    computer.tree.Remove(*computer.tree.Find(kScanNode));
    computer.calls.Fail("SetupDiBuildDriverInfoList", ERROR_GEN_FAILURE);
    EXPECT_EQ(Open(lan.serialNumber).Install(nullptr), E_DM_FAIL);
    EXPECT_EQ(Inventory(), Names{});
}

TEST_F(NetworkInstall, ARestartIsReportedAtTheEnd)
{
    WatchInstaller([](DI_FUNCTION, Rig::CDeviceNode& node) {
        node.needsRestart = node.InstanceId() == kPrintNode;
        return 0;
    });
    Device& device = Discover(lan);
    EXPECT_EQ(device.Install(nullptr), E_DM_REBOOTREQUIRED);
    EXPECT_EQ(FunctionsOf(device), InstalledFunctions());
    EXPECT_EQ(device.Uninstall(nullptr, false), E_DM_REBOOTREQUIRED);
    EXPECT_EQ(Inventory(), Names{});
}

TEST_F(NetworkInstall, ARemovalThatFailsPutsTheDeviceBack)
{
    Device& device = Install(lan);
    const Names whole = Inventory();
    computer.tree.Find(kPrintNode)->removalError = ERROR_ACCESS_DENIED;

    EXPECT_EQ(device.Uninstall(nullptr, false), E_DM_ACCESSDENIED);
    EXPECT_EQ(Inventory(), whole);
    EXPECT_EQ(FunctionsOf(device), InstalledFunctions());

    computer.tree.Find(kPrintNode)->removalError = 0;
    EXPECT_EQ(device.Uninstall(nullptr, false), S_OK);
    EXPECT_EQ(Inventory(), Names{});
}

TEST_F(NetworkInstall, AForcedRemovalPassesOverWhatWillNotGo)
{
    Device& device = Install(lan);
    computer.tree.Find(kScanNode)->removalError = ERROR_ACCESS_DENIED;

    EXPECT_EQ(device.Uninstall(nullptr, true), S_OK);
    EXPECT_EQ(Inventory(), Names{kScanNode});

    EXPECT_EQ(device.Install(nullptr), S_OK);
    EXPECT_EQ(FunctionsOf(Open(lan.serialNumber)), InstalledFunctions());
}

TEST_F(NetworkInstall, AnotherMonitorsPortOfTheFaxsNameFailsTheInstallationAndStays)
{
    computer.spooler.ports.push_back({lan.serialNumber + L"_FAX", L"Local Port"});
    const Names before = Inventory();
    EXPECT_EQ(Discover(lan).Install(nullptr), E_DM_FAIL);
    EXPECT_EQ(Inventory(), before);
}

TEST_F(NetworkInstall, TextsThatWouldLeaveTheirFileOrLineInstallNothing)
{
    const std::pair<std::wstring LanDevice::*, const wchar_t*> cases[] = {
        {&LanDevice::serialNumber, L"..\\up"},   {&LanDevice::serialNumber, L"../up"},
        {&LanDevice::serialNumber, L"a:stream"}, {&LanDevice::serialNumber, L"a\tb"},
        {&LanDevice::serialNumber, L"a\x7f"},    {&LanDevice::serialNumber, L"a\x85z"},
        {&LanDevice::serialNumber, L"\x9f"},     {&LanDevice::serialNumber, L"CON"},
        {&LanDevice::serialNumber, L"nul "},     {&LanDevice::serialNumber, L"Com1.x"},
        {&LanDevice::hostName, L"a\nMAC=1"},     {&LanDevice::mac, L"a\rb"},
    };
    for (const auto& [field, text] : cases) {
        LanDevice hostile = lan;
        hostile.*field = text;
        Device& device = Discover(hostile);
        computer.calls.Reset();
        EXPECT_EQ(device.Install(nullptr), E_DM_FAIL) << testing::PrintToString(text);
        EXPECT_EQ(computer.calls.Log(), std::vector<std::string>{});
    }
}

TEST_F(NetworkInstall, ACancellationAtAnyPointLeavesNothing)
{
    for (unsigned report = 1; !HasFailure(); ++report) {
        SCOPED_TRACE(report);
        CRecordingProgress progress(report);
        const HRESULT hr = Discover(lan).Install(&progress);
        if (!progress.Cancelled()) {
            EXPECT_EQ(hr, S_OK);
            break;
        }
        EXPECT_EQ(hr, Error_Cancelled);
        EXPECT_EQ(Inventory(), Names{});
    }
}

TEST_F(NetworkInstall, ARemovalThatIsCancelledLeavesTheDeviceInstalled)
{
    Install(lan);
    const Names whole = Inventory();
    for (unsigned report = 1; !HasFailure(); ++report) {
        SCOPED_TRACE(report);
        CRecordingProgress progress(report);
        const HRESULT hr = Open(lan.serialNumber).Uninstall(&progress, false);
        if (!progress.Cancelled()) {
            EXPECT_EQ(hr, S_OK);
            break;
        }
        EXPECT_EQ(hr, Error_Cancelled);
        EXPECT_EQ(Inventory(), whole);
    }
}

} // namespace
