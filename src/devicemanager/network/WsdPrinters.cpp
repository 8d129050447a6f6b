#include "devicemanager/network/WsdPrinters.h"

#include "devicemanager/PrintUtil.h"
#include "devicemanager/SpoolerRecords.h"
#include "logging/Log.h"
#include "utils/PrintUtil.h"
#include "winapi/SpoolerApi.h"

XV_LOG_SOURCE_FILE_AS(DeviceManagerLib, "NetworkDevices.cpp");

namespace XVDeviceManager {

using XVUtils::ci_wstring;

std::vector<SpoolerPrinter> ListPrinters()
{
    constexpr DWORD kFlags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS | PRINTER_ENUM_NETWORK;
    constexpr DWORD kLevel = 5;

    TSpoolerRecords<PRINTER_INFO_5W> list;
    list.Read([](BYTE* buffer, DWORD size, DWORD* needed, DWORD* count) {
        return XVWinApi::g_pSpoolerApi->EnumPrinters(kFlags, nullptr, kLevel, buffer, size, needed, count);
    });

    std::vector<SpoolerPrinter> printers;
    for (const PRINTER_INFO_5W& info : list.Records())
        printers.push_back({TextOrEmpty(info.pPrinterName), TextOrEmpty(info.pPortName)});
    return printers;
}

std::optional<CDevNode> FindWsdNode(const SpoolerPrinter& printer, PortLine portLine)
{
    const bool isWsd = CPrintUtil::IsWSDPrinter(printer.portName);
    if (portLine == PortLine::Written)
        XV_LOG_INFO(0, isWsd ? L"Its a WSD Printer, port Name=%s" : L"Its not a WSD Printer, port Name=%s",
                    printer.portName);
    if (!isWsd)
        return std::nullopt;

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
