// How a network device gets its settings file, its device nodes and its printer ports.

#include "devicemanager/DeviceClasses.h"
#include "devicemanager/Exceptions.h"
#include "devicemanager/PrintUtil.h"
#include "devicemanager/network/NetworkDevice.h"
#include "devicemanager/network/NewDevNode.h"
#include "utils/OSVersionUtils.h"
#include "utils/StringUtils.h"
#include "winapi/RegistryApi.h"
#include "winapi/ScopeExit.h"
#include "winapi/SetupApi.h"

XV_LOG_SOURCE_FILE_AS(DeviceManagerLib, "NetworkDevice.cpp");

namespace XVDeviceManager {

using namespace XVUtils;
using namespace XVWinApi;

namespace {

constexpr wchar_t kDefaultRestPort[] = L"8080";
constexpr wchar_t kScannerPortNumber[] = L"1";
constexpr size_t kMaxNetworkDeviceIdLength = 260;

// What the product's driver packages match.
std::wstring MakeHardwareId(const std::wstring& serviceName, const wchar_t* suffix)
{
    return L"MF\\" + serviceName + L"&WSD&IP_" + suffix;
}

HRESULT CreateNodeKey(HDEVINFO set, SP_DEVINFO_DATA& node, DWORD keyType, UniqueRegKey& key)
{
    key.reset(g_pSetupApi->CreateDevRegKey(set, &node, DICS_FLAG_GLOBAL, 0, keyType, nullptr, nullptr));
    XV_FAIL_IF(!key, E_DM_FAIL, L"CreateDevRegKey failed with error = %d", ::GetLastError());
    return S_OK;
}

LSTATUS WriteText(HKEY key, const wchar_t* name, const ci_wstring& text)
{
    const auto size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
    return g_pRegistryApi->SetValue(key, name, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), size);
}

HRESULT WritePortName(HDEVINFO set, SP_DEVINFO_DATA& node, const ci_wstring& portName)
{
    UniqueRegKey key;
    XV_RETURN_IF_FAILED(CreateNodeKey(set, node, DIREG_DEV, key));
    const LSTATUS status = WriteText(key.get(), L"PortName", portName);
    XV_FAIL_IF(status != ERROR_SUCCESS, E_DM_FAIL, L"g_pRegistryApi->SetValue failed with error = %d", status);
    return S_OK;
}

} // namespace

HRESULT CNetworkDevice::Install(IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(IsInstalled() && !m_hasBadDevNode, E_DM_ALREADYINSTALLED);

    CRestartTracker restart;
    if (const HRESULT hr = restart.Absorb(InstallServices(progress)); FAILED(hr)) {
        RollBackInstall();
        XV_RETURN(hr);
    }
    m_hasBadDevNode = false;
    XV_RETURN(restart.Result());
}

HRESULT CNetworkDevice::InstallServices(IProgress* progress)
try {
    XV_RETURN_IF(progress && !progress->Refresh(), Error_Cancelled);
    XV_FAIL_IF(!SaveDeviceInfo(), E_DM_FAIL, L"SaveDeviceInfo failed");

    const std::wstring serviceName = GetServiceName();
    const auto install = [&](FunctionType type, IProgress* step) {
        switch (type) {
        case FunctionType_Print:
            return InstallPrint(serviceName, step);
        case FunctionType_Scan:
            return InstallScan(serviceName, step);
        case FunctionType_Fax:
            return InstallFax(serviceName, step);
        default:
            return InstallConfig();
        }
    };
    return ForEachService({FunctionType_Print, FunctionType_Scan, FunctionType_Fax, FunctionType_REST}, progress,
                          install);
}
XV_DM_CATCH_RETURN(E_DM_FAIL)

void CNetworkDevice::RollBackInstall()
{
    if (const HRESULT hr = Uninstall(nullptr, true); FAILED(hr))
        XV_LOG_ERROR(L"Uninstall failed with %d", hr);
}

std::wstring CNetworkDevice::GetServiceName() const
{
    constexpr ci_wstring_view kMaker = L"QZ ";
    std::wstring name = ToWide(m_modelName).substr(m_modelName.starts_with(kMaker) ? kMaker.size() : 0);
    std::ranges::replace(name, L' ', L'_');
    return name;
}

HRESULT CNetworkDevice::InstallPrint(const std::wstring& serviceName, IProgress* progress)
{
    XV_LOG_FUNCTION();
    const bool useWsd = COSVersionUtils::IsWindows8OrLater() && !m_offSubNet;
    XV_RETURN(useWsd ? InstallWsdPrint(progress) : InstallPortMonitorPrint(serviceName, progress));
}

// Here and for the other services, a node that is known is kept, but it is recorded and loaded once more: a removal
// that failed has cleared its function, and a forced one has deleted the settings file too.
HRESULT CNetworkDevice::InstallPortMonitorPrint(const std::wstring& serviceName, IProgress* progress)
{
    SaveWsdInstall(false);
    CRestartTracker restart;
    if (m_printer.instanceId.empty()) {
        XV_RETURN_IF_FAILED(restart.Absorb(InstallService(L"Printer", nullptr, MakeHardwareId(serviceName, L"PRINT"),
                                                          SetPrinterParams, m_printer.instanceId, progress)));
    }
    XV_RETURN_IF_FAILED(RecordPrinter());
    return restart.Result();
}

HRESULT CNetworkDevice::RecordPrinter()
{
    XV_FAIL_IF(!SavePrinterInfo(), E_DM_FAIL, L"SavePrinterInfo failed");
    XV_FAIL_IF(!LoadPrinterInfo(), E_DM_FAIL, L"LoadPrinterInfo failed");
    SetPrinterContainerID(FindFunction(FunctionType_Print)->GetFriendlyName());
    return S_OK;
}

HRESULT CNetworkDevice::InstallScan(const std::wstring& serviceName, IProgress* progress)
{
    XV_LOG_FUNCTION();
    CRestartTracker restart;
    if (m_scannerInstanceId.empty()) {
        XV_RETURN_IF_FAILED(
            restart.Absorb(InstallService(L"Scanner", &kImageClass, MakeHardwareId(serviceName, L"SCAN"),
                                          SetScannerParams, m_scannerInstanceId, progress)));
    }
    XV_FAIL_IF(!SaveScannerInfo(), E_DM_FAIL, L"SaveScannerInfo failed");
    XV_FAIL_IF(!LoadScannerInfo(), E_DM_FAIL, L"LoadScannerInfo failed");
    XV_RETURN(restart.Result());
}

HRESULT CNetworkDevice::InstallFax(const std::wstring& serviceName, IProgress* progress)
{
    XV_LOG_FUNCTION();
    CRestartTracker restart;
    if (m_fax.instanceId.empty()) {
        XV_RETURN_IF_FAILED(restart.Absorb(InstallService(L"Printer", nullptr, MakeHardwareId(serviceName, L"FAX"),
                                                          SetFaxParams, m_fax.instanceId, progress)));
    }
    XV_FAIL_IF(!SaveFaxInfo(), E_DM_FAIL, L"SaveFaxInfo failed");
    XV_FAIL_IF(!LoadFaxInfo(), E_DM_FAIL, L"LoadFaxInfo failed");
    SetPrinterContainerID(FindFunction(FunctionType_Fax)->GetFriendlyName());
    XV_RETURN(restart.Result());
}

HRESULT CNetworkDevice::InstallConfig()
{
    XV_LOG_FUNCTION();
    std::wstring host;
    std::wstring port;
    CStringUtils::SplitHostAndPort(ToWide(m_ipAddress), host, port);
    m_portNumber = port.empty() ? kDefaultRestPort : port.c_str();
    XV_FAIL_IF(!SaveConfigInfo(), E_DM_FAIL, L"SaveConfigInfo failed");
    XV_FAIL_IF(!LoadConfigInfo(), E_DM_FAIL, L"LoadConfigInfo failed");
    XV_RETURN(S_OK);
}

HRESULT CNetworkDevice::InstallService(const wchar_t* deviceName, const GUID* setupClass,
                                       const std::wstring& hardwareId, ParamsWriter writeParams, ci_wstring& instanceId,
                                       IProgress* progress)
{
    XV_LOG_FUNCTION();
    constexpr unsigned kOwnSteps = 3;
    CProgressAggregator steps(progress, kOwnSteps + CNewDevNode::kInstallSteps);
    CRestartTracker restart;
    {
        CNewDevNode node(deviceName, setupClass);
        XV_RETURN_IF_FAILED(node.CreateSet());
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);
        XV_RETURN_IF_FAILED(node.Register(m_modelName, hardwareId));
        XV_RETURN_IF(!steps.NextStep(), Error_Cancelled);
        if (writeParams)
            XV_RETURN_IF_FAILED(writeParams(*this, node.GetSet(), node.GetData()));
        XV_RETURN_IF_FAILED(restart.Absorb(node.InstallDriver(steps)));
        XV_RETURN_IF_FAILED(node.Keep(instanceId));
    }
    XV_RETURN(steps.NextStep() ? restart.Result() : Error_Cancelled);
}

HRESULT CNetworkDevice::SetPrinterParams(CNetworkDevice& device, HDEVINFO set, SP_DEVINFO_DATA& node)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF_FAILED(device.CreatePrinterPort(device.m_serialNumber, false));
    XV_RETURN(WritePortName(set, node, device.m_printer.portName));
}

HRESULT CNetworkDevice::SetFaxParams(CNetworkDevice& device, HDEVINFO set, SP_DEVINFO_DATA& node)
{
    XV_LOG_FUNCTION();

    // CreatePrinterPort records every port as the printer's.
    ci_wstring printerPort = device.m_printer.portName;
    const ScopeExit restore([&] { device.m_printer.portName = std::move(printerPort); });
    XV_RETURN_IF_FAILED(device.CreatePrinterPort(device.m_serialNumber + L"_FAX", device.IsWsdInstall()));
    device.m_fax.portName = std::move(device.m_printer.portName);
    XV_RETURN(WritePortName(set, node, device.m_fax.portName));
}

HRESULT CNetworkDevice::SetScannerParams(CNetworkDevice& device, HDEVINFO set, SP_DEVINFO_DATA& node)
{
    XV_LOG_FUNCTION();
    UniqueRegKey driverKey;
    XV_RETURN_IF_FAILED(CreateNodeKey(set, node, DIREG_DRV, driverKey));
    UniqueRegKey deviceData;
    const LSTATUS created = g_pRegistryApi->CreateKey(driverKey.get(), L"DeviceData", REG_OPTION_NON_VOLATILE,
                                                      KEY_WRITE, deviceData.put(), nullptr);
    XV_FAIL_IF(created != ERROR_SUCCESS, E_DM_FAIL, L"CreateKey failed with error = %d", created);

    const std::wstring networkDeviceId =
        Format(LR"(\%s:%s\%s:%s\%s:%s\%s:%s\%s:%s)", L"hostname", device.m_ipAddress, L"ipaddr", device.m_ipAddress,
               L"guid", device.m_guid, L"macaddr", device.m_mac, L"port", kScannerPortNumber);
    const std::pair<const wchar_t*, ci_wstring> values[] = {
        {L"NetworkDeviceID", ToCi(networkDeviceId).substr(0, kMaxNetworkDeviceIdLength)},
        {L"PortID", device.m_ipAddress},
        {L"MAC", device.m_mac},
        {L"GUID", device.m_guid},
        {L"PortNumber", kScannerPortNumber},
    };
    for (const auto& [name, text] : values) {
        const LSTATUS status = WriteText(deviceData.get(), name, text);
        XV_FAIL_IF(status != ERROR_SUCCESS, E_DM_FAIL, L"g_pRegistryApi->SetValue(%s, %s) failed with err = %d", name,
                   text, status);
    }
    XV_RETURN(S_OK);
}

HRESULT CNetworkDevice::SetPrinterContainerID(const ci_wstring& printerName) const
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(m_containerId.empty(), S_OK);
    GUID containerId{};
    XV_RETURN_IF(!CStringUtils::StringToGuid(ToWide(m_containerId), containerId), E_DM_FAIL);
    XV_RETURN(CPrintUtil::SetPrinterDataValue(printerName, containerId));
}

} // namespace XVDeviceManager
