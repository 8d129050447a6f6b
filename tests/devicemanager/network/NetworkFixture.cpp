#include "tests/devicemanager/network/NetworkFixture.h"

#include "winapi/Text.h"

#include <stdexcept>

namespace TestSupport {

using namespace XVDeviceManager;
using XVUtils::ToWide;

BOOL CFakeWindows::GetVersionEx(LPOSVERSIONINFOW info)
{
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    info->dwMajorVersion = 6;
    info->dwMinorVersion = static_cast<DWORD>(version);
    return TRUE;
}

void CFakeWindows::Sleep(DWORD milliseconds)
{
    CFakeClock::Sleep(milliseconds);
    if (onSleep)
        onSleep();
}

DWORD CFakeWindows::WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all, DWORD timeout)
{
    return onWait ? onWait(timeout) : CFakeClock::WaitForMultipleObjects(count, handles, all, timeout);
}

BOOL CFakeWindows::WriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped)
{
    if (calls && ::GetFileType(file) == FILE_TYPE_DISK && Rig::CSystemCall(*calls).Fails())
        return FALSE;
    return CFakeClock::WriteFile(file, data, size, written, overlapped);
}

ULONG CLoopbackAdapter::GetAdaptersAddresses(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES adapters, PULONG)
{
    m_network.sin_family = AF_INET;
    m_network.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    m_prefix.Address.lpSockaddr = reinterpret_cast<sockaddr*>(&m_network);
    m_prefix.PrefixLength = 8;
    *adapters = {};
    adapters->OperStatus = IfOperStatusUp;
    adapters->FirstPrefix = &m_prefix;
    return ERROR_SUCCESS;
}

CNetworkFixture::CNetworkFixture(DWORD apartmentModel)
    : apartment(apartmentModel), network(computer.calls, kDiscoveryClass)
{
    windows.calls = &computer.calls;
    product.Configure(L"NetworkCommunicator", L"DiscoveryObj", Rig::GuidText(kDiscoveryClass));
    Rig::AddNetworkDrivers(computer, product);
}

CNetworkFixture::~CNetworkFixture()
{
    EXPECT_EQ(network.LiveObjects(), 0U);
    EXPECT_EQ(wsd.LiveObjects(), 0U);
}

CNetworkFixture::Device& CNetworkFixture::Keep(HRESULT result, IDevice* device)
{
    if (result != S_OK)
        throw std::runtime_error(XVWinApi::Narrow(XVWinApi::Format(L"no device: 0x%08X", result), CP_UTF8));
    return dynamic_cast<Device&>(CloseAtEnd(device));
}

CNetworkFixture::Device& CNetworkFixture::Open(const std::wstring& id)
{
    IDevice* device = nullptr;
    const HRESULT hr = manager->OpenDevice(id.c_str(), ConnectionType_Network, &device, nullptr, false);
    return Keep(hr, device);
}

CNetworkFixture::Device& CNetworkFixture::Discover(const Rig::LanDevice& device)
{
    network.devices = {device};
    wsd.devices = {device};
    IDevice* found = nullptr;
    const HRESULT hr = manager->FindNetworkDevice(device.ipAddress.c_str(), &found, nullptr);
    return Keep(hr, found);
}

HRESULT CNetworkFixture::TryOpen(const std::wstring& id)
{
    IDevice* device = nullptr;
    const HRESULT hr = manager->OpenDevice(id.c_str(), ConnectionType_Network, &device, nullptr, false);
    if (device)
        CloseAtEnd(device);
    return hr;
}

CNetworkFixture::Names CNetworkFixture::Inventory()
{
    Names things = computer.tree.InstanceIds();
    for (const Rig::Printer& printer : computer.spooler.printers)
        things.push_back(L"queue " + printer.name);
    for (const Rig::PrinterPort& port : computer.spooler.ports)
        things.push_back(L"port " + port.name);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(product.DataFolder())) {
        if (entry.is_regular_file())
            things.push_back(L"file " + entry.path().filename().wstring());
    }
    std::ranges::sort(things);
    return things;
}

std::wstring CNetworkFixture::SettingsFile(const std::wstring& id) const
{
    return product.DataFolder() / L"NetworkDevices" / (id + L".ini");
}

std::wstring CNetworkFixture::Setting(const std::wstring& id, const wchar_t* section, const wchar_t* key) const
{
    wchar_t value[MAX_PATH] = {};
    GetPrivateProfileStringW(section, key, L"", value, MAX_PATH, SettingsFile(id).c_str());
    return value;
}

CNetworkFixture::Functions CNetworkFixture::FunctionsOf(IDevice& device)
{
    Functions functions;
    for (const FunctionType type : {FunctionType_REST, FunctionType_Fax, FunctionType_Scan, FunctionType_Print}) {
        if (IDeviceFunction* function = nullptr; SUCCEEDED(device.GetFunction(type, &function))) {
            functions[type] = {ToWide(function->GetFriendlyName()), ToWide(function->GetDriverName()),
                               ToWide(function->GetAddress())};
        }
    }
    return functions;
}

CNetworkFixture::Names CNetworkFixture::SerialNumbersOf(const IDevices& devices)
{
    Names serialNumbers;
    for (unsigned index = 0; index < devices.GetCount(); ++index)
        serialNumbers.push_back(ToWide(devices.GetDevice(index)->GetSerialNumber()));
    return serialNumbers;
}

Rig::LanDevice CNetworkFixture::OnNetwork(const Rig::CNetworkPrinter& printer, const std::wstring& address)
{
    return {printer.serialNumber, printer.guid, printer.mac, printer.hostName, address};
}

} // namespace TestSupport
