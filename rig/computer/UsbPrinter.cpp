/*
 * Builds one composite USB device inside a CComputer and records its ids, names and paths. The
 * constructor picks a free number, derives names and ports from it, adds the parent node and then
 * the interface nodes below it, and writes the matching registry, spooler and USB bus entries. The
 * parent has to come first, since AddInterfaceNode finds it through deviceId. Construction runs
 * entirely under the computer's lock. Afterwards the object holds strings rather than node
 * pointers, so later calls look the nodes up again.
 */
#include "rig/computer/UsbPrinter.h"

#include <devguid.h>

#include <stdexcept>

namespace Rig {

namespace {

constexpr GUID kUsbPrinterInterface = {0x28d78fad, 0x5a12, 0x11d1, {0xae, 0x5b, 0x00, 0x00, 0xf8, 0x03, 0xa8, 0xc2}};
constexpr GUID kDiskInterface = {0x53f56307, 0xb6bf, 0x11d0, {0x94, 0xf2, 0x00, 0xa0, 0xc9, 0x1e, 0xfb, 0x8b}};
constexpr GUID kContainerBase = {0, 0x5172, 0x4abc, {0x9d, 0xef, 0, 0, 0, 0, 0, 0}};

constexpr wchar_t kUsbMonitor[] = L"USB Monitor";
constexpr wchar_t kLanguageMonitor[] = L"QZ KW5172 Language Monitor";

// Adding 1000 and cutting the first digit pads to three digits: 7 becomes "1007" and then
// "USB007". This holds for numbers up to 999.
std::wstring UsbPort(unsigned number)
{
    return L"USB" + std::to_wstring(1000 + number).substr(1);
}

// An entry that already has the name stays as it is, even if the new item differs in its other
// fields.
template <typename Item>
void AddOnce(std::list<Item>& items, const Item& item)
{
    if (!FindByName(items, item.name))
        items.push_back(item);
}

} // namespace

CUsbPrinter::CUsbPrinter(CComputer& computer, const UsbPrinterOptions& options)
    : m_computer(computer), m_usbId(L"USB\\" + options.usbId)
{
    const std::scoped_lock lock(computer.calls.Lock());
    // Each printer takes two ports, 2n+1 for print and 2n+2 for fax, so testing the odd one is
    // enough. With USB001 taken, the number becomes 1 and USB003 is tried next.
    while (FindByName(computer.spooler.ports, UsbPort(2 * m_number + 1)))
        ++m_number;
    // The first printer has no tail; number 1 gets " #2".
    if (m_number > 0)
        m_nameTail = L" #" + std::to_wstring(m_number + 1);

    serialNumber = options.serialNumber;
    // The process id separates printers of different processes, the number those within this
    // computer: process 4321 gives "QZ4321N0", then "QZ4321N1".
    if (serialNumber.empty())
        serialNumber = L"QZ" + std::to_wstring(GetCurrentProcessId()) + L"N" + std::to_wstring(m_number);
    GUID container = kContainerBase;
    // Only the first field varies, so the first printer gets
    // {00000001-5172-4abc-9def-000000000000} and the second one starts with 00000002.
    container.Data1 = m_number + 1;
    containerId = GuidText(container);
    deviceId = m_usbId + L'\\' + serialNumber;

    CDeviceNode& device = computer.tree.Add(deviceId).SetClass(GUID_DEVCLASS_USB);
    device.properties[CM_DRP_COMPATIBLEIDS] = Value::List({L"USB\\DevClass_00", L"USB\\COMPOSITE"});
    device.InstallDriver(L"USB Composite Device").Set(L"MatchingDeviceId", L"usb\\composite");
    device.EnumKey().Set(L"ContainerID", containerId);

    AddScanner(options);
    AddQueues();
    AddRest(options);
    AddStorage();
}

void CUsbPrinter::RaiseInterrupt() const
{
    m_computer.usb.RaiseInterrupt(scannerLink, std::string(CUsbBus::kInterruptPacketSize, '\x01'));
}

CDeviceNode& CUsbPrinter::Node(const std::wstring& instanceId) const
{
    // A fresh lookup on every call means that no stored pointer can dangle after a node has been
    // removed.
    CDeviceNode* node = m_computer.tree.Find(instanceId);
    if (!node)
        throw std::logic_error("the device node has been removed");
    return *node;
}

CDeviceNode& CUsbPrinter::AddInterfaceNode(const std::wstring& number, const GUID& setupClass,
                                           const std::wstring& driver)
{
    // For number "03" the hardware id ends in "&MI_03" and the instance part is "0003".
    CDeviceNode& node = Node(deviceId).AddChild(m_usbId + L"&MI_" + number, L"00" + number).SetClass(setupClass);
    node.InstallDriver(driver);
    return node;
}

void CUsbPrinter::AddScanner(const UsbPrinterOptions& options)
{
    CDeviceNode& node = AddInterfaceNode(L"00", GUID_DEVCLASS_IMAGE, L"QZ KW5172 Scanner");
    const CRegistryKey key = node.DriverKey();
    scanId = node.InstanceId();
    scanPath = node.AddInterface(GUID_DEVCLASS_IMAGE);
    friendlyName = std::wstring(kModelName) + L" (USB)" + m_nameTail;
    // The index is the last component of the driver key's path: a path that ends in "\0001" gives
    // "0001".
    stiIndex = key.Path().substr(key.Path().rfind(L'\\') + 1);
    // Even link numbers belong to scanners and odd ones to REST interfaces, so the second printer
    // has Usbscan2 and Usbscan3.
    scannerLink = L"\\\\.\\Usbscan" + std::to_wstring(2 * m_number);

    key.Set(L"FriendlyName", friendlyName).Set(L"CreateFileName", scannerLink);
    key.SubKey(L"Events").SubKey(kScanEventName).Set(L"GUID", GuidText(kScanEventGuid));
    if (!options.productFolder.empty())
        key.SubKey(L"DeviceData").Set(L"ProductFolder", options.productFolder);

    // The scanner is reached in two ways: the link answers I/O controls, while the interface path
    // opens the named pipe, if there is one.
    m_computer.usb.ConnectScanner(node, scannerLink, options.hasInterruptPipe);
    if (!options.pipeName.empty())
        m_computer.usb.ConnectPipe(node, scanPath, options.pipeName);
}

void CUsbPrinter::AddRest(const UsbPrinterOptions& options)
{
    CDeviceNode& node = AddInterfaceNode(L"03", GUID_DEVCLASS_USB, L"QZ KW5172 REST");
    restId = node.InstanceId();
    // This interface is registered under the same class GUID as the scanner's. The "REST"
    // parameter set below tells the two nodes apart.
    restPath = node.AddInterface(GUID_DEVCLASS_IMAGE);
    node.Parameters().Set(L"REST", 1);
    node.DriverKey().Set(L"CreateFileName", L"\\\\.\\Usbscan" + std::to_wstring(2 * m_number + 1));
    if (!options.pipeName.empty())
        m_computer.usb.ConnectPipe(node, restPath, options.pipeName);
}

CDeviceNode& CUsbPrinter::AddQueue(CDeviceNode& parent, const std::wstring& hardwareId, const Printer& printer)
{
    CDeviceNode& node = parent.AddChild(L"USBPRINT\\" + hardwareId, printer.port).SetClass(GUID_DEVCLASS_PRINTER);
    node.InstallDriver(printer.driver);
    node.Parameters().Set(L"PortName", printer.port);

    CSpooler& spooler = m_computer.spooler;
    AddOnce(spooler.monitors, {kUsbMonitor});
    AddOnce(spooler.monitors, {kLanguageMonitor});
    // Monitors and drivers are shared between printers, but the port is added unconditionally,
    // because the constructor chose a free number for it.
    AddOnce(spooler.drivers, {printer.driver, L"usbprint\\" + hardwareId, kLanguageMonitor});
    spooler.ports.push_back({printer.port, kUsbMonitor});
    // The printer data ties the queue to its device node by instance id.
    spooler.printers.emplace_back(printer).data = {{L"PnPData\\DeviceInstanceId", node.InstanceId()},
                                                   {L"PnPData\\HardwareID", L"usbprint\\" + hardwareId}};
    return node;
}

void CUsbPrinter::AddQueues()
{
    printerName = kModelName + m_nameTail;
    printerPort = UsbPort(2 * m_number + 1);
    CDeviceNode& printInterface = AddInterfaceNode(L"01", GUID_DEVCLASS_USB, L"USB Printing Support");
    printPath = printInterface.AddInterface(kUsbPrinterInterface);
    CDeviceNode& print = AddQueue(printInterface, kHardwareId, {printerName, printerPort, L"QZ KW5172 Printer"});
    print.DriverKey().Set(L"ModelName", kModelName);
    printId = print.InstanceId();

    // The fax name is built from the finished printer name and so inherits its " #2" tail.
    faxName = L"Fax - " + printerName;
    faxPort = UsbPort(2 * m_number + 2);
    CDeviceNode& faxInterface = AddInterfaceNode(L"02", GUID_DEVCLASS_USB, L"USB Printing Support");
    faxPath = faxInterface.AddInterface(kUsbPrinterInterface);
    CDeviceNode& fax = AddQueue(faxInterface, L"QZKW5172_fax", {faxName, faxPort, L"QZ KW5172 Fax"});
    fax.Parameters().Set(L"Fax", 1);
    faxId = fax.InstanceId();
}

void CUsbPrinter::AddStorage()
{
    CDeviceNode& disk = AddInterfaceNode(L"04", GUID_DEVCLASS_USB, L"USB Mass Storage Device")
                            .AddChild(L"USBSTOR\\Disk&Ven_QZ&Prod_KW5172", L"0")
                            .SetClass(GUID_DEVCLASS_DISKDRIVE);
    disk.InstallDriver(L"Disk drive");
    disk.properties[CM_DRP_FRIENDLYNAME] = L"QZ KW5172 USB Device";
    diskId = disk.InstanceId();
    // Number 0 gives "E:" and number 1 "F:"; the letters last up to number 21, which is "Z:".
    drive = {static_cast<wchar_t>(L'E' + m_number), L':'};

    // The mount manager keeps the path unterminated, and with a prefix of its own.
    const std::wstring mounted = disk.AddInterface(kDiskInterface).replace(0, 4, L"_??_");
    // This constructor of Value stores exactly the given characters, whereas a plain string would
    // become REG_SZ with a terminator.
    m_computer.registry.Key(L"SYSTEM\\MountedDevices").Set(L"\\DosDevices\\" + drive, Value(REG_BINARY, mounted));
}

void CUsbPrinter::SetPlugged(bool plugged) const
{
    m_computer.usb.SetPlugged(Node(deviceId), plugged);
}

} // namespace Rig
