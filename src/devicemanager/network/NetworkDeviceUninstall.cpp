// How a network device is taken off the computer.

#include "devicemanager/DevNodeManager.h"
#include "devicemanager/Exceptions.h"
#include "devicemanager/PrintUtil.h"
#include "devicemanager/network/NetworkDevice.h"
#include "utils/FileUtils.h"
#include "winapi/ScopeExit.h"

XV_LOG_SOURCE_FILE_AS(DeviceManagerLib, "NetworkDevice.cpp");

namespace XVDeviceManager {

using namespace XVUtils;
using XVWinApi::ScopeExit;

namespace {

// A step that asks for a restart has done its work.
bool FailedOutright(HRESULT hr)
{
    return FAILED(hr) && hr != E_DM_REBOOTREQUIRED;
}

} // namespace

HRESULT CNetworkDevice::Uninstall(IProgress* progress, bool force)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(!IsInstalled(), E_DM_DEVICENOTAVAILABLE);
    XV_RETURN_IF(progress && !progress->Refresh(), Error_Cancelled);

    // Install answers its own failure with another removal, so an exception must not be answered with Install.
    try {
        const HRESULT hr = UninstallServices(progress, force);
        if (FailedOutright(hr)) {
            m_hasBadDevNode = true;
            if (FailedOutright(Install(nullptr)))
                XV_LOG_WARNING(L"Reinstall failed.");
            XV_RETURN(hr);
        }

        const std::wstring& path = m_settings.GetPath();
        XV_FAIL_IF(!CFileUtils::DeleteFileW(path), E_DM_FAIL, L"DeleteFile(%s) failed with %d", path, ::GetLastError());
        m_containerId.clear();
        m_hasBadDevNode = false;

        // Or else the next installation through the port monitor would take the printer for installed.
        if (std::exchange(m_wsdInstall, false))
            m_printer = {};
        XV_RETURN(hr);
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CNetworkDevice::UninstallServices(IProgress* progress, bool force)
{
    const auto uninstall = [&](FunctionType type, IProgress* step) {
        const ScopeExit clear([&] { ClearFunction(type); });
        switch (type) {
        case FunctionType_Fax:
            return UninstallFax(step, force);
        case FunctionType_Print:
            return UninstallPrint(step, force);
        case FunctionType_Scan:
            return UninstallScan(step, force);
        default:
            return UninstallConfig();
        }
    };
    return ForEachService({FunctionType_Fax, FunctionType_Print, FunctionType_Scan, FunctionType_REST}, progress,
                          uninstall);
}

HRESULT CNetworkDevice::UninstallPrint(IProgress* progress, bool force)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(m_wsdInstall, UninstallWSDPrint(force));

    // The driver can only be removed by its name, and only an installed node tells the name.
    if (GetDriverNameOf(FunctionType_Print).empty()) {
        if (const HRESULT hr = InstallPortMonitorPrint(GetServiceName(), progress); FailedOutright(hr)) {
            XV_LOG_WARNING(L"Attempt to re-install print because the driver name is missing failed.");
            XV_LOG_WARNING(L"CNetworkDevice::InstallPrint failed with error %d", hr);
        }
    }
    const HRESULT result = RemovePrinterNode(FunctionType_Print, m_printer, progress, force);
    XV_RETURN_IF(FailedOutright(result), result);

    if (const ci_wstring port = std::exchange(m_printer.portName, {}); !port.empty()) {
        if (const HRESULT hr = DeletePrinterPort(port, false); FAILED(hr))
            XV_FAIL(force ? result : hr, L"DeletePrinterPort(%s) failed with error %d", port, hr);
    }
    XV_RETURN(result);
}

HRESULT CNetworkDevice::UninstallFax(IProgress* progress, bool force)
{
    XV_LOG_FUNCTION();
    if (GetDriverNameOf(FunctionType_Fax).empty()) {
        if (const HRESULT hr = InstallFax(GetServiceName(), progress); FailedOutright(hr)) {
            XV_LOG_WARNING(L"Attempt to re-install fax because the driver name is missing failed.");
            XV_LOG_WARNING(L"CNetworkDevice::InstallFax failed with error %d", hr);
        }
    }
    const HRESULT result = RemovePrinterNode(FunctionType_Fax, m_fax, progress, force);
    XV_RETURN_IF(FailedOutright(result), result);

    if (const ci_wstring port = std::exchange(m_fax.portName, {}); !port.empty()) {
        if (const HRESULT hr = DeletePrinterPort(port, m_wsdInstall); FAILED(hr))
            XV_FAIL(force ? result : hr, L"DeleteFaxPort failed");
    }
    XV_RETURN(result);
}

HRESULT CNetworkDevice::UninstallScan(IProgress* progress, bool force)
{
    XV_LOG_FUNCTION();
    XV_RETURN(RemoveNode(m_scannerInstanceId, progress, force));
}

HRESULT CNetworkDevice::UninstallConfig()
{
    XV_LOG_FUNCTION();
    m_portNumber.clear();
    XV_RETURN(S_OK);
}

HRESULT CNetworkDevice::UninstallService(const ci_wstring& instanceId, IProgress* progress)
{
    XV_LOG_FUNCTION();
    XV_RETURN(CDevNodeManager().UninstallDevice(CDevNode(instanceId), progress));
}

HRESULT CNetworkDevice::RemoveNode(ci_wstring& instanceId, IProgress* progress, bool force)
{
    XV_RETURN_IF(instanceId.empty(), S_OK);
    const HRESULT hr = UninstallService(instanceId, progress);
    if (hr == Error_Cancelled) {
        // The cancellation may have come after the removal, and then the node has to be installed again.
        if (!CDevNode(instanceId).HasDeviceID())
            instanceId.clear();
        return hr;
    }
    XV_FAIL_IF(FailedOutright(hr) && hr != E_DM_DEVICENOTFOUND, force ? S_OK : hr, L"UninstallService(%s) failed",
               instanceId);
    instanceId.clear();
    return hr == E_DM_REBOOTREQUIRED ? hr : S_OK;
}

HRESULT CNetworkDevice::RemovePrinterNode(FunctionType type, PrinterNode& printer, IProgress* progress, bool force)
{
    CRestartTracker restart;
    DeletePrintJobs(type);
    XV_RETURN_IF_FAILED(restart.Absorb(RemoveNode(printer.instanceId, progress, force)));
    XV_RETURN_IF_FAILED(restart.Absorb(RemoveDriver(type, force)));
    return restart.Result();
}

void CNetworkDevice::DeletePrintJobs(FunctionType type) const
{
    const IDeviceFunction* function = FindFunction(type);
    if (!function)
        return;
    const ci_wstring& printerName = function->GetFriendlyName();
    if (const HRESULT hr = CPrintUtil::DeleteAllPrintJobs(printerName); FAILED(hr))
        XV_LOG_WARNING(L"CPrintUtil::DeleteAllPrintJobs(%s) failed with error %d", printerName, hr);
}

ci_wstring CNetworkDevice::GetDriverNameOf(FunctionType type) const
{
    const IDeviceFunction* function = FindFunction(type);
    return function ? function->GetDriverName() : ci_wstring();
}

HRESULT CNetworkDevice::RemoveDriver(FunctionType type, bool force) const
{
    XV_RETURN_IF(!HasFunction(type), S_OK);
    const ci_wstring driverName = GetDriverNameOf(type);
    const HRESULT hr = CPrintUtil::UninstallPrinterDriver(driverName);
    switch (hr) {
    case S_OK:
        return S_OK;
    case E_DM_DEVICENOTFOUND:
        XV_LOG_WARNING(L"CPrintUtil::UninstallPrinterDriver(%s) device not found", driverName);
        return S_OK;
    case E_DM_REBOOTREQUIRED:
        XV_LOG_WARNING(L"CPrintUtil::UninstallPrinterDriver(%s) requires reboot", driverName);
        return hr;
    case E_DM_ACCESSDENIED: // Another printer still uses it.
        XV_LOG_INFO(0, L"CPrintUtil::UninstallPrinterDriver(%s) access denied error", driverName);
        return S_OK;
    default:
        XV_LOG(type == FunctionType_Fax ? XVLogging::LOGF_WARNING : XVLogging::LOGF_ERROR,
               L"CPrintUtil::UninstallPrinterDriver(%s) failed with error %d", driverName, hr);
        return force ? S_OK : hr;
    }
}

} // namespace XVDeviceManager
