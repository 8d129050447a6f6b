#include "rig/computer/NetworkDrivers.h"

#include "rig/computer/PortMonitors.h"

#include <devguid.h>

namespace Rig {

namespace {

template <typename IsTaken>
std::wstring FreeName(const std::wstring& stem, IsTaken isTaken)
{
    std::wstring name = stem;
    for (int number = 2; isTaken(name); ++number)
        name = stem + L" #" + std::to_wstring(number);
    return name;
}

// Only a well-formed list matches.
bool HasHardwareId(const CDeviceNode& node, const wchar_t* id)
{
    const auto ids = node.properties.find(CM_DRP_HARDWAREID);
    return ids != node.properties.end() && ids->second == Value::List({id});
}

void InstallScanner(CComputer& computer, const std::wstring& productFolder, CDeviceNode& node)
{
    const std::wstring name = FreeName(std::wstring(kModelName) + L" (NET)", [&](const std::wstring& candidate) {
        return std::ranges::any_of(computer.tree.Nodes(), [&](CDeviceNode* other) {
            return other->Class() == GUID_DEVCLASS_IMAGE && other->DriverKey().Text(L"FriendlyName") == candidate;
        });
    });
    node.InstallDriver(kNetworkScanDriver)
        .Set(L"FriendlyName", name)
        .SubKey(L"DeviceData")
        .Set(L"ProductFolder", productFolder);
}

} // namespace

Printer& AddPrintQueue(CComputer& computer, CDeviceNode& node, const std::wstring& stem, const std::wstring& port,
                       const std::wstring& driver)
{
    CSpooler& spooler = computer.spooler;
    const std::wstring hardwareId = node.properties[CM_DRP_HARDWAREID].Text();
    node.SetClass(GUID_DEVCLASS_PRINTER).InstallDriver(driver);
    if (!FindByName(spooler.drivers, driver))
        spooler.drivers.push_back({driver, hardwareId});

    Printer printer{FreeName(stem, [&](const std::wstring& name) { return FindByName(spooler.printers, name); }), port,
                    driver};
    printer.data = {{L"PnPData\\DeviceInstanceId", node.InstanceId()},
                    {L"PnPData\\HardwareID", hardwareId},
                    {L"DsSpooler\\driverName", driver},
                    {L"PrinterDriverData\\Model", kModelName}};
    return spooler.printers.emplace_back(std::move(printer));
}

DWORD InstallNetworkDriver(CComputer& computer, const std::wstring& productFolder, CDeviceNode& node)
{
    if (HasHardwareId(node, kNetworkScanId)) {
        InstallScanner(computer, productFolder, node);
        return ERROR_SUCCESS;
    }

    const std::wstring port = node.Parameters().Text(L"PortName");
    if (!FindByName(computer.spooler.ports, port))
        return ERROR_UNKNOWN_PORT;
    const std::wstring name = std::wstring(kModelName) + L" (Network)";
    if (HasHardwareId(node, kNetworkFaxId))
        AddPrintQueue(computer, node, L"Fax - " + name, port, kNetworkFaxDriver);
    else
        AddPrintQueue(computer, node, name, port, kNetworkPrintDriver);
    return ERROR_SUCCESS;
}

void AddNetworkDrivers(CComputer& computer, const CProductFolder& folder)
{
    AddDiscoveryMonitor(computer, kModelName);
    AddLocalPortMonitor(computer);
    computer.setup.onInstallerRequest = [&computer, name = folder.Name()](DI_FUNCTION request, CDeviceNode& node) {
        const bool matches = HasHardwareId(node, kNetworkPrintId) || HasHardwareId(node, kNetworkFaxId) ||
                             (HasHardwareId(node, kNetworkScanId) && node.Class() == GUID_DEVCLASS_IMAGE);
        if (request == DIF_SELECTBESTCOMPATDRV && !matches)
            return DWORD{ERROR_NO_COMPAT_DRIVERS};
        return request == DIF_INSTALLDEVICE ? InstallNetworkDriver(computer, name, node) : DWORD{ERROR_SUCCESS};
    };
}

} // namespace Rig
