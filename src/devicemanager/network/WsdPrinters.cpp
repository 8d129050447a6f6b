#include "devicemanager/network/WsdPrinters.h"

#include "devicemanager/PrintUtil.h"
#include "logging/Log.h"
#include "utils/PrintUtil.h"
#include "winapi/SpoolerApi.h"

#include <span>

XV_LOG_SOURCE_FILE(DeviceManagerLib);

namespace XVDeviceManager {

using XVUtils::ci_wstring;

std::vector<SpoolerPrinter> ListPrinters()
{
    constexpr DWORD kFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_NETWORK;
    constexpr DWORD kLevel = 5;

    DWORD size = 0;
    DWORD count = 0;
    XVWinApi::g_pSpoolerApi->EnumPrinters(kFlags, nullptr, kLevel, nullptr, 0, &size, &count);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !XVWinApi::g_pSpoolerApi->EnumPrinters(kFlags, nullptr, kLevel, buffer.data(), size, &size, &count))
        return {};

    std::vector<SpoolerPrinter> printers;
    for (const PRINTER_INFO_5W& info : std::span(reinterpret_cast<const PRINTER_INFO_5W*>(buffer.data()), count))
        printers.push_back({info.pPrinterName ? info.pPrinterName : L"", info.pPortName ? info.pPortName : L""});
    return printers;
}

std::optional<CDevNode> FindWsdNode(const SpoolerPrinter& printer)
{
    if (!CPrintUtil::IsWSDPrinter(printer.portName)) {
        XV_LOG_INFO(0, L"Its not a WSD Printer, port Name=%s", printer.portName);
        return std::nullopt;
    }
    XV_LOG_INFO(0, L"Its a WSD Printer, port Name=%s", printer.portName);

    ci_wstring hardwareId;
    ci_wstring instanceId;
    if (FAILED(CPrintUtil::GetPrinterDataValue(printer.name, L"PnPData", L"HardwareID", hardwareId)) ||
        !XVUtils::CPrintUtils::IsThisMydevice(hardwareId.c_str()) ||
        FAILED(CPrintUtil::GetPrinterDataValue(printer.name, L"PnPData", L"DeviceInstanceId", instanceId)))
        return std::nullopt;
    return CDevNode(instanceId);
}

ci_wstring ReadPrinterData(const SpoolerPrinter& printer, const wchar_t* key, const wchar_t* name)
{
    ci_wstring value;
    CPrintUtil::GetPrinterDataValue(printer.name, key, name, value);
    return value;
}

} // namespace XVDeviceManager
