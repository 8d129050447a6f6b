/*
 * Exercises the start and stop of the library and the manager's ways to find, open, list and close
 * devices, on a simulated computer with USB printers and, in one test, network devices read from
 * files. Most tests open a device by name or id through two helpers that close it at once and
 * return an Opened, so one comparison checks both the result code and which device was found.
 * Tests that hold device pointers themselves show who owns a device and when a pointer stops being
 * accepted.
 */
#include "tests/devicemanager/ComputerFixture.h"
#include "tests/support/Sandbox.h"

#include <atomic>
#include <thread>

using namespace XVDeviceManager;
using Rig::CUsbPrinter;
using TestSupport::CRecordingProgress;
using XVUtils::ci_wstring;
using XVUtils::ToCi;

namespace {

// The serial number of the device that opened, or why none did.
struct Opened {
    HRESULT result = S_OK;
    std::wstring serialNumber;

    // Both constructors convert implicitly, so an expectation can name a result code or a printer
    // where an Opened is compared.
    Opened(HRESULT failure) : result(failure) {}
    // A printer stands for success, as result keeps its default of S_OK.
    Opened(const CUsbPrinter& printer) : serialNumber(printer.serialNumber) {}
    bool operator==(const Opened&) const = default;

    // GoogleTest finds this by argument-dependent lookup, so a failed comparison shows the code in
    // hexadecimal and the serial number instead of raw bytes.
    friend void PrintTo(const Opened& opened, std::ostream* out)
    {
        *out << std::hex << opened.result << ' ' << testing::PrintToString(opened.serialNumber);
    }
};

class DeviceManager : public TestSupport::CComputerFixture {
protected:
    // The function type selects the overload of OpenDevice that searches by name, and also whose
    // name is meant: that of the scanner, the print queue or the fax.
    Opened ByName(const std::wstring& name, FunctionType type = FunctionType_Scan,
                  XVUtils::IProgress* progress = nullptr)
    {
        return Close(manager->OpenDevice(name.c_str(), type, &m_device, progress));
    }

    // Takes the type as a number, so that a test can also pass a mask of several types.
    Opened ById(const std::wstring& id, bool presentOnly = false, DWORD type = ConnectionType_USB,
                XVUtils::IProgress* progress = nullptr)
    {
        return Close(manager->OpenDevice(id.c_str(), ConnectionType{type}, &m_device, progress, presentOnly));
    }

private:
    // Runs after the open call has filled m_device, since that call is its argument. Each open
    // through the helpers is thereby checked for the rule that a device is handed out exactly on
    // success.
    Opened Close(HRESULT result)
    {
        Opened opened(result);
        EXPECT_EQ(m_device != nullptr, result == S_OK);
        if (m_device) {
            // The serial number has to be copied here, because the device must not be used after
            // the next line.
            opened.serialNumber = XVUtils::ToWide(m_device->GetSerialNumber());
            EXPECT_EQ(manager->CloseDevice(std::exchange(m_device, nullptr)), S_OK);
        }
        return opened;
    }

    // Null between two calls. A pointer left from an earlier open would otherwise look like a
    // device handed out by a failed one.
    IDevice* m_device = nullptr;
};

TEST(DeviceManagerLibrary, CountsStartsAndClosesManagersAtTheLastStop)
{
    IDeviceManager* manager = nullptr;
    EXPECT_EQ(TermDeviceManagerLib(), E_DM_NOTINITIALIZED);
    EXPECT_EQ(OpenDeviceManager(&manager), E_DM_NOTINITIALIZED);

    ASSERT_EQ(InitDeviceManagerLib(), S_OK);
    // The second start only raises the count. After the first stop the manager therefore still
    // answers, and the second stop ends the library and closes the manager with it.
    ASSERT_EQ(InitDeviceManagerLib(), S_OK);
    EXPECT_EQ(OpenDeviceManager(nullptr), E_DM_INVALIDARG);
    ASSERT_EQ(OpenDeviceManager(&manager), S_OK);
    EXPECT_EQ(TermDeviceManagerLib(), S_OK);
    EXPECT_EQ(manager->GetVersion(), 1u);
    EXPECT_EQ(TermDeviceManagerLib(), S_OK);
    EXPECT_EQ(CloseDeviceManager(manager), E_DM_NOTINITIALIZED);

    ASSERT_EQ(InitDeviceManagerLib(), S_OK);
    // The library was started anew, and a pointer from before the last stop must not pass for one
    // of its managers.
    EXPECT_EQ(CloseDeviceManager(manager), E_DM_INVALIDARG);
    EXPECT_EQ(TermDeviceManagerLib(), S_OK);
}

TEST(DeviceManagerLibrary, ThreadsMayStartUseAndStopItAtOnce)
{
    // Sets up the computer without the fixture, which would keep the library started for the whole
    // test. Here the count has to be able to fall to zero while other threads start it again.
    Rig::CProductFolder product;
    XVUtils::CSxSConfig::SetSxSProductFolder(product.Name());
    Rig::CComputer computer;
    const CUsbPrinter printer(computer);

    std::atomic<int> failures = 0;
    const auto work = [&] {
        for (int round = 0; round < 200; ++round) {
            IDeviceManager* manager = nullptr;
            ci_wstring model;
            // The chain stops at the first step that fails, and the round then counts as one
            // failure. The look-up by name runs only in round 0 of each thread, so the other 199
            // rounds are spent on starting and stopping.
            const bool sound =
                InitDeviceManagerLib() == S_OK && OpenDeviceManager(&manager) == S_OK &&
                (round % 200 != 0 || manager->GetModelNameFromFriendlyName(printer.friendlyName.c_str(),
                                                                           FunctionType_Scan, model) == S_OK) &&
                CloseDeviceManager(manager) == S_OK && TermDeviceManagerLib() == S_OK;
            failures += !sound;
        }
    };
    std::jthread threads[] = {std::jthread(work), std::jthread(work), std::jthread(work)};
    // Joined here and not by the destructors, so that all rounds have ended before the count is
    // read and the library is checked.
    for (std::jthread& thread : threads)
        thread.join();

    EXPECT_EQ(failures, 0);
    // Every start was matched by a stop, so one more stop finds nothing to end.
    EXPECT_EQ(TermDeviceManagerLib(), E_DM_NOTINITIALIZED);
}

TEST_F(DeviceManager, KeepsTwoDevicesOfOneModelApartByNameSerialNumberAndPort)
{
    const CUsbPrinter first(computer);
    const CUsbPrinter second(computer);

    // Begins with the second printer, so a search that simply takes the first device of the model
    // fails at once.
    for (const CUsbPrinter* printer : {&second, &first}) {
        EXPECT_EQ(ByName(printer->friendlyName), *printer);
        EXPECT_EQ(ByName(printer->printerName, FunctionType_Print), *printer);
        EXPECT_EQ(ById(printer->serialNumber), *printer);
        EXPECT_EQ(ById(printer->printerPort), *printer);
        EXPECT_EQ(ById(printer->faxPort), *printer);
    }
}

TEST_F(DeviceManager, MatchesAWholeNameInAnyCaseAndTakesTheFirstDeviceThatBearsIt)
{
    const CUsbPrinter first(computer);
    const CUsbPrinter second(computer);
    // With the same name on both scanners only the order of the devices can decide.
    first.ScannerKey().Set(L"FriendlyName", L"Office Scanner");
    second.ScannerKey().Set(L"FriendlyName", L"Office Scanner");

    EXPECT_EQ(ByName(L"OFFICE scanner"), first);
    // One letter short and one letter over, so that a match of the beginning is ruled out in both
    // directions.
    EXPECT_EQ(ByName(L"Office Scanne"), E_DM_DEVICENOTFOUND);
    EXPECT_EQ(ByName(L"Office Scanners"), E_DM_DEVICENOTFOUND);
    // The name belongs to the scanner, so a search among the names of faxes does not find it.
    EXPECT_EQ(ByName(L"Office Scanner", FunctionType_Fax), E_DM_DEVICENOTFOUND);
    EXPECT_EQ(ByName(L""), E_DM_INVALIDARG);
}

TEST_F(DeviceManager, FindsAnUnpluggedDeviceUnlessItMustBePresent)
{
    const CUsbPrinter printer(computer);
    // Stays open while the printer is unplugged: IsOnline has to follow the present state and not
    // that at opening, while IsInstalled stays true.
    const IDevice& device = OpenUsb(printer.serialNumber);
    EXPECT_TRUE(device.IsOnline());

    printer.Unplug();
    EXPECT_FALSE(device.IsOnline());
    EXPECT_TRUE(device.IsInstalled());
    EXPECT_EQ(ByName(printer.friendlyName), printer);
    for (const std::wstring& id : {printer.serialNumber, printer.printerPort}) {
        EXPECT_EQ(ById(id, false), printer);
        EXPECT_EQ(ById(id, true), E_DM_DEVICENOTFOUND);
    }

    printer.PlugIn();
    EXPECT_EQ(ById(printer.printerPort, true), printer);
}

TEST_F(DeviceManager, TakesAnIdForAPortOnlyInCapitalsAndWhereThereAreUsbQueues)
{
    const CUsbPrinter printer(computer, {.serialNumber = L"USB777"});
    // In capitals the text is taken for a port, and no queue has that port although a device has
    // that serial number. In small letters it is a serial number, compared in any case; usb001 is
    // then one that no device has.
    EXPECT_EQ(ById(L"USB777"), E_DM_DEVICENOTFOUND);
    EXPECT_EQ(ById(L"usb777"), printer);
    EXPECT_EQ(ById(L"usb001"), E_DM_DEVICENOTFOUND);

    // Without the print and fax nodes there are no USB queues left, so the same text in capitals
    // is looked up as a serial number.
    computer.tree.Remove(printer.Node(printer.printId));
    computer.tree.Remove(printer.Node(printer.faxId));
    EXPECT_EQ(ById(L"USB777"), printer);
}

TEST_F(DeviceManager, APortLeadsToItsOwnDeviceWhenAnotherModelHasTheSameSerialNumber)
{
    const CUsbPrinter other(computer, {.serialNumber = L"SAME", .usbId = L"VID_F0F0&PID_0001"});
    const CUsbPrinter ours(computer, {.serialNumber = L"SAME"});

    // The serial number is the same for both, so the container id has to show which device was
    // opened.
    EXPECT_EQ(OpenUsb(ours.printerPort).GetContainerID(), ToCi(ours.containerId));
    // The port does lead to a device, so the result says that its model is not supported. A search
    // by name passes over that device and finds nothing.
    EXPECT_EQ(ById(other.printerPort), E_DM_UNSUPPORTEDMODEL);
    EXPECT_EQ(ByName(other.friendlyName), E_DM_DEVICENOTFOUND);
}

TEST_F(DeviceManager, TheDeviceUnderTestIsTheFirstThatCanBeTalkedTo)
{
    // Has the id of the model but no functions, and stands first in the tree. A search that stops
    // at the first matching id would end here.
    computer.tree.Add(L"USB\\" + std::wstring(Rig::kUsbId) + L"\\WITHOUTFUNCTIONS");
    const CUsbPrinter printer(computer);
    constexpr DWORD kBoth = ConnectionType_USB | ConnectionType_Network;

    EXPECT_EQ(ById(L"mydut"), printer);
    // This id is accepted with a mask of two types, while the serial number below is refused with
    // the same mask.
    EXPECT_EQ(ById(L"MYDUT", false, kBoth), printer);
    EXPECT_EQ(ById(L"MYDUT", false, ConnectionType_Stub), E_DM_DEVICENOTFOUND);
    EXPECT_EQ(ById(printer.serialNumber, false, ConnectionType_Stub), E_DM_DEVICENOTFOUND);
    EXPECT_EQ(ById(printer.serialNumber, false, kBoth), E_DM_INVALIDARG);
}

TEST_F(DeviceManager, ListsWholeDevicesOfTheModelAndHandsThemOver)
{
    const std::wstring model = L"USB\\" + std::wstring(Rig::kUsbId);
    computer.tree.Add(L"USB\\ROOT_HUB30\\4&1&0");
    // These two nodes bear the id of the model and are hubs only by their compatible ids, here the
    // second entry and in small letters. With the root hub and the other model, four of the six
    // entries must stay out of the list.
    computer.tree.Add(model + L"\\HUB1").properties[CM_DRP_COMPATIBLEIDS] = Rig::Value::List({L"x", L"usb\\class_09"});
    computer.tree.Add(model + L"\\HUB2").properties[CM_DRP_COMPATIBLEIDS] = Rig::Value::List({L"USB\\HubClass"});
    const CUsbPrinter first(computer);
    const CUsbPrinter otherModel(computer, {.usbId = L"VID_F0F0&PID_0001"});
    const CUsbPrinter second(computer);

    IDevices* devices = nullptr;
    ASSERT_EQ(manager->GetInstalledDevices(kAllConnectionTypes, &devices, nullptr), S_OK);
    ASSERT_EQ(devices->GetCount(), 2u);
    // With two devices the indexes are 0 and 1, so 2 is the first one out of range.
    EXPECT_EQ(devices->GetDevice(2), nullptr);
    EXPECT_EQ(devices->RemoveDevice(2, nullptr), E_DM_INVALIDARG);

    std::unique_ptr<IDevice> taken;
    // Hands the device over to the caller; with a null pointer, as below, it only leaves the list.
    // The devices behind it move up, so second then has index 0.
    ASSERT_EQ(devices->RemoveDevice(0, &taken), S_OK);
    EXPECT_EQ(devices->GetDevice(0)->GetSerialNumber(), ToCi(second.serialNumber));
    EXPECT_EQ(devices->RemoveDevice(0, nullptr), S_OK);
    EXPECT_EQ(devices->GetCount(), 0u);

    EXPECT_EQ(devices->GetInstalledDevices(nullptr), S_OK);
    // Filling the list again replaces its content. If it were appended, the count would be 4.
    EXPECT_EQ(devices->GetInstalledDevices(nullptr), S_OK);
    EXPECT_EQ(devices->GetCount(), 2u);

    // The list did not come from the unfiltered call, so the matching function refuses it and
    // leaves it intact for the right one.
    EXPECT_EQ(manager->DestroyDevices_Unfiltered(devices), E_DM_INVALIDARG);
    EXPECT_EQ(manager->DestroyDevices(devices), S_OK);
    EXPECT_EQ(manager->DestroyDevices(devices), E_DM_INVALIDARG);
    // Belongs to the test since RemoveDevice and so outlives the list it came from.
    EXPECT_EQ(taken->GetSerialNumber(), ToCi(first.serialNumber));
}

TEST_F(DeviceManager, JoinsTheConnectionTypesOfTheMaskUnderOneIndex)
{
    const CUsbPrinter printer(computer, {.serialNumber = L"USB"});
    for (const std::string id : {"NET1", "NET2"}) {
        // One file for each network device. Both differ only in their serial number, which the
        // listing shows.
        TestSupport::WriteBytes(product.DataFolder() / "NetworkDevices" / (id + ".ini"),
                                "[DeviceInfo]\r\nModelName=QZ KW5172 series\r\nSerialNumber=" + id +
                                    "\r\n"
                                    "GUID=1\r\nMAC=1\r\nHostName=1\r\nIPAddress=1\r\nOffSubNet=1\r\nMulticastEnabled="
                                    "1\r\nDefaultToSearchByIP=1\r\n");
    }
    IDevices* devices = nullptr;
    const auto listed = [&] {
        ci_wstring ids;
        for (unsigned index = 0; index < devices->GetCount(); ++index)
            ids += devices->GetDevice(index)->GetSerialNumber() + L';';
        return ids;
    };

    // 0 asks for no type, and 8 lies outside the valid masks, which run from 1 to 7.
    for (const DWORD mask : {0, 8})
        EXPECT_EQ(manager->GetInstalledDevices(mask, &devices, nullptr), E_DM_INVALIDARG);
    // 1 stands for USB and 2 for the network. 4 is valid but finds nothing here, which gives an
    // empty list and no error.
    for (const auto& [mask, ids] : {std::pair{4, L""}, {1, L"USB;"}, {2, L"NET1;NET2;"}, {7, L"USB;NET1;NET2;"}}) {
        ASSERT_EQ(manager->GetInstalledDevices(mask, &devices, nullptr), S_OK);
        EXPECT_EQ(listed(), ids);
    }
    // Index 1 is the first network device, since the index runs on from the USB devices: USB,
    // NET1, NET2 becomes USB, NET2.
    EXPECT_EQ(devices->RemoveDevice(1, nullptr), S_OK);
    EXPECT_EQ(listed(), L"USB;NET2;");
}

TEST_F(DeviceManager, AnOpenDeviceOutlivesItsManagerAndClosesOnce)
{
    const CUsbPrinter printer(computer);
    IDeviceManager* other = nullptr;
    ASSERT_EQ(OpenDeviceManager(&other), S_OK);
    IDevice* device = nullptr;

    ASSERT_EQ(other->OpenDevice(printer.friendlyName.c_str(), FunctionType_Scan, &device, nullptr), S_OK);
    // A device is closed by the manager that opened it. The refusal leaves it open, so the right
    // manager can still close it.
    EXPECT_EQ(manager->CloseDevice(device), E_DM_INVALIDARG);
    EXPECT_EQ(other->CloseDevice(device), S_OK);
    EXPECT_EQ(other->CloseDevice(device), E_DM_INVALIDARG);

    ASSERT_EQ(other->OpenDevice(printer.friendlyName.c_str(), FunctionType_Scan, &device, nullptr), S_OK);
    ASSERT_EQ(CloseDeviceManager(other), S_OK);
    // With its manager closed, the device is left to the caller, who deletes it. It must still
    // work until then.
    EXPECT_EQ(std::unique_ptr<IDevice>(device)->Refresh(nullptr), S_OK);
}

TEST_F(DeviceManager, TranslatesBetweenNamesAndReportsAMissingFunction)
{
    const CUsbPrinter printer(computer);
    computer.tree.Remove(printer.Node(printer.faxId));
    const auto nameOf = [&](FunctionType type, ci_wstring& name) {
        return manager->GetFriendlyNameFromSerialNumber(ToCi(printer.serialNumber), ConnectionType_USB, type, name);
    };

    ci_wstring name;
    EXPECT_EQ(nameOf(FunctionType_Scan, name), S_OK);
    // The device is there but has no fax, which is told apart from a device that cannot be found.
    // The name from the call before stays untouched.
    EXPECT_EQ(nameOf(FunctionType_Fax, name), E_DM_NOTSUPPORTED);
    EXPECT_EQ(name, ToCi(printer.friendlyName));

    ci_wstring model;
    EXPECT_EQ(manager->GetModelNameFromFriendlyName(name.c_str(), FunctionType_Scan, model), S_OK);
    EXPECT_EQ(manager->GetModelNameFromFriendlyName(L"Nobody", FunctionType_Scan, model), E_DM_DEVICENOTFOUND);
    EXPECT_EQ(model, Rig::kModelName);
}

TEST_F(DeviceManager, ReportsProgressToTheEndAndStopsWhenCancelled)
{
    const CUsbPrinter printer(computer);
    const std::function<Opened(XVUtils::IProgress*)> ways[] = {
        [&](auto* progress) { return ByName(printer.friendlyName, FunctionType_Scan, progress); },
        [&](auto* progress) { return ById(printer.printerPort, false, ConnectionType_USB, progress); },
    };
    // Builds the cache before the first run, so that its work does not fall into the run whose
    // reports are counted.
    manager->RefreshDevNodeCache(nullptr);

    for (const auto& open : ways) {
        CRecordingProgress whole;
        EXPECT_EQ(open(&whole), printer);
        EXPECT_EQ(whole.figures.back(), 100.0);

        // The last report is made when the device is already open.
        for (unsigned cancelAt = 1; cancelAt < whole.figures.size(); cancelAt += 7) {
            // Takes every seventh report, 1, 8, 15 and so on, to reach different stages of the
            // search without a run for each.
            CRecordingProgress progress(cancelAt);
            EXPECT_EQ(open(&progress), Error_Cancelled) << cancelAt;
            // No report may follow the one that cancelled.
            EXPECT_EQ(progress.figures.size(), cancelAt);
        }
    }
}

TEST_F(DeviceManager, AFailedListingIsReportedAsWhatItWas)
{
    const CUsbPrinter printer(computer);
    for (const char* function : {"SetupDiGetClassDevsW", "SetupDiEnumDeviceInfo"}) {
        computer.calls.Reset();
        // Lasts for all three look-ups, until the next Reset. A failed listing taken for an empty
        // one would give E_DM_DEVICENOTFOUND and hide the cause.
        computer.calls.Fail(function, ERROR_ACCESS_DENIED);
        EXPECT_EQ(ByName(printer.friendlyName), E_DM_ACCESSDENIED) << function;
        EXPECT_EQ(ById(printer.serialNumber), E_DM_ACCESSDENIED) << function;
        EXPECT_EQ(ById(printer.printerPort), E_DM_ACCESSDENIED) << function;
    }
}

} // namespace
