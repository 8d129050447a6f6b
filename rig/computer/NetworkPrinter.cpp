#include "rig/computer/NetworkPrinter.h"

#include "rig/computer/NetworkDrivers.h"
#include "rig/computer/PortMonitors.h"
#include "winapi/Text.h"

#include <devguid.h>

#include <stdexcept>

namespace Rig {

using XVWinApi::Format;

CNetworkPrinter::CNetworkPrinter(CComputer& computer, const CProductFolder& folder,
                                 const NetworkPrinterOptions& options)
    : m_computer(computer)
{
    const std::scoped_lock lock(computer.calls.Lock());
    const auto number = static_cast<unsigned>(computer.tree.Nodes().size());
    serialNumber = options.serialNumber;
    if (serialNumber.empty())
        serialNumber = Format(L"QZ%luE%u", GetCurrentProcessId(), number);
    guid = Format(L"urn:uuid:%08x-5172-4e00-9def-00000000cafe", number);
    mac = Format(L"02005172%04X", number);
    hostName = Format(L"kw5172-%u.invalid", number);

    AddNetworkDrivers(computer, folder);
    printId = AddPrinterNode(kNetworkPrintId, serialNumber, printerName);
    faxId = AddPrinterNode(kNetworkFaxId, serialNumber + L"_FAX", faxName);
    AddScannerNode(folder, options.address);

    const std::filesystem::path devices = folder.DataFolder() / L"NetworkDevices";
    std::filesystem::create_directories(devices);
    settingsFile = devices / (serialNumber + L".ini");
    WriteSettings(options.address);
}

CRegistryKey CNetworkPrinter::ScannerKey() const
{
    return m_computer.tree.ClassKey(GUID_DEVCLASS_IMAGE).SubKey(stiIndex);
}

std::wstring CNetworkPrinter::Setting(const wchar_t* section, const wchar_t* key) const
{
    wchar_t value[MAX_PATH] = {};
    GetPrivateProfileStringW(section, key, L"", value, MAX_PATH, settingsFile.c_str());
    return value;
}

void CNetworkPrinter::ChangeSetting(const wchar_t* section, const wchar_t* key, const std::wstring& value) const
{
    if (!WritePrivateProfileStringW(section, key, value.c_str(), settingsFile.c_str()))
        throw std::runtime_error("the network device's settings file cannot be written");
}

CDeviceNode& CNetworkPrinter::AddNode(const std::wstring& deviceName, const wchar_t* hardwareId) const
{
    CDeviceNode& node = m_computer.tree.Add(m_computer.tree.FreeRootId(deviceName));
    node.properties[CM_DRP_HARDWAREID] = Value::List({hardwareId});
    return node;
}

std::wstring CNetworkPrinter::AddPrinterNode(const wchar_t* hardwareId, const std::wstring& port,
                                             std::wstring& queueName) const
{
    m_computer.spooler.ports.push_back({port, AddDiscoveryMonitor(m_computer, kModelName)});
    CDeviceNode& node = AddNode(L"Printer", hardwareId);
    node.Parameters().Set(L"PortName", port);
    InstallNetworkDriver(m_computer, {}, node);
    queueName = m_computer.spooler.printers.back().name;
    return node.InstanceId();
}

void CNetworkPrinter::AddScannerNode(const CProductFolder& folder, const std::wstring& address)
{
    CDeviceNode& node = AddNode(L"Scanner", kNetworkScanId).SetClass(GUID_DEVCLASS_IMAGE);
    InstallNetworkDriver(m_computer, folder.Name(), node);

    const CRegistryKey key = node.DriverKey();
    key.SubKey(L"DeviceData").Set(L"PortID", address).Set(L"MAC", mac).Set(L"GUID", guid).Set(L"PortNumber", L"1");
    scanId = node.InstanceId();
    friendlyName = key.Text(L"FriendlyName");
    stiIndex = key.Path().substr(key.Path().rfind(L'\\') + 1);
}

void CNetworkPrinter::WriteSettings(const std::wstring& address) const
{
    const std::pair<const wchar_t*, std::wstring> deviceInfo[] = {
        {L"SerialNumber", serialNumber},
        {L"ModelName", kModelName},
        {L"GUID", guid},
        {L"MAC", mac},
        {L"HostName", hostName},
        {L"IPAddress", address},
        {L"NetworkType", L"Ethernet"},
        {L"OffSubNet", L"false"},
        {L"MulticastEnabled", L"true"},
        {L"DefaultToSearchByIP", L"true"},
        {L"WSDInstall", L"false"},
    };
    for (const auto& [key, value] : deviceInfo)
        ChangeSetting(L"DeviceInfo", key, value);
    ChangeSetting(L"PrinterInfo", L"DeviceInstanceId", printId);
    ChangeSetting(L"ScannerInfo", L"DeviceInstanceId", scanId);
    ChangeSetting(L"FaxInfo", L"DeviceInstanceId", faxId);

    const size_t colon = address.find(L':');
    ChangeSetting(L"ConfigInfo", L"PortNumber", colon == std::wstring::npos ? L"8080" : address.substr(colon + 1));
}

} // namespace Rig
