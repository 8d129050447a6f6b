#include "devicemanager/DeviceClasses.h"
#include "tests/devicemanager/ComputerFixture.h"

using namespace XVDeviceManager;
using XVUtils::ci_wstring;
using XVUtils::ToCi;
using XVUtils::ToWide;

namespace {

using Texts = std::vector<std::wstring>;

// The friendly name, the driver name and the address; nothing when the device lacks the function.
Texts Describe(IDevice& device, FunctionType type)
{
    IDeviceFunction* function = nullptr;
    if (FAILED(device.GetFunction(type, &function)))
        return {};
    EXPECT_EQ(function->GetFunctionType(), type);
    return {ToWide(function->GetFriendlyName()), ToWide(function->GetDriverName()), ToWide(function->GetAddress())};
}

class USBDevice : public TestSupport::CComputerFixture {
protected:
    IUSBDevice& Open()
    {
        IUSBDevice* device = nullptr;
        EXPECT_EQ(OpenUsb(printer.serialNumber).QueryUSBDevice(&device), S_OK);
        return *device;
    }

    const Rig::CUsbPrinter printer{computer};
};

TEST_F(USBDevice, EachFunctionHasItsOwnNamesAndAddress)
{
    const Rig::CUsbPrinter second(computer);
    for (const auto& [own, link] :
         {std::pair{&printer, L"REST(\\\\.\\Usbscan1)"}, {&second, L"REST(\\\\.\\Usbscan3)"}}) {
        IDevice& device = OpenUsb(own->serialNumber);
        EXPECT_EQ(Describe(device, FunctionType_Scan), (Texts{own->friendlyName, L"QZ KW5172 Scanner", own->scanPath}));
        EXPECT_EQ(Describe(device, FunctionType_REST), (Texts{link, L"QZ KW5172 REST", own->restPath}));
        EXPECT_EQ(Describe(device, FunctionType_Print),
                  (Texts{own->printerName, L"QZ KW5172 Printer", own->printPath}));
        EXPECT_EQ(Describe(device, FunctionType_Fax), (Texts{own->faxName, L"QZ KW5172 Fax", own->faxPath}));
        EXPECT_EQ(Describe(device, FunctionType_Storage), (Texts{L"QZ KW5172 USB Device", L"Disk drive", own->drive}));
        EXPECT_EQ(device.GetContainerID(), ToCi(own->containerId));
        EXPECT_FALSE(device.HasBadDevNode());
    }
}

TEST_F(USBDevice, IsAUsbDeviceAndNothingElse)
{
    IUSBDevice& device = Open();
    INetworkDevice* network = nullptr;
    IBluetoothDevice* bluetooth = nullptr;

    EXPECT_EQ(device.GetConnectionType(), ConnectionType_USB);
    EXPECT_EQ(device.GetDevNodeInstanceID(), ToCi(printer.deviceId));
    EXPECT_EQ(device.QueryNetworkDevice(&network), E_DM_NOINTERFACE);
    EXPECT_EQ(device.QueryBluetoothDevice(&bluetooth), E_DM_NOINTERFACE);
    EXPECT_EQ(device.QueryUSBDevice(nullptr), E_DM_INVALIDARG);
    EXPECT_FALSE(device.IsWSDDevice());
    EXPECT_EQ(device.Install(nullptr), E_DM_ALREADYINSTALLED);
}

TEST_F(USBDevice, RefreshFollowsTheTreeAndTellsAMissingFunctionFromAnEmptyDevice)
{
    IDevice& device = Open();
    device.SetSecureConnection(true);
    IDeviceFunction* function = nullptr;

    computer.tree.Remove(printer.Node(printer.scanId));
    ASSERT_EQ(device.Refresh(nullptr), S_OK);
    for (const FunctionType type : {FunctionType{0}, FunctionType_Scan, FunctionType_Reserved, FunctionType{7}})
        EXPECT_EQ(device.GetFunction(type, &function), E_DM_NOTSUPPORTED);
    EXPECT_TRUE(device.HasAnyFunction({FunctionType_Scan, FunctionType_Fax}));
    EXPECT_FALSE(device.HasAnyFunction({FunctionType_Scan}));

    for (const std::wstring& id : {printer.restId, printer.printId, printer.faxId, printer.diskId})
        computer.tree.Remove(printer.Node(id));
    ASSERT_EQ(device.Refresh(nullptr), S_OK);
    EXPECT_EQ(device.GetFunction(FunctionType_Scan, &function), E_DM_DEVICENOTAVAILABLE);
    EXPECT_EQ(function, nullptr);
    EXPECT_TRUE(device.GetSecureConnection());
}

TEST_F(USBDevice, JudgesANodeByItsFlagsAndItsDriver)
{
    const struct {
        Rig::Value flags;
        const wchar_t* driver;
        bool bad;
        bool withoutDriver;
    } cases[] = {
        {0, L"", true, true},          {0x20000, L"Scanner", false, false},
        {0x400, L"", true, false},     {L"0", L"Scanner", true, false},
        {0, L"Scanner", false, false},
    };

    IUSBDevice& device = Open();
    for (const auto& [flags, driver, bad, withoutDriver] : cases) {
        SCOPED_TRACE(testing::PrintToString(flags.bytes));
        printer.Node(printer.scanId).properties[CM_DRP_CONFIGFLAGS] = flags;
        printer.ScannerKey().Set(L"DriverDesc", driver);
        ASSERT_EQ(device.Refresh(nullptr), S_OK);

        EXPECT_EQ(device.HasBadDevNode(), bad);
        EXPECT_EQ(device.HasDevNodeWithoutDriver(), withoutDriver);
        EXPECT_EQ(device.GetBadDevNodeInstanceIDList(), std::vector<ci_wstring>(bad, ToCi(printer.scanId)));
        EXPECT_TRUE(device.HasFunction(FunctionType_Scan));
    }
}

TEST_F(USBDevice, ARestNodeWithoutItsInterfaceIsBad)
{
    printer.Node(printer.restId).interfaces.clear();
    printer.Node(printer.restId).DriverKey().Erase(L"CreateFileName");

    IDevice& device = Open();
    EXPECT_EQ(Describe(device, FunctionType_REST), (Texts{L"", L"QZ KW5172 REST", L""}));
    EXPECT_TRUE(device.HasBadDevNode());
}

TEST_F(USBDevice, OnlyAMarkedQueueOrAStubIsTheFax)
{
    Rig::CDeviceNode& fax = printer.Node(printer.faxId);
    printer.Node(printer.restId).Parameters().Set(L"FaxStub", 1);
    IDevice& device = Open();

    for (const int mark : {0, 2}) {
        fax.Parameters().Set(L"Fax", mark);
        ASSERT_EQ(device.Refresh(nullptr), S_OK);
        EXPECT_FALSE(device.HasFunction(FunctionType_Fax));
        EXPECT_EQ(Describe(device, FunctionType_Print).at(0), printer.printerName);
    }

    fax.SetClass(kUsbClass).Parameters().Set(L"FaxStub", 1);
    ASSERT_EQ(device.Refresh(nullptr), S_OK);
    EXPECT_EQ(Describe(device, FunctionType_Fax), (Texts{L"FaxStub", L"QZ KW5172 Fax", printer.faxPath}));
}

TEST_F(USBDevice, TheModelNameIsThePrintersOrElseThatOfADriver)
{
    IDevice& known = Open();
    printer.Node(printer.printId).DriverKey().Erase(L"ModelName");
    ASSERT_EQ(known.Refresh(nullptr), S_OK);
    EXPECT_EQ(known.GetModelName(), Rig::kModelName);

    IDevice& device = Open();
    for (const auto& [id, name] : {std::pair{printer.restId, L"QZ KW5172 REST"},
                                   {printer.diskId, L"Disk drive"},
                                   {printer.faxId, L"QZ KW5172 Fax"},
                                   {printer.scanId, L"QZ KW5172 Scanner"},
                                   {printer.printId, L"QZ KW5172 Printer"}}) {
        EXPECT_EQ(device.GetModelName(), name);
        printer.Node(id).DriverKey().Erase(L"DriverDesc");
        ASSERT_EQ(device.Refresh(nullptr), S_OK);
    }
    EXPECT_EQ(device.GetModelName(), L"QZ KW5172 Printer");
}

TEST_F(USBDevice, UninstallingLeavesNothingOfTheOnlyDevice)
{
    IDevice& device = Open();
    EXPECT_EQ(device.Uninstall(nullptr, false), S_OK);

    EXPECT_EQ(computer.tree.InstanceIds(), Texts{});
    EXPECT_TRUE(computer.spooler.printers.empty());
    EXPECT_TRUE(computer.spooler.drivers.empty());
    EXPECT_EQ(computer.spooler.monitors.size(), 1u) << "the system's own";

    EXPECT_FALSE(device.IsInstalled());
    EXPECT_EQ(device.Uninstall(nullptr, false), E_DM_DEVICENOTAVAILABLE);
    EXPECT_EQ(device.Install(nullptr), E_DM_NOTSUPPORTED);
}

} // namespace
