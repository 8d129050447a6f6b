/*
 * Installs, opens, lists and removes printers that Windows itself sets up through a WSD
 * association. A test usually finds a device with Discover and installs it, or calls wsd.Associate
 * to act as if Windows had done so, and then compares queues, ports, registry keys and the
 * inventory. During Install a notification reports the device and makes the association while the
 * caller waits for the outcome, so several tests steer the fake waits, pauses and clock to fix the
 * order of the two. A failed or cancelled installation has to leave the inventory empty.
 */
#include "devicemanager/network/NetworkDevices.h"
#include "devicemanager/network/WSDNetworkDevice.h"
#include "tests/devicemanager/network/NetworkFixture.h"

namespace {

using namespace XVDeviceManager;
using Rig::LanDevice;

// The queue of the printer associated first, whichever device that is; the next one of the same
// model gets " #2" appended.
constexpr wchar_t kQueue[] = L"KW5172 series (WSD)";

class Wsd : public TestSupport::CNetworkFixture {
protected:
    Wsd() { windows.version = TestSupport::CFakeWindows::Version::Eight; }

    // Holds a subkey for each serial number, which removing a device must clear away for that
    // device alone.
    Rig::CRegistryKey MigrationKey() const
    {
        return computer.registry.Key(LR"(SOFTWARE\Microsoft\Windows NT\CurrentVersion\Print\PrinterMigration)");
    }

    // Follows the instance id stored with the queue to its device node. The queue must already
    // have an id that is in the tree, as the result is dereferenced unchecked.
    Rig::CDeviceNode& NodeOf(Rig::Printer& queue)
    {
        return *computer.tree.Find(queue.data[L"PnPData\\DeviceInstanceId"].Text());
    }

    Names Queues() const
    {
        Names names;
        for (const Rig::Printer& queue : computer.spooler.printers)
            names.push_back(queue.name);
        return names;
    }

    const LanDevice lan = LanDevice::Numbered(1);
    // A second device of the same model, there to show that work on one leaves the other alone.
    const LanDevice twin = LanDevice::Numbered(2);
};

TEST_F(Wsd, WindowsInstallsThePrinterAndRemovalLeavesNothingOfIt)
{
    // Installed first, so that the twin takes the plain queue name and the inventory has something
    // that must outlast the removal of the other device.
    ASSERT_EQ(Discover(twin).Install(nullptr), S_OK);
    const Names before = Inventory();

    ASSERT_EQ(Discover(lan).Install(nullptr), S_OK);

    EXPECT_EQ(wsd.Associations(), 2U);
    EXPECT_EQ(Setting(lan.serialNumber, L"DeviceInfo", L"WSDInstall"), L"true");
    // Printing goes through the association and needs no port of its own, while the fax queue
    // still gets one.
    EXPECT_EQ(Rig::FindByName(computer.spooler.ports, lan.serialNumber), nullptr);
    EXPECT_EQ(Rig::FindByName(computer.spooler.ports, lan.serialNumber + L"_FAX")->monitor, L"Local Port");
    Device& device = Open(lan.serialNumber);
    EXPECT_EQ(FunctionsOf(device)[FunctionType_Print],
              (Names{std::wstring(kQueue) + L" #2", Rig::kWsdPrintDriver, lan.ipAddress}));
    EXPECT_FALSE(device.HasBadDevNode());

    EXPECT_EQ(device.Uninstall(nullptr, false), S_OK);
    EXPECT_EQ(Inventory(), before);
    EXPECT_EQ(Open(twin.serialNumber).Uninstall(nullptr, false), S_OK);
    EXPECT_EQ(Inventory(), Names{});
    // Checked after both removals, because the twin's queue needs its driver until then.
    EXPECT_TRUE(computer.spooler.drivers.empty());
}

TEST_F(Wsd, ADeviceOffTheSubnetGoesThroughThePortMonitor)
{
    Device& device = Discover(lan);
    ASSERT_EQ(device.Install(nullptr), S_OK);
    ASSERT_EQ(device.Uninstall(nullptr, false), S_OK);

    // The first round shows that this device can be installed on the subnet; now its address lies
    // outside. Associations that were removed no longer count, hence the 0 below.
    ASSERT_EQ(device.SetIPAddress(L"203.0.113.9"), S_OK);
    EXPECT_EQ(device.Install(nullptr), S_OK);

    EXPECT_EQ(wsd.Associations(), 0U);
    EXPECT_EQ(FunctionsOf(Open(lan.serialNumber))[FunctionType_Print].at(1), Rig::kNetworkPrintDriver);
}

TEST_F(Wsd, AnOutcomeThatComesBeforeTheWaitIsNotLost)
{
    wsd.answersWithinExecute = true;
    wsd.answersPerProbe = 2;
    // Answers arrive inside Execute, before the wait starts. A failed wait on its own gives
    // E_DM_FAIL, so the results below must come from the outcome that was already recorded.
    windows.onWait = [](DWORD) { return WAIT_FAILED; };

    computer.calls.FailOnce("Associate", ERROR_ACCESS_DENIED);
    EXPECT_EQ(Discover(lan).Install(nullptr), E_DM_NOTINITIALIZED);
    EXPECT_EQ(Inventory(), Names{});

    EXPECT_EQ(Discover(lan).Install(nullptr), S_OK);
    // One attempt per installation, though each probe is answered twice: the second answer must
    // not associate again.
    EXPECT_EQ(computer.calls.Count("Associate"), 2U);
}

TEST_F(Wsd, ADeviceThatDoesNotAnswerTimesOutWhateverOthersSignal)
{
    Device& device = Discover(lan);
    // The device was found before, but nothing answers the probe any more.
    wsd.devices.clear();
    windows.FreezeAt(0);
    // Each wait looks signalled although no outcome has come, and uses up its whole timeout on the
    // fake clock. Install must neither take the signal for an answer nor start the time afresh, so
    // the clock stops at exactly 60'000 ms.
    windows.onWait = [&](DWORD timeout) {
        windows.Advance(timeout);
        return WAIT_OBJECT_0;
    };

    EXPECT_EQ(device.Install(nullptr), E_DM_TIMEOUT);
    EXPECT_EQ(windows.GetTickCount(), 60'000U);
    EXPECT_EQ(Inventory(), Names{});
}

TEST_F(Wsd, WaitsForThePrinterToGetReady)
{
    wsd.printersGetReady = false;
    EXPECT_EQ(Discover(lan).Install(nullptr), E_DM_TIMEOUT);
    // Time spent in pauses after the association was made. The unready queue is then taken back,
    // as the empty inventory shows.
    EXPECT_EQ(windows.Slept(), 299'000U);
    EXPECT_EQ(Inventory(), Names{});

    TestSupport::CRecordingProgress progress(5);
    EXPECT_EQ(Discover(lan).Install(&progress), Error_Cancelled);
    EXPECT_EQ(Inventory(), Names{});

    // Makes the printer ready during a pause: its queue gets the id of the newest device node,
    // which is what the installation is waiting for.
    windows.onSleep = [&] {
        computer.spooler.printers.back().data[L"PnPData\\DeviceInstanceId"] = computer.tree.InstanceIds().back();
    };
    EXPECT_EQ(Discover(lan).Install(nullptr), S_OK);
}

// The wait ends while the notification is in the middle of a pause.
TEST_F(Wsd, TheNotificationIsStoppedWhenTheWaitEnds)
{
    for (const auto& [wait, result] :
         {std::pair<DWORD, HRESULT>{WAIT_FAILED, E_DM_FAIL}, {WAIT_TIMEOUT, E_DM_TIMEOUT}}) {
        Device& device = Discover(lan);
        wsd.printersGetReady = false;
        wsd.answersPerProbe = 2;
        // Atomic because the notification pauses on one thread while the wait runs on another.
        std::atomic<bool> paused = false;
        std::atomic<unsigned> pauses = 0;
        // Sleeps in real time, so that the wait can end while the pause is still going on.
        windows.onSleep = [&] {
            paused = true;
            ++pauses;
            ::Sleep(100);
        };
        windows.onWait = [&, answer = wait](DWORD timeout) {
            // Holds the wait back until the notification is pausing. Otherwise the wait could end
            // before there was anything to stop.
            while (!paused)
                ::Sleep(1);
            windows.Advance(timeout);
            return answer;
        };
        computer.calls.Reset();

        EXPECT_EQ(device.Install(nullptr), result);
        // A notification that was not told to stop would go on pausing for its own full wait. The
        // bound is loose because the threads run in real time.
        EXPECT_LT(pauses, 100U);
        EXPECT_EQ(computer.calls.Count("Associate"), 1U);
        EXPECT_EQ(Inventory(), Names{});
        // The hooks refer to locals of this round and must be gone before those are.
        windows.onSleep = nullptr;
        windows.onWait = nullptr;
    }
}

TEST_F(Wsd, WithoutTheAssociationOnlyThisDevicesQueueIsDeleted)
{
    // The twin comes first and gets the plain queue name, so the one queue left at the end is
    // known to be the twin's.
    wsd.Associate(twin);
    Rig::Printer& queue = wsd.Associate(lan);
    Device& device = Open(lan.serialNumber);
    // Changed after the device was opened, so its record no longer matches the node. Together with
    // the refused deletions below, this leaves the queue as the thing to remove.
    NodeOf(queue).EnumKey().Set(L"ContainerID", L"{00000001-5172-4E01-9DEF-00000000BEEF}");
    MigrationKey().SubKey(lan.serialNumber).Open();
    MigrationKey().SubKey(twin.serialNumber).Open();
    computer.calls.Fail("Delete", ERROR_ACCESS_DENIED);

    EXPECT_EQ(device.Uninstall(nullptr, false), S_OK);
    EXPECT_EQ(Queues(), Names{kQueue});
    EXPECT_FALSE(MigrationKey().SubKey(lan.serialNumber).Exists());
    EXPECT_TRUE(MigrationKey().SubKey(twin.serialNumber).Exists());

    EXPECT_EQ(device.Uninstall(nullptr, false), E_DM_DEVICENOTFOUND);
    // With nothing left to remove, the last argument decides between an error and success.
    EXPECT_EQ(device.Uninstall(nullptr, true), S_OK);
    EXPECT_EQ(Queues(), Names{kQueue});
}

TEST_F(Wsd, ARecordWithoutIdentityRemovesNothing)
{
    // Without a container id and with function discovery failing, nothing tells which device the
    // queue belongs to, and its serial number stays empty.
    NodeOf(wsd.Associate(lan)).EnumKey().Erase(L"ContainerID");
    // An empty serial number must not be used as a subkey name, since the path would then mean
    // this parent key.
    MigrationKey().Open();
    computer.calls.Fail("CreateFunctionDiscovery", ERROR_GEN_FAILURE);
    CNetworkDevices devices;
    ASSERT_EQ(devices.GetInstalledDevices(nullptr), S_OK);
    ASSERT_EQ(SerialNumbersOf(devices), Names{L""});
    computer.calls.Reset();

    EXPECT_EQ(devices.GetDevice(0)->Uninstall(nullptr, false), E_DM_DEVICENOTFOUND);

    EXPECT_EQ(computer.calls.Count("Delete"), 0U);
    EXPECT_EQ(Queues(), Names{kQueue});
    EXPECT_TRUE(MigrationKey().Exists());
}

TEST_F(Wsd, APrinterThatWindowsInstalledOpensByItsSerialNumber)
{
    wsd.Associate(lan);
    // Lower case on purpose: the serial number is matched without regard to case.
    Device& device = Open(L"qzlan001");

    const Names function{kQueue, Rig::kWsdPrintDriver, lan.ipAddress};
    EXPECT_EQ(
        FunctionsOf(device),
        (Functions{{FunctionType_Print, function}, {FunctionType_Scan, function}, {FunctionType_REST, function}}));
    EXPECT_EQ(device.GetGUID(), lan.guid.c_str());
    EXPECT_EQ(device.GetModelName(), Rig::kModelName);
    EXPECT_TRUE(device.IsWSDDevice());
    EXPECT_TRUE(device.IsOnline());
    EXPECT_EQ(device.Install(nullptr), E_DM_ALREADYINSTALLED);
    EXPECT_EQ(TryOpen(twin.serialNumber), E_DM_DEVICENOTFOUND);

    EXPECT_EQ(device.Uninstall(nullptr, false), S_OK);
    EXPECT_EQ(Inventory(), Names{});
    // Clearing drops what was known of the device, so the error changes from already installed to
    // not supported.
    device.Clear();
    EXPECT_EQ(device.Install(nullptr), E_DM_NOTSUPPORTED);
}

TEST_F(Wsd, NothingOfARejectedPrinterStaysInTheRecord)
{
    // The twin is looked at and rejected before the right printer is found. Its scan function and
    // its address must not stay in the record.
    wsd.Associate(twin);
    // Stating no services counts like stating printing, with 2 functions each; fax alone leaves 1.
    const std::pair<DWORD, size_t> functionsByServices[] = {{LanDevice::kPrint, 2}, {0, 2}, {LanDevice::kFax, 1}};
    for (const auto& [services, count] : functionsByServices) {
        LanDevice plain = lan;
        plain.services = services;
        plain.ipAddress.clear();
        wsd.Associate(plain);

        Device& device = Open(lan.serialNumber);
        EXPECT_FALSE(device.HasFunction(FunctionType_Scan));
        EXPECT_EQ(FunctionsOf(device).size(), count);
        EXPECT_EQ(device.GetIPAddress(), L"");
    }
}

TEST_F(Wsd, WithoutAContainerIdTheDeviceIsFoundByThePrintersName)
{
    // With the twin there as well, taking the first device found would give the wrong GUID.
    wsd.Associate(twin);
    NodeOf(wsd.Associate(lan)).EnumKey().Erase(L"ContainerID");
    EXPECT_EQ(Open(lan.serialNumber).GetGUID(), lan.guid.c_str());
}

TEST_F(Wsd, InstancesThatCannotBeReadArePassedOver)
{
    wsd.Associate(lan);
    // These calls read a single instance, and one failure among them does not stop the look-up.
    // Those in the second loop set up the enumeration, and without it no device is found.
    for (const char* call : {"Item", "OpenPropertyStore", "GetValue"}) {
        computer.calls.FailOnce(call, ERROR_GEN_FAILURE);
        EXPECT_EQ(TryOpen(lan.serialNumber), S_OK) << call;
    }
    for (const char* call : {"CreateFunctionDiscovery", "GetInstanceCollection", "GetCount"}) {
        computer.calls.FailOnce(call, ERROR_GEN_FAILURE);
        EXPECT_EQ(TryOpen(lan.serialNumber), E_DM_DEVICENOTFOUND) << call;
    }
}

TEST_F(Wsd, TheListHoldsThisProductsPrintersEachOnce)
{
    ASSERT_EQ(Discover(lan).Install(nullptr), S_OK);
    wsd.Associate(twin);
    LanDevice foreign = LanDevice::Numbered(3);
    foreign.hardwareId = L"OtherMaker";
    wsd.Associate(foreign);
    const Rig::CNetworkPrinter both(computer, product, {.serialNumber = L"ZBOTH"});
    wsd.Associate(OnNetwork(both, L"127.0.0.1"));

    CNetworkDevices devices;
    ASSERT_EQ(devices.GetInstalledDevices(nullptr), S_OK);

    // The product's own installations come first, then the printers that Windows added. The first
    // device has a queue from Windows but is listed under its own record alone; ZBOTH was set up
    // in both ways and appears for each.
    EXPECT_EQ(SerialNumbersOf(devices), (Names{lan.serialNumber, L"ZBOTH", twin.serialNumber, L"ZBOTH"}));
    EXPECT_EQ(TryOpen(foreign.serialNumber), E_DM_DEVICENOTFOUND);
}

class SingleThreadedCaller : public TestSupport::CNetworkFixture {
protected:
    SingleThreadedCaller() : CNetworkFixture(COINIT_APARTMENTTHREADED) {}
};

TEST_F(SingleThreadedCaller, FindsInstallsAndRemovesADeviceAndKeepsItsApartment)
{
    ASSERT_EQ(apartment.Result(), S_OK);
    windows.version = TestSupport::CFakeWindows::Version::Eight;
    const LanDevice lan = LanDevice::Numbered(1);
    const LanDevice byWindows = LanDevice::Numbered(2);

    // Only here do the look-ups succeed in entering an apartment, and so have one to leave.
    wsd.Associate(byWindows);
    EXPECT_EQ(Open(byWindows.serialNumber).Uninstall(nullptr, false), S_OK);

    Device& device = Discover(lan);
    EXPECT_EQ(device.Install(nullptr), S_OK);
    EXPECT_EQ(wsd.Associations(), 1U);
    EXPECT_EQ(device.Refresh(nullptr), S_OK);
    EXPECT_EQ(device.Uninstall(nullptr, false), S_OK);
    EXPECT_EQ(Inventory(), Names{});
    // S_FALSE means that COM is still initialised on this thread in the same mode. Had a look-up
    // left the apartment once too often, this would be S_OK.
    EXPECT_EQ(XVWinApi::CComApartment(COINIT_APARTMENTTHREADED).Result(), S_FALSE);
}

TEST_F(Wsd, TheNotificationsCountDoesNotEndTheRecord)
{
    CNetworkDevice device;
    // Set to something other than null, to show that a refused request clears it.
    void* object = &device;
    EXPECT_EQ(device.QueryInterface(__uuidof(IDispatch), &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(device.QueryInterface(__uuidof(IUnknown), nullptr), E_INVALIDARG);
    ASSERT_EQ(device.QueryInterface(__uuidof(IUnknown), &object), S_OK);
    EXPECT_EQ(static_cast<IUnknown*>(object)->Release(), 1U);
    // The count starts at 1, rises to 2 with the interface and falls to 0 here. The device lives
    // on the stack, so reaching 0 must not delete it.
    EXPECT_EQ(device.Release(), 0U);
}

} // namespace
