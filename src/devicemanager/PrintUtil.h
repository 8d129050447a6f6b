#pragma once

#include "devicemanager/Results.h"
#include "utils/CiString.h"

namespace XVDeviceManager {

// Operations on the print spooler. None throws, and an output is written on success only.
class CPrintUtil {
public:
    // The print queue that Windows made for a device node.
    static HRESULT FindPrinterName(const XVUtils::ci_wstring& instanceId, XVUtils::ci_wstring& printerName);

    static HRESULT GetPrinterDataValue(const XVUtils::ci_wstring& printerName, const XVUtils::ci_wstring& keyName,
                                       const XVUtils::ci_wstring& valueName, XVUtils::ci_wstring& value);
    static HRESULT GetPrinterDriverName(const XVUtils::ci_wstring& printerName, XVUtils::ci_wstring& driverName);

    // Takes the driver's monitor and its folder along. Waits some 8 seconds for a driver that is in use, and then gives
    // E_DM_ACCESSDENIED.
    static HRESULT UninstallPrinterDriver(const XVUtils::ci_wstring& driverName);

    // Waits up to 100 seconds for the jobs to go.
    static HRESULT DeleteAllPrintJobs(const XVUtils::ci_wstring& printerName);

    static HRESULT UninstallMonitor(const XVUtils::ci_wstring& monitorName);

    // Stores the container id, by which Windows shows the queue and the device's other functions as one device.
    static HRESULT SetPrinterDataValue(const XVUtils::ci_wstring& printerName, const GUID& containerId);

    static bool IsWSDPrinter(const XVUtils::ci_wstring& portName);
};

} // namespace XVDeviceManager
