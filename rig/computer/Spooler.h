#pragma once

#include "rig/computer/SystemCalls.h"
#include "rig/computer/Values.h"

#include <windows.h>

#include <winspool.h>

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <span>

namespace Rig {

struct Printer {
    std::wstring name = {};
    std::wstring port = {};
    std::wstring driver = {};
    std::map<std::wstring, Value, NameOrder> data = {}; // By key and value name, joined with a backslash.
    unsigned jobs = 0;
    unsigned purgesIgnored = 0; // So many purges succeed and yet leave the jobs.
};

struct PrinterDriver {
    std::wstring name = {};
    std::wstring hardwareId = {};
    std::wstring monitor = {};
};

struct PrinterPort {
    std::wstring name = {};
    std::wstring monitor = {};
};

// One XcvData call.
struct MonitorCommand {
    std::wstring port; // Empty when the monitor itself was opened.
    std::wstring name;
    std::span<const BYTE> input;
    std::span<BYTE> output;
    bool mayAdminister = false;
    DWORD outputNeeded = 0;
};

struct PrintMonitor {
    std::wstring name = {};
    std::function<DWORD(MonitorCommand&)> transceive = {}; // Answers the command's status.
};

// Null when the list holds nothing of that name.
template <typename Item>
Item* FindByName(std::list<Item>& items, std::wstring_view name)
{
    const auto found = std::ranges::find_if(items, [&](const Item& item) { return SameName(item.name, name); });
    return found == items.end() ? nullptr : &*found;
}

// The print spooler. A driver that a printer uses cannot be deleted, nor a monitor that a driver or a port uses.
class CSpooler {
public:
    explicit CSpooler(CSystemCalls& calls) : m_calls(calls) {}

    std::list<Printer> printers;
    std::list<PrinterDriver> drivers;
    std::list<PrinterPort> ports;
    std::list<PrintMonitor> monitors;
    std::wstring driverFolder = L"C:\\SimulatedComputer\\spool\\drivers"; // Nothing creates it.

    size_t OpenHandles() const { return m_handles.size(); }

    BOOL OpenPrinterW(LPWSTR name, LPHANDLE handle, LPPRINTER_DEFAULTSW defaults);
    BOOL ClosePrinter(HANDLE handle);
    BOOL DeletePrinter(HANDLE handle);
    BOOL EnumPrintersW(DWORD, LPWSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD count);
    DWORD GetPrinterDataExW(HANDLE handle, LPCWSTR key, LPCWSTR name, LPDWORD type, LPBYTE buffer, DWORD size,
                            LPDWORD needed);
    DWORD SetPrinterDataExW(HANDLE handle, LPCWSTR key, LPCWSTR name, DWORD type, LPBYTE data, DWORD size);
    BOOL SetPrinterW(HANDLE handle, DWORD level, LPBYTE, DWORD command);
    BOOL EnumJobsW(HANDLE handle, DWORD first, DWORD most, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                   LPDWORD count);
    BOOL GetPrinterDriverW(HANDLE handle, LPWSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
    BOOL EnumPrinterDriversW(LPWSTR, LPWSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD count);
    BOOL DeletePrinterDriverExW(LPWSTR, LPWSTR, LPWSTR name, DWORD, DWORD);
    BOOL GetPrinterDriverDirectoryW(LPWSTR, LPWSTR, DWORD, LPBYTE buffer, DWORD size, LPDWORD needed);
    BOOL EnumPortsW(LPWSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD count);
    BOOL DeleteMonitorW(LPWSTR, LPWSTR, LPWSTR name);
    BOOL XcvDataW(HANDLE handle, PCWSTR command, PBYTE input, DWORD inputSize, PBYTE output, DWORD outputSize,
                  PDWORD needed, PDWORD status);

private:
    // What a handle was opened on: a printer, or a monitor and perhaps one of its ports.
    struct Opened {
        std::wstring printer;
        std::wstring monitor;
        std::wstring port;
        ACCESS_MASK access = 0;
    };

    std::optional<Opened> Resolve(std::wstring_view name);

    // Both answer null and set the last error when the call is to fail or the handle will not do.
    const Opened* UseHandle(const CSystemCall& call, HANDLE handle);
    Printer* UsePrinter(const CSystemCall& call, HANDLE handle, ACCESS_MASK access = 0);

    CSystemCalls& m_calls;
    std::list<Opened> m_handles; // An entry's address is its handle.
};

} // namespace Rig
