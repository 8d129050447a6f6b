#include "devicemanager/PrintUtil.h"

#include "devicemanager/Exceptions.h"
#include "devicemanager/SpoolerRecords.h"
#include "devicemanager/TextBuffer.h"
#include "utils/FileUtils.h"
#include "utils/PathUtils.h"
#include "utils/PrintUtil.h"
#include "winapi/Handles.h"
#include "winapi/KernelApi.h"
#include "winapi/SpoolerApi.h"

#include <algorithm>

XV_LOG_SOURCE_FILE(DeviceManagerLib);

using XVUtils::ci_wstring;
using XVWinApi::g_pKernelApi;
using XVWinApi::g_pSpoolerApi;

namespace XVDeviceManager {

namespace {

constexpr wchar_t kPnPDataKey[] = L"PnPData";
constexpr wchar_t kWsdMonitorName[] = L"WSD Port Monitor";

constexpr int kDriverDeletionAttempts = 5;
constexpr DWORD kDriverDeletionPauseMs = 2000;
constexpr int kPurgeAttempts = 10;
constexpr int kJobChecksPerPurge = 10;
constexpr DWORD kJobCheckPauseMs = 1000;

// The spooler declares the names that it only reads as writable.
wchar_t* SpoolerName(const ci_wstring& name)
{
    return const_cast<wchar_t*>(name.c_str());
}

void CloseQueue(HANDLE queue)
{
    if (!g_pSpoolerApi->ClosePrinter(queue))
        XV_LOG_ERROR(L"ClosePrinter failed with err = %d", ::GetLastError());
}

using Queue = XVWinApi::TUniqueResource<HANDLE, CloseQueue>;

Queue OpenQueue(const ci_wstring& name, PRINTER_DEFAULTSW* defaults = nullptr)
{
    HANDLE handle = nullptr;
    return g_pSpoolerApi->OpenPrinter(SpoolerName(name), &handle, defaults) ? Queue(handle) : Queue();
}

Queue OpenQueueToAdminister(const ci_wstring& name)
{
    PRINTER_DEFAULTSW defaults = {nullptr, nullptr, PRINTER_ACCESS_ADMINISTER};
    return OpenQueue(name, &defaults);
}

HRESULT ReadPrinterData(HANDLE queue, const wchar_t* key, const wchar_t* name, ci_wstring& value)
{
    DWORD type = REG_NONE;
    DWORD size = 0;
    const DWORD error = g_pSpoolerApi->GetPrinterDataEx(queue, key, name, &type, nullptr, 0, &size);
    XV_FAIL_IF(error == ERROR_ACCESS_DENIED, E_DM_ACCESSDENIED,
               L"GetPrinterDataValue - GetPrinterDataEx() failed : Access denied");
    XV_FAIL_IF(error == ERROR_FILE_NOT_FOUND, E_DM_VALUENOTFOUND,
               L"GetPrinterDataValue - GetPrinterDataEx() failed : file not found");
    XV_RETURN_IF(error != ERROR_MORE_DATA, E_DM_FAIL);
    XV_FAIL_IF(type != REG_SZ, E_DM_WRONGDATATYPE,
               L"GetPrinterDataValue - GetPrinterDataEx() failed : Wrong data type");

    CTextBuffer buffer(size);
    if (size == 0)
        XV_LOG_ERROR(L"GetPrinterDataValue - GetPrinterDataEx() failed : cbData == 0");
    else if (g_pSpoolerApi->GetPrinterDataEx(queue, key, name, &type, buffer.Data(), size, &buffer.Size()) != 0)
        XV_FAIL(E_DM_FAIL, L"GetPrinterDataValue - GetPrinterDataEx() failed the 2nd time");
    value = buffer.WholeText();
    return S_OK;
}

bool AsksForRestart(DWORD error)
{
    return error == ERROR_SUCCESS_REBOOT_REQUIRED || error == ERROR_SUCCESS_RESTART_REQUIRED;
}

// The spooler holds on to a driver for a while after its last queue has gone.
HRESULT DeleteDriver(const ci_wstring& name)
{
    for (int attempt = 0; attempt < kDriverDeletionAttempts; ++attempt) {
        if (attempt > 0)
            g_pKernelApi->Sleep(kDriverDeletionPauseMs);
        if (g_pSpoolerApi->DeletePrinterDriverEx(nullptr, nullptr, SpoolerName(name), DPD_DELETE_UNUSED_FILES, 0))
            return S_OK;

        const DWORD error = ::GetLastError();
        XV_RETURN_IF(AsksForRestart(error), E_DM_REBOOTREQUIRED);
        XV_FAIL_IF(error != ERROR_PRINTER_DRIVER_IN_USE, E_DM_FAIL, L"DeletePrinterDriverEx(%s) failed with err = %d",
                   name, error);
        XV_LOG_WARNING(L"DeletePrinterDriverEx(%s) returned ERROR_PRINTER_DRIVER_IN_USE", name);
    }
    return E_DM_ACCESSDENIED;
}

// Empty when it cannot be read.
std::wstring ReadDriverDirectory()
{
    DWORD size = 0;
    g_pSpoolerApi->GetPrinterDriverDirectory(nullptr, nullptr, 1, nullptr, 0, &size);
    CTextBuffer buffer(size);
    if (size == 0 || !g_pSpoolerApi->GetPrinterDriverDirectory(nullptr, nullptr, 1, buffer.Data(), size, &size))
        return {};
    return XVUtils::ToWide(buffer.FirstText());
}

void DeleteDriverFolder(std::wstring_view hardwareId)
{
    std::wstring name(hardwareId.substr(hardwareId.rfind(L'\\') + 1));
    // Such a name would stand for the folder of all drivers, or for one outside it.
    if (name.find_first_not_of(L". ") == std::wstring::npos || name.find_first_of(L"/:") != std::wstring::npos)
        return;
    std::ranges::replace(name, L'&', L'_');

    const std::wstring directory = ReadDriverDirectory();
    const std::wstring folder = XVUtils::CPathUtils::Combine(directory, name);
    if (!directory.empty() && XVUtils::CPathUtils::DirectoryExists(folder))
        XVUtils::CFileUtils::DeleteDirectory(folder, true);
}

enum class Jobs { None, Some, Unknown };

Jobs LookForJobs(HANDLE queue)
{
    DWORD needed = 0;
    DWORD count = 0;
    const BOOL listed = g_pSpoolerApi->EnumJobs(queue, 0, 1, 1, nullptr, 0, &needed, &count);
    if (needed > 0)
        return Jobs::Some;
    return listed ? Jobs::None : Jobs::Unknown;
}

Jobs WaitForJobsToGo(HANDLE queue)
{
    Jobs jobs = Jobs::Some;
    for (int check = 0; check < kJobChecksPerPurge && jobs == Jobs::Some; ++check) {
        g_pKernelApi->Sleep(kJobCheckPauseMs);
        jobs = LookForJobs(queue);
    }
    return jobs;
}

} // namespace

HRESULT CPrintUtil::FindPrinterName(const ci_wstring& instanceId, ci_wstring& printerName)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(instanceId.empty(), E_DM_INVALIDARG);
    try {
        TSpoolerRecords<PRINTER_INFO_5W> printers;
        const auto list = [](auto... rest) {
            return g_pSpoolerApi->EnumPrinters(PRINTER_ENUM_LOCAL, nullptr, 5, rest...);
        };
        XV_RETURN_IF(!printers.Read(list), E_DM_FAIL);

        HRESULT result = E_DM_DEVICENOTFOUND;
        for (const PRINTER_INFO_5W& printer : printers.Records()) {
            const ci_wstring name = TextOrEmpty(printer.pPrinterName);
            ci_wstring id;
            if (SUCCEEDED(GetPrinterDataValue(name, kPnPDataKey, L"DeviceInstanceId", id)) && id == instanceId) {
                printerName = name;
                result = S_OK;
            }
        }
        XV_RETURN(result);
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CPrintUtil::GetPrinterDataValue(const ci_wstring& printerName, const ci_wstring& keyName,
                                        const ci_wstring& valueName, ci_wstring& value)
{
    XV_LOG_FUNCTION();
    XV_FAIL_IF(printerName.empty() || keyName.empty() || valueName.empty(), E_DM_INVALIDARG,
               L"GetPrinterDataValue - Invalid parameter");
    const Queue queue = OpenQueue(printerName);
    XV_FAIL_IF(!queue, E_DM_INVALIDARG, L"GetPrinterDataValue - OpenPrinter(%s) failed", printerName);
    try {
        XV_RETURN(ReadPrinterData(queue.get(), keyName.c_str(), valueName.c_str(), value));
    } catch (const std::bad_alloc&) {
        XV_LOG_EXCEPTION(L"GetPrinterDataValue - GetPrinterDataEx() exception thrown");
        XV_RETURN(E_DM_OUTOFMEMORY);
    }
}

HRESULT CPrintUtil::GetPrinterDriverName(const ci_wstring& printerName, ci_wstring& driverName)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(printerName.empty(), E_DM_INVALIDARG);
    const Queue queue = OpenQueue(printerName);
    XV_RETURN_IF(!queue, E_DM_INVALIDARG);
    try {
        TSpoolerRecords<DRIVER_INFO_1W> driver;
        const auto describe = [&](BYTE* buffer, DWORD size, DWORD* needed, DWORD*) {
            return g_pSpoolerApi->GetPrinterDriver(queue.get(), nullptr, 1, buffer, size, needed);
        };
        XV_RETURN_IF(!driver.Read(describe), E_DM_FAIL);
        driverName = TextOrEmpty(driver.Records().front().pName);
        return S_OK;
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CPrintUtil::UninstallPrinterDriver(const ci_wstring& driverName)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(driverName.empty(), E_DM_INVALIDARG);
    try {
        TSpoolerRecords<DRIVER_INFO_6W> drivers;
        const auto list = [](auto... rest) { return g_pSpoolerApi->EnumPrinterDrivers(nullptr, nullptr, 6, rest...); };
        XV_RETURN_IF(!drivers.Read(list), E_DM_FAIL);

        const auto records = drivers.Records();
        const auto driver =
            std::ranges::find_if(records, [&](const auto& record) { return driverName == TextOrEmpty(record.pName); });
        XV_RETURN_IF(driver == records.end(), E_DM_DEVICENOTFOUND);
        XV_RETURN_IF_FAILED(DeleteDriver(driverName));

        const ci_wstring monitor = TextOrEmpty(driver->pMonitorName);
        const HRESULT result = monitor.empty() ? S_OK : UninstallMonitor(monitor);
        DeleteDriverFolder(TextOrEmpty(driver->pszHardwareID));
        XV_RETURN(result);
    }
    XV_DM_CATCH_RETURN(E_DM_FAIL)
}

HRESULT CPrintUtil::DeleteAllPrintJobs(const ci_wstring& printerName)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(printerName.empty(), E_DM_INVALIDARG);
    const Queue queue = OpenQueueToAdminister(printerName);
    XV_RETURN_IF(!queue, E_DM_FAIL);

    Jobs jobs = LookForJobs(queue.get());
    HRESULT result = jobs == Jobs::None ? S_OK : E_DM_FAIL;
    for (int attempt = 0; attempt < kPurgeAttempts && jobs == Jobs::Some; ++attempt) {
        XV_LOG_INFO(0, L"Attempting to delete print jobs for printer %s", printerName);
        if (g_pSpoolerApi->SetPrinter(queue.get(), 0, nullptr, PRINTER_CONTROL_PURGE))
            result = S_OK;
        else
            XV_LOG_ERROR(L"SetPrinter failed with err = %d", ::GetLastError());
        jobs = WaitForJobsToGo(queue.get());
    }
    XV_RETURN(result);
}

HRESULT CPrintUtil::UninstallMonitor(const ci_wstring& monitorName)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(monitorName.empty(), E_DM_INVALIDARG);
    XV_RETURN_IF(g_pSpoolerApi->DeleteMonitor(nullptr, nullptr, SpoolerName(monitorName)), S_OK);

    // A monitor that is gone needs no removing, and one that another driver uses has to stay.
    const DWORD error = ::GetLastError();
    XV_RETURN_IF(error == ERROR_UNKNOWN_PRINT_MONITOR || error == ERROR_PRINT_MONITOR_IN_USE, S_OK);
    XV_RETURN_IF(AsksForRestart(error), E_DM_REBOOTREQUIRED);
    XV_FAIL(E_DM_FAIL, L"Failed to delete monitor %s with err = %d", monitorName, error);
}

HRESULT CPrintUtil::SetPrinterDataValue(const ci_wstring& printerName, const GUID& containerId)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(printerName.empty(), E_DM_INVALIDARG);
    const Queue queue = OpenQueueToAdminister(printerName);
    XV_RETURN_IF(!queue, E_DM_INVALIDARG);

    GUID data = containerId;
    switch (g_pSpoolerApi->SetPrinterDataEx(queue.get(), kPnPDataKey, L"DeviceContainerID", REG_BINARY,
                                            reinterpret_cast<BYTE*>(&data), sizeof(data))) {
    case ERROR_SUCCESS:
        return S_OK;
    case ERROR_ACCESS_DENIED:
        XV_RETURN(E_DM_ACCESSDENIED);
    case ERROR_INVALID_PARAMETER:
        XV_RETURN(E_DM_INVALIDARG);
    default:
        XV_RETURN(E_DM_FAIL);
    }
}

bool CPrintUtil::IsWSDPrinter(const ci_wstring& portName)
{
    XV_LOG_FUNCTION();
    try {
        std::wstring monitor;
        return SUCCEEDED(XVUtils::CPrintUtils::GetMonitorNameFromPortName(XVUtils::ToWide(portName), monitor)) &&
               XVUtils::EqualsIgnoringCase(monitor, kWsdMonitorName);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

} // namespace XVDeviceManager
