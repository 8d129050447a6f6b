// The printer ports of a network device.

#include "devicemanager/Exceptions.h"
#include "devicemanager/PortData.h"
#include "devicemanager/network/NetworkDevice.h"
#include "winapi/ScopeExit.h"
#include "winapi/SpoolerApi.h"

XV_LOG_SOURCE_FILE_AS(DeviceManagerLib, "NetworkDevice.cpp");

namespace XVDeviceManager {

using XVUtils::ci_wstring;
using XVWinApi::g_pSpoolerApi;

namespace {

PortMonitor MonitorFor(bool wsdInstall)
{
    return wsdInstall ? PortMonitor::LocalPort : PortMonitor::Discovery;
}

// True only when the spooler delivered the command and the monitor carried it out.
template <typename Data>
bool Send(HANDLE monitor, const wchar_t* command, Data& data, DWORD& status)
{
    DWORD needed = 0;
    status = ERROR_SUCCESS;
    return g_pSpoolerApi->XcvData(monitor, command, data.GetData(), data.GetDataSize(), nullptr, 0, &needed, &status) &&
           status == ERROR_SUCCESS;
}

} // namespace

HRESULT CNetworkDevice::CreatePrinterPort(const ci_wstring& portName, bool wsdInstall)
{
    XV_LOG_FUNCTION();
    try {
        CPortData port(MonitorFor(wsdInstall));
        XV_RETURN_IF_FAILED(port.OpenTransceiveInterface(m_modelName));
        XV_RETURN_IF_FAILED(port.SetPortData(portName, m_serialNumber, m_modelName));

        DWORD status = ERROR_SUCCESS;
        if (!Send(port.GetTransceiveHandle(), L"AddPort", port, status)) {
            XV_FAIL_IF(status != ERROR_ALREADY_EXISTS, E_DM_FAIL, L"XcvData \"AddPort\" returned = %d", status);
            XV_LOG_DEBUG(L"XcvData \"AddPort\" returned ERROR_ALREADY_EXISTS");
            XV_FAIL_IF(!Send(port.GetTransceiveHandle(), L"ConfigPort", port, status), E_DM_FAIL,
                       L"XcvData \"ConfigPort\" returned = %d", status);
        }
        m_printer.portName = port.GetPortName();
        XV_RETURN(S_OK);
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CNetworkDevice::DeletePrinterPort(const ci_wstring& portName, bool wsdInstall)
{
    XV_LOG_FUNCTION();
    try {
        ci_wstring openName = L",XcvPort " + portName;
        PRINTER_DEFAULTSW access{nullptr, nullptr, SERVER_ACCESS_ADMINISTER};
        HANDLE port = nullptr;
        XV_FAIL_IF(!g_pSpoolerApi->OpenPrinter(openName.data(), &port, &access), E_DM_FAIL,
                   L"OpenPrinter for %s failed with err = %d", openName, ::GetLastError());
        const XVWinApi::ScopeExit close([&] {
            if (!g_pSpoolerApi->ClosePrinter(port))
                XV_LOG_ERROR(L"ClosePrinter failed with %d", ::GetLastError());
        });

        CPortNameData name(MonitorFor(wsdInstall));
        XV_RETURN_IF_FAILED(name.SetPortName(portName));
        DWORD status = ERROR_SUCCESS;
        XV_RETURN_IF(Send(port, L"DeletePort", name, status), S_OK);

        // A busy port still serves some printer, which is no reason to undo a removal.
        XV_FAIL(status == ERROR_BUSY ? S_OK : E_DM_FAIL, L"XcvData failed with dwERr = %d, GetLastError = %d", status,
                ::GetLastError());
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

} // namespace XVDeviceManager
