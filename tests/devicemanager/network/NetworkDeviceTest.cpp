/*
 * Tests installed network printers, whose record is a settings file: first opening, listing,
 * refreshing and changing devices through the manager, then writing the file itself through
 * CSettingsFile. A setter changes the object and, for an installed device, the file; Refresh
 * searches the simulated network and changes the object alone. The tests of writing hold one rule
 * from many sides: a write reads back as written through Windows' profile functions, or it fails
 * and leaves the old bytes. Fakes derived from CFakeWindows stand between the product and the
 * system to plant links, fail writes or hold the clock still.
 */
#include "devicemanager/network/NetworkDevices.h"
#include "devicemanager/network/SettingsFile.h"
#include "rig/computer/UsbPrinter.h"
#include "tests/devicemanager/network/NetworkFixture.h"
#include "tests/support/Sandbox.h"

#include <filesystem>
#include <map>
#include <optional>

namespace {

using namespace XVDeviceManager;
using TestSupport::CRecordingProgress;

constexpr wchar_t kAddress[] = L"127.0.0.1";
constexpr wchar_t kNewAddress[] = L"127.0.0.77";
constexpr wchar_t kFarAddress[] = L"203.0.113.9";

class NetworkDevice : public TestSupport::CNetworkFixture {
protected:
    // The functions expected when nothing but the address varies: the names come from the
    // simulated printer and the rig's constants, and the REST entry has port 8080 added to the
    // address.
    Functions FunctionsAt(const std::wstring& address) const
    {
        return {{FunctionType_Print, {printer.printerName, Rig::kNetworkPrintDriver, address}},
                {FunctionType_Fax, {printer.faxName, Rig::kNetworkFaxDriver, address}},
                {FunctionType_Scan, {printer.friendlyName, Rig::kNetworkScanDriver, address}},
                {FunctionType_REST, {Rig::kModelName, Rig::kModelName, address + L":8080"}}};
    }

    // Built anew for each test, so a changed setting does not reach the next one.
    const Rig::CNetworkPrinter printer{computer, product};
};

TEST_F(NetworkDevice, OpensFromItsSettingsFileWithoutAskingTheNetwork)
{
    Device& device = Open(printer.serialNumber);

    EXPECT_EQ(FunctionsOf(device), FunctionsAt(kAddress));
    EXPECT_EQ(device.GetConnectionType(), ConnectionType_Network);
    EXPECT_EQ(device.GetMAC(), printer.mac.c_str());
    EXPECT_EQ(device.GetHostName(), printer.hostName.c_str());
    EXPECT_EQ(device.GetContainerID(), OnNetwork(printer, kAddress).ContainerId().c_str());
    EXPECT_EQ(device.GetNetworkType(), NetworkType_Ethernet);
    EXPECT_TRUE(device.IsInstalled());
    // Being installed follows from the settings file, being online from an answer of the network.
    // No search has been made, so the device counts as offline.
    EXPECT_FALSE(device.IsOnline());
    EXPECT_FALSE(device.IsWSDDevice());
    EXPECT_FALSE(device.HasBadDevNode());
    EXPECT_EQ(network.searches, Names{});
}

TEST_F(NetworkDevice, IsFoundByItsScannersNameAndListedAfterUsbDevices)
{
    const Rig::CNetworkPrinter twin(computer, product);
    const Rig::CUsbPrinter usb(computer);
    // Neither this printer, whose model name is changed, nor the junk file may turn up in the list
    // below, and neither may end the listing.
    Rig::CNetworkPrinter(computer, product).ChangeSetting(L"DeviceInfo", L"ModelName", L"QZ KW9000");
    TestSupport::WriteBytes(SettingsFile(L"junk"), "not a settings file");

    IDevice* device = nullptr;
    ASSERT_EQ(manager->OpenDevice(twin.friendlyName.c_str(), FunctionType_Scan, &device, nullptr), S_OK);
    CloseAtEnd(device);
    EXPECT_EQ(device->GetSerialNumber(), twin.serialNumber.c_str());

    IDevices* devices = nullptr;
    ASSERT_EQ(manager->GetInstalledDevices(kAllConnectionTypes, &devices, nullptr), S_OK);
    EXPECT_EQ(SerialNumbersOf(*devices), (Names{usb.serialNumber, printer.serialNumber, twin.serialNumber}));

    std::unique_ptr<IDevice> taken;
    // Index 0 is the USB device, so 1 is the first network printer. Ownership passes to taken, and
    // the list closes up behind it.
    ASSERT_EQ(devices->RemoveDevice(1, &taken), S_OK);
    EXPECT_EQ(taken->GetSerialNumber(), printer.serialNumber.c_str());
    EXPECT_EQ(SerialNumbersOf(*devices), (Names{usb.serialNumber, twin.serialNumber}));
}

TEST_F(NetworkDevice, ListingStopsWhereverItIsCancelled)
{
    // Cancels at the first report, then at the second, and so on. A run that ends before its
    // number is reached was not cancelled; it must succeed, and it ends the loop.
    for (unsigned report = 1;; ++report) {
        CRecordingProgress progress(report);
        const HRESULT hr = CNetworkDevices().GetInstalledDevices(&progress);
        EXPECT_EQ(hr, progress.Cancelled() ? Error_Cancelled : S_OK) << report;
        if (!progress.Cancelled())
            break;
    }
}

TEST_F(NetworkDevice, AFileWithAnEmptyRequiredValueDescribesNoDevice)
{
    for (const wchar_t* key : {L"SerialNumber", L"ModelName", L"GUID", L"MAC", L"HostName", L"IPAddress", L"OffSubNet",
                               L"MulticastEnabled", L"DefaultToSearchByIP"}) {
        // Put back at the end of each round, so that one value is empty at a time and the refusal
        // can be laid to that key.
        const std::wstring value = printer.Setting(L"DeviceInfo", key);
        printer.ChangeSetting(L"DeviceInfo", key, L"");
        EXPECT_EQ(TryOpen(printer.serialNumber), E_DM_DEVICENOTFOUND) << testing::PrintToString(key);
        printer.ChangeSetting(L"DeviceInfo", key, value);
    }
}

TEST_F(NetworkDevice, TheOptionalValuesMayBeMissingOrOdd)
{
    // The type is read without regard to case. A text that is not known, as further down, gives
    // the unknown type and does not keep the device from opening.
    printer.ChangeSetting(L"DeviceInfo", L"NetworkType", L"wireless");
    // The container ID is this GUID between braces, with its letters as they stand. On Vista it is
    // empty although the GUID is there.
    printer.ChangeSetting(L"DeviceInfo", L"GUID", L"AbC");
    printer.ChangeSetting(L"ConfigInfo", L"PortNumber", L"");
    // An empty node ID means that the device lacks the function, which is no fault. An ID that
    // leads to a wrong node is reported as a bad node instead.
    printer.ChangeSetting(L"FaxInfo", L"DeviceInstanceId", L"");
    Device& device = Open(printer.serialNumber);
    EXPECT_EQ(device.GetNetworkType(), NetworkType_Wireless);
    EXPECT_EQ(XVUtils::ToWide(device.GetContainerID()), L"{AbC}");
    EXPECT_FALSE(device.HasAnyFunction({FunctionType_REST, FunctionType_Fax}));
    EXPECT_FALSE(device.HasBadDevNode());

    printer.ChangeSetting(L"DeviceInfo", L"NetworkType", L"Token ring");
    windows.version = TestSupport::CFakeWindows::Version::Vista;
    Device& onVista = Open(printer.serialNumber);
    EXPECT_EQ(onVista.GetNetworkType(), NetworkType_Unknown);
    EXPECT_EQ(onVista.GetContainerID(), L"");
}

TEST_F(NetworkDevice, TheRestAddressCarriesAPort)
{
    // A port that is there is kept, and 8080 is added where none is. A bare IPv6 address gets
    // brackets first, since its own colons would run into the port. A host name in the place of an
    // address gives an empty REST address.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"192.0.2.5:9100", L"192.0.2.5:9100"},
        {L"fe80::1", L"[fe80::1]:8080"},
        {L"[fe80::1]:81", L"[fe80::1]:81"},
        {L"printer", L""},
    };
    for (const auto& [address, expected] : cases) {
        printer.ChangeSetting(L"DeviceInfo", L"IPAddress", address);
        EXPECT_EQ(FunctionsOf(Open(printer.serialNumber))[FunctionType_REST].back(), expected);
    }
}

TEST_F(NetworkDevice, ANodeThatIsGoneOrAnothersLeavesItsFunctionWithoutNames)
{
    const Rig::CNetworkPrinter other(computer, product, {.serialNumber = L"OTHER"});
    // In turn: another printer's print node, this printer's own node of the wrong kind, another
    // printer's fax node, and a node that does not exist.
    const std::tuple<const wchar_t*, std::wstring, FunctionType> cases[] = {
        {L"PrinterInfo", other.printId, FunctionType_Print},
        {L"PrinterInfo", printer.faxId, FunctionType_Print},
        {L"FaxInfo", other.faxId, FunctionType_Fax},
        {L"ScannerInfo", L"ROOT\\Scanner\\0099", FunctionType_Scan},
    };
    for (const auto& [section, instanceId, type] : cases) {
        const std::wstring own = printer.Setting(section, L"DeviceInstanceId");
        printer.ChangeSetting(section, L"DeviceInstanceId", instanceId);
        Device& device = Open(printer.serialNumber);

        Functions expected = FunctionsAt(kAddress);
        // The names depend on the node and are lost with it; the address comes from the settings
        // file and stays.
        expected[type] = {L"", L"", kAddress};
        EXPECT_EQ(FunctionsOf(device), expected);
        EXPECT_TRUE(device.HasBadDevNode());
        printer.ChangeSetting(section, L"DeviceInstanceId", own);
    }
}

TEST_F(NetworkDevice, AnIdCannotReachAFileOutsideTheFolder)
{
    // The copy is a valid settings file one level above the folder of devices, so an ID joined to
    // the path as it stands would open a device here.
    std::filesystem::copy_file(printer.settingsFile, product.DataFolder() / L"outside.ini");
    for (const wchar_t* id : {L"..\\outside", L"../outside"})
        EXPECT_EQ(TryOpen(id), E_DM_DEVICENOTFOUND);

    // A serial number can also come from an answer on the network. The device must still be found,
    // but the file outside the folder must not make it look installed.
    Rig::LanDevice hostile = Rig::LanDevice::Numbered(1);
    hostile.serialNumber = L"..\\outside";
    Device& device = Discover(hostile);
    EXPECT_FALSE(device.IsInstalled());
    EXPECT_EQ(device.GetGUID(), hostile.guid.c_str());
}

TEST_F(NetworkDevice, RefreshFollowsTheDeviceToItsNewAddress)
{
    Device& device = Open(printer.serialNumber);
    device.SetSecureConnection(true);
    network.devices = {OnNetwork(printer, kNewAddress)};
    network.devices[0].networkType = 2;

    EXPECT_EQ(device.Refresh(nullptr), S_OK);

    EXPECT_EQ(network.searches, Names{L"SearchById " + printer.guid});
    EXPECT_EQ(device.GetIPAddress(), kNewAddress);
    EXPECT_EQ(FunctionsOf(device), FunctionsAt(kNewAddress));
    EXPECT_EQ(device.GetNetworkType(), NetworkType_Wireless);
    EXPECT_TRUE(device.IsOnline());
    EXPECT_TRUE(device.GetSecureConnection());
    // Refresh has moved the object to the new address, while the file keeps the old one until a
    // setter saves.
    EXPECT_EQ(printer.Setting(L"DeviceInfo", L"IPAddress"), kAddress);

    // Setting the address that the object already has is not skipped: the file takes it over, and
    // with it the wireless type that the search found.
    EXPECT_EQ(device.SetIPAddress(device.GetIPAddress().c_str()), S_OK);
    EXPECT_EQ(FunctionsOf(Open(printer.serialNumber)), FunctionsAt(kNewAddress));
    EXPECT_EQ(printer.Setting(L"DeviceInfo", L"NetworkType"), L"Wireless");
}

TEST_F(NetworkDevice, AnAnswerWithoutAHostNameDoesNotSpoilTheSettingsFile)
{
    Device& device = Open(printer.serialNumber);
    network.devices = {OnNetwork(printer, kNewAddress)};
    // The host name is a required value, so an empty one saved with the next setter would make the
    // device impossible to open.
    network.devices[0].hostName.clear();
    ASSERT_EQ(device.Refresh(nullptr), S_OK);

    device.SetMulticastEnabled(false);

    EXPECT_FALSE(Open(printer.serialNumber).GetMulticastEnabled());
}

TEST_F(NetworkDevice, RefreshSearchesByAddressWhereMulticastCannotReach)
{
    const std::wstring byName = L"SearchByAddress " + printer.hostName;
    const std::wstring byIp = std::wstring(L"SearchByAddress ") + kFarAddress;
    Device& device = Open(printer.serialNumber);
    // The far address lies outside the local subnet. Setting it saves OffSubNet as true, and the
    // refresh then searches by address and not by ID.
    ASSERT_EQ(device.SetIPAddress(kFarAddress), S_OK);
    EXPECT_EQ(printer.Setting(L"DeviceInfo", L"OffSubNet"), L"true");

    // The device now answers from elsewhere, so the search for the saved IP address is followed by
    // one for the host name, which leads to the new address.
    network.devices = {OnNetwork(printer, kNewAddress)};
    EXPECT_EQ(device.Refresh(nullptr), S_OK);
    EXPECT_EQ(device.GetIPAddress(), kNewAddress);
    EXPECT_EQ(std::exchange(network.searches, {}), (Names{byIp, byName}));

    // With multicast and the search by IP both switched off, the host name is what is left to ask
    // for.
    device.SetMulticastEnabled(false);
    device.SetDefaultToSearchByIP(false);
    EXPECT_EQ(device.Refresh(nullptr), S_OK);
    EXPECT_EQ(network.searches, Names{byName});
}

TEST_F(NetworkDevice, ARefreshThatFailsLeavesTheSavedRecordOffline)
{
    Device& device = Open(printer.serialNumber);
    network.devices = {OnNetwork(printer, kNewAddress)};
    ASSERT_EQ(device.Refresh(nullptr), S_OK);

    // A cancel at the first report comes before the old state is given up, so the device stays
    // online.
    CRecordingProgress atOnce(1);
    EXPECT_EQ(device.Refresh(&atOnce), Error_Cancelled);
    EXPECT_TRUE(device.IsOnline());

    // By the second report the state that the last search found has been dropped for the saved
    // one: offline, with the old address from the file.
    CRecordingProgress duringTheSearch(2);
    EXPECT_EQ(device.Refresh(&duringTheSearch), Error_Cancelled);
    EXPECT_FALSE(device.IsOnline());
    EXPECT_EQ(FunctionsOf(device), FunctionsAt(kAddress));

    network.devices.clear();
    EXPECT_EQ(device.Refresh(nullptr), E_DM_DEVICENOTFOUND);

    device.SetForceSearchByAddress(true);
    network.searches.clear();
    // The third report comes after the first search has failed; a cancel there must keep the
    // second search from starting.
    CRecordingProgress beforeTheSecondSearch(3);
    EXPECT_EQ(device.Refresh(&beforeTheSecondSearch), Error_Cancelled);
    EXPECT_EQ(network.searches.size(), 1U);
}

TEST_F(NetworkDevice, SettersReportWhatTheyCannotSave)
{
    Device& device = Open(printer.serialNumber);
    EXPECT_EQ(device.SetIPAddress(L""), E_DM_INVALIDARG);
    EXPECT_EQ(device.SetHostName(nullptr), E_DM_INVALIDARG);
    EXPECT_EQ(device.SetHostName(L"renamed.invalid"), S_OK);
    EXPECT_EQ(printer.Setting(L"DeviceInfo", L"HostName"), L"renamed.invalid");

    const std::string saved = TestSupport::ReadBytes(printer.settingsFile);
    device.SetDefaultToSearchByIP(false);
    // Written as it stands, this value would end its line and start a section with a key of its
    // own. It is refused as a whole, and the file keeps its bytes.
    EXPECT_EQ(device.SetHostName(L"x\r\n[ScannerInfo]\r\nDeviceInstanceId=ROOT\\Other\\0000"), E_DM_FAIL);
    EXPECT_EQ(TestSupport::ReadBytes(printer.settingsFile), saved);

    computer.calls.Fail("WriteFile", ERROR_DISK_FULL);
    EXPECT_EQ(device.SetHostName(L"unsaved.invalid"), E_DM_FAIL);
    // A failed save does not take the new name back from the object; the result alone tells the
    // caller that object and file now differ.
    EXPECT_EQ(device.GetHostName(), L"unsaved.invalid");
}

TEST_F(NetworkDevice, SavesNothingThroughALink)
{
    Device& device = Open(printer.serialNumber);
    const std::string saved = TestSupport::ReadBytes(printer.settingsFile);
    struct CPlantedLink : TestSupport::CFakeWindows {
        // Adds the link attribute to the true answer for one path, so the test needs no real link
        // and none of the rights that making one may take.
        DWORD GetFileAttributes(LPCWSTR path) override
        {
            return ::GetFileAttributesW(path) | (path == link ? FILE_ATTRIBUTE_REPARSE_POINT : 0);
        }
        std::wstring link;
    } disk;

    // The folder matters as much as the file, since a link in place of either would lead the write
    // elsewhere.
    for (const std::filesystem::path& link :
         {product.DataFolder() / L"NetworkDevices", std::filesystem::path(printer.settingsFile)}) {
        disk.link = link;
        EXPECT_EQ(device.SetHostName(L"elsewhere.invalid"), E_DM_FAIL) << link;
        EXPECT_EQ(TestSupport::ReadBytes(printer.settingsFile), saved);
    }
}

TEST_F(NetworkDevice, SavesNothingThroughALinkThatAppearsAfterTheFirstCheck)
{
    CSettingsFile file;
    file.SetPath(printer.settingsFile);
    const std::string saved = TestSupport::ReadBytes(printer.settingsFile);
    struct CLinkAfterTheFirstCheck : TestSupport::CFakeWindows {
        DWORD GetFileAttributes(LPCWSTR path) override
        {
            const DWORD found = ::GetFileAttributesW(path);
            // The comparison comes first, so the counter moves for the watched path alone. Check 1
            // gets the true answer, check 2 and later ones see a link, and a path that does not
            // exist stays missing.
            if (!XVUtils::EqualsIgnoringCase(path, link) || ++checks < 2 || found == INVALID_FILE_ATTRIBUTES)
                return found;
            return found | FILE_ATTRIBUTE_REPARSE_POINT;
        }
        std::wstring link;
        unsigned checks = 0;
    };

    for (const std::filesystem::path& link :
         {product.DataFolder() / L"NetworkDevices", std::filesystem::path(printer.settingsFile)}) {
        SCOPED_TRACE(link);
        CLinkAfterTheFirstCheck disk;
        disk.link = link;
        EXPECT_FALSE(file.Write(L"DeviceInfo", L"HostName", L"elsewhere.invalid"));
        // Shows that the path was looked at again. With a single check the fake would have
        // reported no link, and the refusal would have some other cause.
        EXPECT_GE(disk.checks, 2u);
        EXPECT_EQ(TestSupport::ReadBytes(printer.settingsFile), saved);
    }
}

// Another user may give a file of someone else's a second name in the folder: before the write, or between its check
// and its operation, when the file is new.
TEST_F(NetworkDevice, SavesNothingIntoAFileThatHasASecondName)
{
    CSettingsFile file;
    file.SetPath(GetSettingsPath(L"SecondName"));
    const std::wstring precious = (product.DataFolder() / L"precious.ini").wstring();
    struct CPlantedName : TestSupport::CFakeWindows {
        DWORD GetFileAttributes(LPCWSTR path) override
        {
            const DWORD answer = ::GetFileAttributesW(path);
            // The link is made after the true answer has been fetched, so the caller is told that
            // there is no file and meets one when it goes on. Clearing the flag first keeps it to
            // one link in a round.
            if (plantAfterTheCheck && std::wstring_view(path).ends_with(L"\\SecondName.ini")) {
                plantAfterTheCheck = false;
                EXPECT_TRUE(::CreateHardLinkW(settings.c_str(), precious.c_str(), nullptr));
            }
            return answer;
        }
        std::wstring settings;
        std::wstring precious;
        bool plantAfterTheCheck = false;
    } disk;
    disk.settings = file.GetPath();
    disk.precious = precious;

    for (const bool planted : {false, true}) {
        SCOPED_TRACE(planted ? "planted after the check" : "there before");
        // Written afresh for each round. A hard link gives this same file a second name, so a
        // write through the settings path would show in these bytes.
        TestSupport::WriteBytes(precious, "[DeviceInfo]\r\nHostName=precious\r\n");
        disk.plantAfterTheCheck = planted;
        if (!planted) {
            ASSERT_TRUE(::CreateHardLinkW(file.GetPath().c_str(), precious.c_str(), nullptr));
        }

        EXPECT_FALSE(file.Write(L"DeviceInfo", L"HostName", L"elsewhere.invalid"));
        // Shows that the second round did plant its link; without this check, a write that failed
        // earlier for another reason would pass too.
        EXPECT_FALSE(disk.plantAfterTheCheck);
        EXPECT_EQ(TestSupport::ReadBytes(precious), "[DeviceInfo]\r\nHostName=precious\r\n");
        // Removes just the second name, so the next round starts without a settings file, while
        // the precious file lives on under its own name.
        EXPECT_TRUE(::DeleteFileW(file.GetPath().c_str()));
    }
}

// Windows' profile write may refuse a file that someone holds open, and the file must be held while it is written, or a
// link could take its place: so it is written through the one handle that was checked, which shares neither writing
// nor deleting. Each write is read back at once, as the profile functions read it.
TEST_F(NetworkDevice, WritesItsFileThroughTheHandleThatWasChecked)
{
    CSettingsFile file;
    file.SetPath(GetSettingsPath(L"Held"));
    struct CHandles : TestSupport::CFakeWindows {
        HANDLE CreateFile(LPCWSTR path, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES attributes,
                          DWORD disposition, DWORD flags, HANDLE model) override
        {
            const HANDLE opened =
                CFakeWindows::CreateFile(path, access, sharing, attributes, disposition, flags, model);
            // Only handles of the settings file are noted, each with the sharing it was opened
            // with, so that a write can be traced back to its opening.
            if (path == settings && opened != INVALID_HANDLE_VALUE)
                sharingOf[opened] = sharing;
            return opened;
        }
        BOOL WriteFile(HANDLE handle, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) override
        {
            const auto held = sharingOf.find(handle);
            writes.push_back(held == sharingOf.end() ? std::nullopt : std::optional(held->second));
            return CFakeWindows::WriteFile(handle, data, size, written, overlapped);
        }
        std::wstring settings;
        std::map<HANDLE, DWORD> sharingOf;
        std::vector<std::optional<DWORD>> writes; // the sharing of the handle of each write; none for another file
    } disk;
    disk.settings = file.GetPath();

    // The first write creates the file; the next one makes its text longer, and the last makes it
    // shorter again.
    for (const wchar_t* value : {L"new", L"existing", L"again"}) {
        SCOPED_TRACE(testing::Message() << value);
        disk.writes.clear();
        EXPECT_TRUE(file.Write(L"DeviceInfo", L"HostName", value));
        XVUtils::ci_wstring written;
        EXPECT_TRUE(file.Read(L"DeviceInfo", L"HostName", written));
        EXPECT_EQ(written, value);
        // One write has to carry the text. Its entry must hold a value, as an empty one would mean
        // a handle that was not opened on this path.
        ASSERT_EQ(disk.writes.size(), 1u);
        ASSERT_TRUE(disk.writes.front().has_value());
        EXPECT_EQ(*disk.writes.front() & (FILE_SHARE_WRITE | FILE_SHARE_DELETE), 0u);
    }
    EXPECT_TRUE(::DeleteFileW(file.GetPath().c_str()));
}

// The bytes of a file in UTF-16 with its mark.
std::string Utf16(std::wstring_view text, bool bigEndian = false)
{
    // The mark is the character FEFF in the chosen byte order. Each character follows as two
    // bytes: 65E5 becomes e5 65 by default and 65 e5 in big-endian order.
    std::string bytes = bigEndian ? "\xfe\xff" : "\xff\xfe";
    for (const wchar_t c : text) {
        const char low = static_cast<char>(c & 0xff);
        const char high = static_cast<char>(c >> 8);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

std::wstring ProfileString(const std::wstring& path, const wchar_t* section, const wchar_t* key)
{
    // The call returns the number of characters without the closing null, so cutting the buffer to
    // that number leaves the bare value. A missing key or file gives an empty text.
    std::wstring value(512, L'\0');
    value.resize(
        ::GetPrivateProfileStringW(section, key, L"", value.data(), static_cast<DWORD>(value.size()), path.c_str()));
    return value;
}

// A file that the old profile writes made, or that someone edited, reads after a write as after the profile write, and
// keeps its encoding and every line that the write does not set.
TEST_F(NetworkDevice, WritesItsFileAsTheProfileFunctionsWould)
{
    constexpr wchar_t kAscii[] = L"new.invalid";
    constexpr wchar_t kWide[] = L"n\x65e5w\x0100.invalid"; // beyond the ANSI code page
    // The same text in UTF-8: the character 65E5 takes the three bytes e6 97 a5, and 0100 takes
    // the two bytes c4 80.
    constexpr char kWideInUtf8[] = "n\xe6\x97\xa5w\xc4\x80.invalid";
    struct Case {
        const char* description;
        std::optional<std::string> text;
        const wchar_t* value;
        std::string expected;
    };
    // The expected bytes show the rules. A line that has the key is replaced, in the key's own
    // spelling but without the blanks around it. A missing key goes behind the last line of its
    // section that is not blank, and a missing section goes to the end. A new line ends like the
    // line before it: where the heading ends with a line feed and MAC=00 with CR LF, it gets CR
    // LF. Where the key stands twice, the first line changes and the second stays.
    const Case cases[] = {
        {"absent", std::nullopt, kAscii, "[DeviceInfo]\r\nHostName=new.invalid\r\n"},
        {"empty", "", kAscii, "[DeviceInfo]\r\nHostName=new.invalid\r\n"},
        {"key in the first section",
         "[DeviceInfo]\r\nSerialNumber=SN1\r\nHostName=old\r\nIPAddress=10.0.0.1\r\n[ConfigInfo]\r\nPortNumber=80\r\n",
         kAscii,
         "[DeviceInfo]\r\nSerialNumber=SN1\r\nHostName=new.invalid\r\nIPAddress=10.0.0.1\r\n[ConfigInfo]\r\nPortNumber="
         "80\r\n"},
        {"key in a later section", "[ConfigInfo]\r\nPortNumber=80\r\n[DeviceInfo]\r\nHostName=old\r\n", kAscii,
         "[ConfigInfo]\r\nPortNumber=80\r\n[DeviceInfo]\r\nHostName=new.invalid\r\n"},
        {"key missing before another section", "[DeviceInfo]\r\nMAC=00\r\n\r\n \r\n[ConfigInfo]\r\nPortNumber=80\r\n",
         kAscii, "[DeviceInfo]\r\nMAC=00\r\nHostName=new.invalid\r\n\r\n \r\n[ConfigInfo]\r\nPortNumber=80\r\n"},
        {"key missing before blank lines at the end", "[DeviceInfo]\r\nMAC=00\r\n\r\n", kAscii,
         "[DeviceInfo]\r\nMAC=00\r\nHostName=new.invalid\r\n\r\n"},
        {"section missing", "[ConfigInfo]\r\nPortNumber=80\r\n", kAscii,
         "[ConfigInfo]\r\nPortNumber=80\r\n[DeviceInfo]\r\nHostName=new.invalid\r\n"},
        {"no line break at the end", "[ConfigInfo]\r\nPortNumber=80", kAscii,
         "[ConfigInfo]\r\nPortNumber=80\r\n[DeviceInfo]\r\nHostName=new.invalid\r\n"},
        {"spaces and another case", "[ deviceinfo ]\r\n  hostname = old \r\nMAC=00\r\n", kAscii,
         "[ deviceinfo ]\r\nhostname=new.invalid\r\nMAC=00\r\n"},
        {"line feeds alone", "[DeviceInfo]\nHostName=old\nMAC=00\n[ConfigInfo]\nPortNumber=80\n", kAscii,
         "[DeviceInfo]\nHostName=new.invalid\nMAC=00\n[ConfigInfo]\nPortNumber=80\n"},
        {"carriage returns alone", "[DeviceInfo]\rHostName=old\rMAC=00\r", kAscii,
         "[DeviceInfo]\rHostName=new.invalid\rMAC=00\r"},
        {"carriage returns alone, without the key", "[DeviceInfo]\rMAC=00\r[ConfigInfo]\rPortNumber=80\r", kAscii,
         "[DeviceInfo]\rMAC=00\rHostName=new.invalid\r[ConfigInfo]\rPortNumber=80\r"},
        {"mixed line ends, without the key", "[DeviceInfo]\nMAC=00\r\n[ConfigInfo]\rPortNumber=80", kAscii,
         "[DeviceInfo]\nMAC=00\r\nHostName=new.invalid\r\n[ConfigInfo]\rPortNumber=80"},
        {"carriage returns alone, without the section", "[ConfigInfo]\rPortNumber=80\r", kAscii,
         "[ConfigInfo]\rPortNumber=80\r[DeviceInfo]\rHostName=new.invalid\r"},
        {"carriage returns alone, no line break at the end", "[DeviceInfo]\rMAC=00", kAscii,
         "[DeviceInfo]\rMAC=00\rHostName=new.invalid\r"},
        {"a vertical tab before the key", "[DeviceInfo]\r\n\vHostName=old\r\n", kAscii,
         "[DeviceInfo]\r\nHostName=new.invalid\r\n"},
        {"a key of the same start", "[DeviceInfo]\r\nHostNameX=1\r\nXHostName=2\r\n", kAscii,
         "[DeviceInfo]\r\nHostNameX=1\r\nXHostName=2\r\nHostName=new.invalid\r\n"},
        {"the key in another section only", "[Other]\r\nHostName=other\r\n[DeviceInfo]\r\nMAC=00\r\n", kAscii,
         "[Other]\r\nHostName=other\r\n[DeviceInfo]\r\nMAC=00\r\nHostName=new.invalid\r\n"},
        {"the key's line without a value", "[DeviceInfo]\r\nHostName=\r\nMAC=00\r\n", kAscii,
         "[DeviceInfo]\r\nHostName=new.invalid\r\nMAC=00\r\n"},
        {"the key's line without an equals sign", "[DeviceInfo]\r\n HostName \r\nMAC=00\r\nHostName=old\r\n", kAscii,
         "[DeviceInfo]\r\nHostName=new.invalid\r\nMAC=00\r\nHostName=old\r\n"},
        {"ANSI beyond ASCII", "[DeviceInfo]\r\nModelName=Caf\xe9\r\nHostName=old\r\n", L"caf\xe9.invalid",
         "[DeviceInfo]\r\nModelName=Caf\xe9\r\nHostName=caf\xe9.invalid\r\n"},
        {"the UTF-8 mark", "\xef\xbb\xbf[DeviceInfo]\r\nModelName=Caf\xc3\xa9\r\nHostName=old\r\n", kWide,
         std::string("\xef\xbb\xbf[DeviceInfo]\r\nModelName=Caf\xc3\xa9\r\nHostName=") + kWideInUtf8 + "\r\n"},
        {"the UTF-8 mark alone", "\xef\xbb\xbf", kWide,
         std::string("\xef\xbb\xbf[DeviceInfo]\r\nHostName=") + kWideInUtf8 + "\r\n"},
        {"UTF-16", Utf16(L"[DeviceInfo]\r\nModelName=\x65e5\r\nHostName=old\r\n[ConfigInfo]\r\nPortNumber=80\r\n"),
         kWide,
         Utf16(std::wstring(L"[DeviceInfo]\r\nModelName=\x65e5\r\nHostName=") + kWide +
               L"\r\n[ConfigInfo]\r\nPortNumber=80\r\n")},
        {"UTF-16 in big-endian order", Utf16(L"[DeviceInfo]\r\nModelName=\x65e5\r\nHostName=old\r\n", true), kWide,
         Utf16(std::wstring(L"[DeviceInfo]\r\nModelName=\x65e5\r\nHostName=") + kWide + L"\r\n", true)},
        {"UTF-16 without the key", Utf16(L"[DeviceInfo]\r\nMAC=00\r\n"), kWide,
         Utf16(std::wstring(L"[DeviceInfo]\r\nMAC=00\r\nHostName=") + kWide + L"\r\n")},
    };
    // Gives a section's entries as the profile functions see them, divided by nulls, so that two
    // files can be compared by what they say and not by their bytes.
    const auto section = [](const std::wstring& path, const wchar_t* name) {
        std::wstring lines(4096, L'\0');
        lines.resize(::GetPrivateProfileSectionW(name, lines.data(), static_cast<DWORD>(lines.size()), path.c_str()));
        return lines;
    };
    for (const auto& [description, text, value, expected] : cases) {
        SCOPED_TRACE(description);
        // Two files start from the same bytes, one to be written by Windows and one by
        // CSettingsFile. New names for each case keep a copy that Windows may hold of an earlier
        // file out of the comparison.
        const std::wstring profile = (product.DataFolder() / TestSupport::UniqueName(L"Expected")).wstring() + L".ini";
        CSettingsFile file;
        file.SetPath(GetSettingsPath(TestSupport::UniqueName(L"Written").c_str()));
        if (text) {
            TestSupport::WriteBytes(profile, *text);
            TestSupport::WriteBytes(file.GetPath(), *text);
        }

        // Windows' write is the model for what is read back afterwards. The exact bytes are held
        // against expected instead, so the two files need not agree byte for byte.
        ASSERT_TRUE(::WritePrivateProfileStringW(L"DeviceInfo", L"HostName", value, profile.c_str()));
        ASSERT_TRUE(file.Write(L"DeviceInfo", L"HostName", value));
        EXPECT_EQ(TestSupport::ReadBytes(file.GetPath()), expected);
        EXPECT_EQ(ProfileString(file.GetPath(), L"DeviceInfo", L"HostName"), value);
        for (const wchar_t* name : {L"DeviceInfo", L"ConfigInfo", L"Other"})
            EXPECT_EQ(section(file.GetPath(), name), section(profile, name)) << testing::PrintToString(name);
        EXPECT_TRUE(::DeleteFileW(profile.c_str()));
        EXPECT_TRUE(::DeleteFileW(file.GetPath().c_str()));
    }
}

// What the profile read would not give back as it was written is not written: a character that the file's encoding
// lacks or would fit to another, or a file whose other lines would change as they are written back.
TEST_F(NetworkDevice, AWriteThatCouldNotBeReadBackLeavesTheFileAsItWas)
{
    // There are two kinds of cause: a value that the file's encoding cannot hold unchanged, and
    // old bytes that would not survive being decoded and encoded again. The last case adds a
    // single byte to a UTF-16 text, so its length no longer divides into pairs.
    const std::tuple<const char*, std::optional<std::string>, const wchar_t*> cases[] = {
        {"ANSI and a character beyond it", "[DeviceInfo]\r\nHostName=old\r\n", L"n\x65e5w"},
        {"ANSI and a character that it fits to another", "[DeviceInfo]\r\nHostName=old\r\n", L"\x0100"},
        {"ANSI and a C1 control", "[DeviceInfo]\r\nHostName=old\r\n", L"a\x85z"},
        {"a new file and a character beyond ANSI", std::nullopt, L"n\x65e5w"},
        {"UTF-8 and half a surrogate pair", "\xef\xbb\xbf[DeviceInfo]\r\nHostName=old\r\n", L"a\xd800z"},
        {"UTF-8 with bytes that are not", "\xef\xbb\xbf[DeviceInfo]\r\nMAC=\xff\r\nHostName=old\r\n", L"new"},
        {"UTF-16 with half a character at its end", Utf16(L"[DeviceInfo]\r\nHostName=old\r\n") + '\0', L"new"},
    };
    for (const auto& [description, text, value] : cases) {
        SCOPED_TRACE(description);
        CSettingsFile file;
        file.SetPath(GetSettingsPath(TestSupport::UniqueName(L"Unwritable").c_str()));
        if (text)
            TestSupport::WriteBytes(file.GetPath(), *text);

        EXPECT_FALSE(file.Write(L"DeviceInfo", L"HostName", value));
        // Where there was no file, the refused write must not leave a new one behind.
        EXPECT_EQ(file.Exists(), text.has_value());
        if (text) {
            EXPECT_EQ(TestSupport::ReadBytes(file.GetPath()), *text);
            EXPECT_TRUE(::DeleteFileW(file.GetPath().c_str()));
        }
    }
}

// Every key of the sections that a settings file may hold, as the profile read gives it, but the one that is written.
std::vector<std::wstring> KeysBeside(const std::wstring& path, const wchar_t* section, const wchar_t* key)
{
    std::vector<std::wstring> entries;
    for (const wchar_t* name : {L"", L"DeviceInfo", L"ConfigInfo", L"Other"}) {
        std::wstring lines(4096, L'\0');
        lines.resize(::GetPrivateProfileSectionW(name, lines.data(), static_cast<DWORD>(lines.size()), path.c_str()));
        for (size_t begin = 0; begin < lines.size();) {
            // The entries are divided by nulls. The search is capped at the end of the text, so a
            // last entry without a null is still taken; begin then passes the end and the loop
            // stops.
            const size_t end = std::min(lines.find(L'\0', begin), lines.size());
            const std::wstring entry = lines.substr(begin, end - begin);
            begin = end + 1;
            // An entry is left out only when both its section and its key match, so a HostName in
            // Other stays in the list. In an entry without an equals sign find gives npos, and the
            // whole entry is compared as the key.
            if (!XVUtils::EqualsIgnoringCase(name, section) ||
                !XVUtils::EqualsIgnoringCase(entry.substr(0, entry.find(L'=')), key))
                entries.push_back(std::wstring(name) + L": " + entry);
        }
    }
    return entries;
}

// Whatever the layout of a file that someone edited: a write that succeeds is read back as written, and every other key
// reads as before; one that fails leaves the file's bytes as they were. Where the profile read and whoever edited the
// file could take a line differently, the write fails.
TEST_F(NetworkDevice, AWriteIsReadBackAsWrittenOrLeavesTheFileAsItWas)
{
    constexpr wchar_t kAscii[] = L"new.invalid";
    constexpr wchar_t kWide[] = L"n\x65e5w.invalid";
    struct Layout {
        const char* description;
        std::optional<std::string> text;
        const wchar_t* value;
        bool written;
    };
    // The last field says whether the write must succeed. A section or key that stands twice is no
    // obstacle: the line to change is the one that the profile read takes, and the other must read
    // as before.
    const Layout layouts[] = {
        {"absent", std::nullopt, kAscii, true},
        {"empty", "", kAscii, true},
        {"the key in the first section",
         "[DeviceInfo]\r\nSerialNumber=SN1\r\nHostName=old\r\nIPAddress=10.0.0.1\r\n[ConfigInfo]\r\nPortNumber=80\r\n",
         kAscii, true},
        {"the key in a later section", "[ConfigInfo]\r\nPortNumber=80\r\n[DeviceInfo]\r\nHostName=old\r\n", kAscii,
         true},
        {"the key missing before another section",
         "[DeviceInfo]\r\nMAC=00\r\n\r\n \r\n[ConfigInfo]\r\nPortNumber=80\r\n", kAscii, true},
        {"the section missing", "[ConfigInfo]\r\nPortNumber=80\r\n", kAscii, true},
        {"the key in another section only", "[Other]\r\nHostName=other\r\n[DeviceInfo]\r\nMAC=00\r\n", kAscii, true},
        {"keys before the first heading", "HostName=top\r\nMAC=top\r\n[DeviceInfo]\r\nMAC=00\r\n", kAscii, true},
        {"the section twice", "[DeviceInfo]\r\nMAC=00\r\n[DeviceInfo]\r\nHostName=old\r\n", kAscii, true},
        {"the key twice", "[DeviceInfo]\r\nHostName=first\r\nHostName=second\r\nMAC=00\r\n", kAscii, true},
        {"the key's line without an equals sign", "[DeviceInfo]\r\n HostName \r\nMAC=00\r\nHostName=old\r\n", kAscii,
         true},
        {"the key behind a note", "[DeviceInfo]\r\n;HostName=note\r\nHostName=old\r\n", kAscii, true},
        {"line feeds alone", "[DeviceInfo]\nHostName=old\nMAC=00\n[ConfigInfo]\nPortNumber=80\n", kAscii, true},
        {"carriage returns alone",
         "[DeviceInfo]\rSerialNumber=SN1\rHostName=old\rMAC=00\r[ConfigInfo]\rPortNumber=80\r", kAscii, true},
        {"carriage returns alone, without the key", "[DeviceInfo]\rMAC=00\r[ConfigInfo]\rPortNumber=80\r", kAscii,
         true},
        {"carriage returns alone, without the section", "[ConfigInfo]\rPortNumber=80\r", kAscii, true},
        {"mixed line ends", "[DeviceInfo]\nMAC=00\r\nHostName=old\r[ConfigInfo]\n\rPortNumber=80\r\n", kAscii, true},
        {"mixed line ends, without the key", "[DeviceInfo]\r\nMAC=00\r[ConfigInfo]\nPortNumber=80\n", kAscii, true},
        {"the last line without its end", "[DeviceInfo]\r\nMAC=00\r\nHostName=old", kAscii, true},
        {"the last line without its end, without the key", "[DeviceInfo]\r\nMAC=00", kAscii, true},
        {"a heading with blanks", " \t[ \tdeviceinfo\t ] \r\nMAC=00\r\nHostName=old\r\n", kAscii, true},
        {"a heading with a note behind it", "[DeviceInfo] ; the printer\r\nHostName=old\r\n", kAscii, true},
        {"blanks around the equals sign", "[DeviceInfo]\r\n\t hostname \t=\t old \r\nMAC = 00\r\n", kAscii, true},
        {"a vertical tab and a form feed about the key", "[DeviceInfo]\r\n\vHostName\f=old\r\nMAC=00\r\n", kAscii,
         true},
        {"Ctrl-Z at the end", "[DeviceInfo]\r\nMAC=00\r\n\x1a", kAscii, true},
        {"the UTF-8 mark", "\xef\xbb\xbf[DeviceInfo]\r\nModelName=Caf\xc3\xa9\r\nHostName=old\r\n", kWide, true},
        {"UTF-16 with carriage returns alone", Utf16(L"[DeviceInfo]\rModelName=\x65e5\rHostName=old\r"), kWide, true},
        {"UTF-16 in big-endian order", Utf16(L"[DeviceInfo]\r\nMAC=00\r\n", true), kWide, true},
        {"a value with blanks at its ends", "[DeviceInfo]\r\nHostName=old\r\n", L" new.invalid\t", true},
        {"a value between quotation marks", "[DeviceInfo]\r\nHostName=old\r\n", L"\"new.invalid\"", true},
        {"a value between apostrophes", "[DeviceInfo]\r\nMAC=00\r\n", L"'new.invalid'", true},
        {"a value of a quotation mark", "[DeviceInfo]\r\nMAC=00\r\n", L"\"", true},
        {"a value that would end its line", "[DeviceInfo]\r\nHostName=old\r\n", L"new\rSerialNumber=other", false},
        {"a heading without its closing bracket", "[Other]\r\nMAC=00\r\n[DeviceInfo\r\nHostName=old\r\n", kAscii,
         false},
        {"the first heading without its closing bracket", "[DeviceInfo\r\nHostName=old\r\n", kAscii, false},
        {"another heading without its closing bracket",
         "[DeviceInfo]\r\nHostName=old\r\n[ConfigInfo\r\nPortNumber=80\r\n", kAscii, false},
        {"a heading with two closing brackets", "[DeviceInfo] ; [a note]\r\nHostName=old\r\n", kAscii, false},
        {"the UTF-8 mark twice", "\xef\xbb\xbf\xef\xbb\xbf[DeviceInfo]\r\nHostName=old\r\n", kAscii, false},
        {"a NUL in a line",
         std::string("[DeviceInfo]\r\nMAC=0\0"
                     "0\r\nHostName=old\r\n",
                     34),
         kAscii, false},
        {"ANSI and a character beyond it", "[DeviceInfo]\r\nHostName=old\r\n", kWide, false},
        {"UTF-8 with bytes that are not", "\xef\xbb\xbf[DeviceInfo]\r\nMAC=\xff\r\nHostName=old\r\n", kAscii, false},
    };
    for (const auto& [description, text, value, written] : layouts) {
        SCOPED_TRACE(description);
        CSettingsFile file;
        file.SetPath(GetSettingsPath(TestSupport::UniqueName(L"Layout").c_str()));
        if (text)
            TestSupport::WriteBytes(file.GetPath(), *text);
        // Taken before the write, and compared with the list made after it, order included. For an
        // absent file it is empty, so a write that creates the file may add no other key.
        const std::vector<std::wstring> beside = KeysBeside(file.GetPath(), L"DeviceInfo", L"HostName");

        EXPECT_EQ(file.Write(L"DeviceInfo", L"HostName", value), written);
        if (written) {
            // The profile read drops blanks at the ends of a value and a pair of quotation marks
            // around it. A value that has these itself comes back whole only if the write has
            // guarded them.
            EXPECT_EQ(ProfileString(file.GetPath(), L"DeviceInfo", L"HostName"), value);
            EXPECT_EQ(KeysBeside(file.GetPath(), L"DeviceInfo", L"HostName"), beside);
        } else {
            EXPECT_EQ(file.Exists(), text.has_value());
            if (text) {
                EXPECT_EQ(TestSupport::ReadBytes(file.GetPath()), *text);
            }
        }
        ::DeleteFileW(file.GetPath().c_str());
    }
}

// A full disk fails the write before any of it goes out, or after a part, or every write, the one that would put the
// old text back too, or reports a part of the text as the whole write; a text that becomes shorter has an old tail
// behind it until the file is cut.
TEST_F(NetworkDevice, AFailedWriteLeavesTheTextAsItWas)
{
    struct CFailingDisk : TestSupport::CFakeWindows {
        BOOL WriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) override
        {
            // The fault serves for one write: exchange empties takes as it is tested, so a later
            // write that puts the old text back goes through. A write to anything but a disk file
            // leaves the fault armed, because the type of the handle is tested first.
            if (::GetFileType(file) != FILE_TYPE_DISK || std::exchange(takes, std::nullopt) == std::nullopt)
                return CFakeWindows::WriteFile(file, data, size, written, overlapped);
            // Lets the first bytes really reach the file, so that there is damage to undo: with
            // takes at 45, up to 45 bytes of the new text are in place when the error comes.
            const DWORD part = std::min(size, *takes);
            if (part > 0 && !CFakeWindows::WriteFile(file, data, part, written, overlapped))
                return FALSE;
            // Reports success with a count below the size that was asked for, so a writer that
            // looks at the return value alone would take the text as complete.
            if (std::exchange(reportsDone, false)) {
                *written = part;
                return TRUE;
            }
            ::SetLastError(ERROR_DISK_FULL);
            return FALSE;
        }
        BOOL SetEndOfFile(HANDLE file) override
        {
            // Refused once, so that a cut made while the old text is being put back can succeed.
            return std::exchange(refuseCut, false) ? FALSE : CFakeWindows::SetEndOfFile(file);
        }
        std::optional<DWORD> takes; // the bytes that the next write takes before it fails
        bool reportsDone = false;   // and then it reports them as done
        bool refuseCut = false;
    } disk;
    // Lets the writes that this class passes on obey computer.calls, which the case with every
    // write refused depends on.
    disk.calls = &computer.calls;
    const std::string old = "[DeviceInfo]\r\nModelName=QZ\r\nHostName=old.name.invalid\r\nMAC=00\r\n";
    struct Case {
        const char* description;
        const wchar_t* value;
        std::optional<DWORD> takes;
        bool cutRefused = false;
        bool full = false; // every write refused
        bool shortDone = false;
    };
    // The old text has 63 bytes; with the value "new" the text has 50, and with the long name 73.
    // So 45 falls short of each whole text, and 50 new bytes would leave 13 old ones behind them
    // until the file is cut. Where takes is empty, the class lets the writes through, and the
    // fault comes from the cut or from computer.calls.
    const Case cases[] = {
        {"nothing taken, a longer text", L"a.much.longer.name.invalid", 0},
        {"a part taken, a longer text", L"a.much.longer.name.invalid", 45},
        {"a part taken, a shorter text", L"new", 45},
        {"all taken, the cut refused", L"new", std::nullopt, true},
        {"every write refused, a longer text", L"a.much.longer.name.invalid", std::nullopt, false, true},
        {"a part taken and reported done, a longer text", L"a.much.longer.name.invalid", 45, false, false, true},
        {"a part taken and reported done, a shorter text", L"new", 45, false, false, true},
    };
    CSettingsFile file;
    file.SetPath(GetSettingsPath(L"FullDisk"));
    for (const auto& [description, value, takes, cutRefused, full, shortDone] : cases) {
        SCOPED_TRACE(description);
        TestSupport::WriteBytes(file.GetPath(), old);
        // Also lets the profile read see the old text before the write, so the same question
        // afterwards covers a copy that Windows may have kept.
        ASSERT_EQ(ProfileString(file.GetPath(), L"DeviceInfo", L"HostName"), L"old.name.invalid");
        disk.takes = takes;
        disk.refuseCut = cutRefused;
        disk.reportsDone = shortDone;
        // Lifts the lasting refusal that an earlier case may have set.
        computer.calls.Reset();
        if (full)
            computer.calls.Fail("WriteFile", ERROR_DISK_FULL);

        EXPECT_FALSE(file.Write(L"DeviceInfo", L"HostName", value));
        EXPECT_EQ(TestSupport::ReadBytes(file.GetPath()), old);
        EXPECT_EQ(ProfileString(file.GetPath(), L"DeviceInfo", L"HostName"), L"old.name.invalid");
    }
    EXPECT_TRUE(::DeleteFileW(file.GetPath().c_str()));
}

// The profile read may keep a copy of the file for as long as its time of writing stays the same, and a file system
// may leave that time where it was within its tick.
TEST_F(NetworkDevice, EachWriteMovesTheFilesTimeOfWritingOn)
{
    struct CCoarseClock : TestSupport::CFakeWindows {
        BOOL GetFileTime(HANDLE, LPFILETIME created, LPFILETIME accessed, LPFILETIME written) override
        {
            for (FILETIME* time : {created, accessed, written}) {
                // The clock stands still: it gives the time that was last set, or the stale one
                // before that, so it moves only when the writer sets it.
                if (time)
                    *time = lastSet.value_or(stale);
            }
            return TRUE;
        }
        BOOL SetFileTime(HANDLE, const FILETIME* created, const FILETIME* accessed, const FILETIME* written) override
        {
            // The writer may move the time of writing, but must leave the times of creation and
            // access alone.
            EXPECT_EQ(created, nullptr);
            EXPECT_EQ(accessed, nullptr);
            if (written)
                lastSet = *written;
            return TRUE;
        }
        // The low half is full, so a step of one tick has to carry into the high half. Adding to
        // the low half alone would wrap it to 0 and give an earlier time.
        FILETIME stale{0xffffffffU, 0x01d00000U};
        std::optional<FILETIME> lastSet;
    } disk;
    const auto ticks = [](const FILETIME& time) {
        // A FILETIME is one 64-bit count kept in two halves, and putting them together allows a
        // plain comparison.
        return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };

    CSettingsFile file;
    file.SetPath(GetSettingsPath(L"CoarseClock"));
    uint64_t before = ticks(disk.stale);
    for (const wchar_t* value : {L"new", L"existing", L"again"}) {
        SCOPED_TRACE(testing::PrintToString(value));
        ASSERT_TRUE(file.Write(L"DeviceInfo", L"HostName", value));
        ASSERT_TRUE(disk.lastSet.has_value());
        // Later than the time before, not just set: three writes within one tick of the clock must
        // still give three rising times.
        EXPECT_GT(ticks(*disk.lastSet), before);
        before = ticks(*disk.lastSet);
    }
    EXPECT_TRUE(::DeleteFileW(file.GetPath().c_str()));
}

// A settings file is what makes a device installed.
TEST_F(NetworkDevice, AFailedFirstWriteLeavesNoFile)
{
    CSettingsFile file;
    file.SetPath(GetSettingsPath(L"Unwritten"));
    // The fault lies in writing and not in creating, so the file may already be there when the
    // write fails and has to be removed again.
    computer.calls.Fail("WriteFile", ERROR_DISK_FULL);
    EXPECT_FALSE(file.Write(L"DeviceInfo", L"HostName", L"unsaved.invalid"));
    EXPECT_FALSE(file.Exists());
}

TEST_F(NetworkDevice, ADeviceThatIsNotInstalledSavesNothing)
{
    const Names before = Inventory();
    Device& device = Discover(Rig::LanDevice::Numbered(1));
    // Succeeds although nothing is saved: the object takes the new address, and the unchanged
    // inventory shows that no settings file was made for it.
    EXPECT_EQ(device.SetIPAddress(kNewAddress), S_OK);
    device.SetMulticastEnabled(false);
    EXPECT_EQ(device.GetIPAddress(), kNewAddress);
    EXPECT_EQ(Inventory(), before);
}

} // namespace
