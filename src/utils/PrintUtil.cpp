#include "utils/PrintUtil.h"

#include "logging/Log.h"
#include "utils/SxSConfig.h"
#include "winapi/SpoolerApi.h"

#include <span>
#include <vector>

namespace XVUtils {

XV_LOG_SOURCE_FILE(Utils);

HRESULT CPrintUtils::GetMonitorNameFromPortName(const std::wstring& portName, std::wstring& monitorName)
{
    XV_LOG_FUNCTION();
    constexpr DWORD kLevel = 2;
    DWORD size = 0;
    DWORD count = 0;
    XV_FAIL_IF(XVWinApi::g_pSpoolerApi->EnumPorts(nullptr, kLevel, nullptr, 0, &size, &count), S_OK,
               L"CPrintUtils::GetMonitorNameFromPortName - the spooler has no ports");
    const DWORD error = ::GetLastError();
    XV_FAIL_IF(
        error != ERROR_INSUFFICIENT_BUFFER, HRESULT_FROM_WIN32(error),
        L"CPrintUtils::GetMonitorNameFromPortName - g_pSpoolerApi->EnumPorts did not return ERROR_INSUFFICIENT_BUFFER");

    try {
        std::vector<BYTE> list(size);
        XV_RETURN_IF(!XVWinApi::g_pSpoolerApi->EnumPorts(nullptr, kLevel, list.data(), size, &size, &count),
                     HRESULT_FROM_WIN32(::GetLastError()));

        for (const PORT_INFO_2W& port : std::span(reinterpret_cast<const PORT_INFO_2W*>(list.data()), count)) {
            if (::lstrcmpiW(port.pPortName, portName.c_str()) != 0)
                continue;
            XV_FAIL_IF(!port.pMonitorName, S_OK, L"pPorts[i].pMonitorName is NULL");
            monitorName = port.pMonitorName;
            XV_LOG_INFO(0, L"szPortMonitorName = %s", monitorName);
            break;
        }
    }
    XV_CATCH_RETURN(E_FAIL)
    XV_RETURN(S_OK);
}

bool CPrintUtils::IsThisMydevice(std::wstring_view deviceId)
{
    XV_LOG_FUNCTION();
    return EqualsIgnoringCase(deviceId.substr(deviceId.find(L'\\') + 1), CSxSConfig::GetHardwareID());
}

} // namespace XVUtils
