/*
 * Checks what uninstalling a USB device takes away from a simulated computer and what it leaves. A
 * test sets up printers, opens one through OpenUsb and calls Uninstall, then looks at the result,
 * the tree of device nodes, the spooler's lists and the counted system calls. Nodes that share the
 * device's container ID go with it even when they lie elsewhere in the tree. Faults armed on
 * computer.calls tell the failures that decide the result from those that do not.
 */
#include "tests/devicemanager/ComputerFixture.h"
#include "tests/support/Sandbox.h"
#include "utils/PathUtils.h"

using namespace XVDeviceManager;
using Rig::CUsbPrinter;

namespace {

class UsbUninstall : public TestSupport::CComputerFixture {
protected:
    // A node of the device that does not lie below it, as that of a print queue does not.
    Rig::CDeviceNode& AddToContainer(const std::wstring& instanceId, const std::wstring& containerId)
    {
        Rig::CDeviceNode& node = computer.tree.Add(instanceId);
        node.EnumKey().Set(L"ContainerID", containerId);
        return node;
    }
};

// Both printers use the same drivers, so the first uninstallation must leave the driver folder,
// and the second, which takes the last user away, must remove it.
TEST_F(UsbUninstall, RemovesThisDevicesThingsAndNoOthers)
{
    const TestSupport::CTempFolder drivers;
    computer.spooler.driverFolder = drivers.Path();
    TestSupport::WriteBytes(drivers / (Rig::kHardwareId + std::wstring(L"\\driver.dll")), "x");

    const CUsbPrinter stays(computer);
    AddToContainer(L"SWD\\PRINTENUM\\STAYS", stays.containerId);
    computer.tree.Add(L"ROOT\\SYSTEM\\0000");
    computer.spooler.printers.front().jobs = 2;
    // Taken before the second printer exists: the tree must equal this list again afterwards, so a
    // node left over shows as well as one wrongly removed.
    const auto nodesBefore = computer.tree.InstanceIds();

    const CUsbPrinter goes(computer);
    AddToContainer(L"SWD\\PRINTENUM\\GOES", goes.containerId);
    Rig::FindByName(computer.spooler.printers, goes.printerName)->jobs = 3;
    goes.Unplug();
    EXPECT_EQ(OpenUsb(goes.serialNumber).Uninstall(nullptr, false), S_OK);

    EXPECT_EQ(computer.tree.InstanceIds(), nodesBefore);
    // Jobs wait in two queues, 2 for the printer that stays and 3 for the one that goes, yet one
    // call is made and the 2 jobs survive.
    EXPECT_EQ(computer.calls.Count("SetPrinterW"), 1u);
    EXPECT_EQ(computer.spooler.printers.size(), 2u);
    EXPECT_EQ(computer.spooler.printers.front().jobs, 2u);
    EXPECT_EQ(computer.spooler.drivers.size(), 2u);
    EXPECT_TRUE(XVUtils::CPathUtils::DirectoryExists(drivers / Rig::kHardwareId));

    EXPECT_EQ(OpenUsb(stays.printerPort).Uninstall(nullptr, false), S_OK);
    EXPECT_FALSE(XVUtils::CPathUtils::DirectoryExists(drivers / Rig::kHardwareId));
}

TEST_F(UsbUninstall, SparesTheComputersOwnContainer)
{
    // Windows gives this container ID to the computer itself, so clearing the whole container
    // would take the PCI node too.
    const std::wstring builtIn = L"{00000000-0000-0000-FFFF-FFFFFFFFFFFF}";
    const CUsbPrinter printer(computer);
    printer.Node(printer.deviceId).EnumKey().Set(L"ContainerID", builtIn);
    AddToContainer(L"PCI\\VEN_1&DEV_2\\3", builtIn);

    EXPECT_EQ(OpenUsb(printer.serialNumber).Uninstall(nullptr, false), S_OK);
    EXPECT_EQ(computer.tree.InstanceIds(), std::vector<std::wstring>{L"PCI\\VEN_1&DEV_2\\3"});
}

TEST_F(UsbUninstall, AFailureIsNotHiddenByTheContainersRemovalAndKeepsTheDrivers)
{
    const CUsbPrinter printer(computer);
    IDevice& device = OpenUsb(printer.serialNumber);
    // Fails a single call; whatever is removed successfully after it must not replace the access
    // error as the result.
    computer.calls.FailOnce("SetupDiCallClassInstaller", ERROR_ACCESS_DENIED);

    EXPECT_EQ(device.Uninstall(nullptr, true), E_DM_ACCESSDENIED);
    EXPECT_EQ(computer.spooler.drivers.size(), 2u);
}

TEST_F(UsbUninstall, ARestartIsReportedWhoeverAsksForIt)
{
    const std::function<void(const CUsbPrinter&)> askers[] = {
        [&](const CUsbPrinter& printer) { printer.Node(printer.scanId).needsRestart = true; },
        [&](const CUsbPrinter& printer) { AddToContainer(L"SWD\\X\\1", printer.containerId).needsRestart = true; },
        [&](const CUsbPrinter&) { computer.calls.FailOnce("DeletePrinterDriverExW", ERROR_SUCCESS_REBOOT_REQUIRED); },
        [&](const CUsbPrinter&) { computer.calls.FailOnce("DeleteMonitorW", ERROR_SUCCESS_RESTART_REQUIRED, 2); },
    };
    for (const auto& ask : askers) {
        const CUsbPrinter printer(computer);
        ask(printer);
        // The restart code must not stand for unfinished work, so the tree has to be empty as
        // well.
        EXPECT_EQ(OpenUsb(printer.serialNumber).Uninstall(nullptr, false), E_DM_REBOOTREQUIRED);
        EXPECT_TRUE(computer.tree.Nodes().empty());
    }
}

TEST_F(UsbUninstall, ANodeOfTheContainerThatStaysIsAFailure)
{
    const CUsbPrinter printer(computer);
    AddToContainer(L"SWD\\X\\1", printer.containerId).removalError = ERROR_DEV_NOT_EXIST;
    EXPECT_EQ(OpenUsb(printer.serialNumber).Uninstall(nullptr, false), E_DM_DEVICENOTAVAILABLE);
}

TEST_F(UsbUninstall, JobsAndDriversThatStayAreNoFailure)
{
    const CUsbPrinter printer(computer);
    computer.spooler.printers.front().jobs = 1;
    // Both refusals last for the whole test, unlike FailOnce, so a retry cannot succeed.
    computer.calls.Fail("SetPrinterW", ERROR_ACCESS_DENIED);
    computer.calls.Fail("DeletePrinterDriverExW", ERROR_GEN_FAILURE);

    EXPECT_EQ(OpenUsb(printer.serialNumber).Uninstall(nullptr, false), S_OK);
    EXPECT_TRUE(computer.tree.Nodes().empty());
    EXPECT_EQ(computer.calls.Count("DeletePrinterDriverExW"), 2u);
}

TEST_F(UsbUninstall, NothingMoreIsRemovedAfterACancel)
{
    const CUsbPrinter printer(computer);
    IDevice& device = OpenUsb(printer.serialNumber);

    // Cancels at report 1, then 2, and so on, until a run has got as far as removing something;
    // that run must still end as cancelled.
    for (unsigned cancelAt = 1; computer.setup.removed.empty(); ++cancelAt) {
        TestSupport::CRecordingProgress progress(cancelAt);
        ASSERT_EQ(device.Uninstall(&progress, false), Error_Cancelled);
    }
    EXPECT_EQ(computer.setup.removed, std::vector{printer.diskId});
    EXPECT_EQ(computer.spooler.drivers.size(), 2u);
}

} // namespace
