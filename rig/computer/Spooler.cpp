#include "rig/computer/Spooler.h"

#include <cstring>

namespace Rig {

namespace {

constexpr std::wstring_view kMonitorPrefix = L",XcvMonitor ";
constexpr std::wstring_view kPortPrefix = L",XcvPort ";

// Lays records out as the spooler does: an array of them, and behind it the texts that they point to.
template <typename Record>
class TRecordPacker {
public:
    struct Text {
        LPWSTR Record::*field;
        std::wstring text; // An empty one leaves the field null.
    };

    void Add(std::vector<Text> texts) { m_records.push_back(std::move(texts)); }

    BOOL Deliver(BYTE* buffer, DWORD size, DWORD* needed, DWORD* count = nullptr) const
    {
        if (count)
            *count = 0;
        *needed = Size();
        if (size < *needed)
            return FailWith(ERROR_INSUFFICIENT_BUFFER);

        BYTE* nextRecord = buffer;
        auto* nextText = reinterpret_cast<wchar_t*>(buffer + m_records.size() * sizeof(Record));
        for (const auto& texts : m_records) {
            Record record = {};
            for (const auto& [field, text] : texts) {
                record.*field = text.empty() ? nullptr : nextText;
                nextText = std::copy_n(text.c_str(), text.size() + 1, nextText);
            }
            std::memcpy(nextRecord, &record, sizeof(record));
            nextRecord += sizeof(record);
        }
        if (count)
            *count = static_cast<DWORD>(m_records.size());
        return TRUE;
    }

private:
    DWORD Size() const
    {
        size_t size = m_records.size() * sizeof(Record);
        for (const auto& texts : m_records) {
            for (const Text& entry : texts)
                size += (entry.text.size() + 1) * sizeof(wchar_t);
        }
        return static_cast<DWORD>(size);
    }

    std::vector<std::vector<Text>> m_records;
};

// The spooler serves one level of each list: the one that the driver asks for.
bool Serves(const CSystemCall& call, DWORD level, DWORD servedLevel)
{
    return !call.Fails() && (level == servedLevel || FailWith(ERROR_INVALID_LEVEL));
}

template <typename Item>
bool IsUsed(const std::list<Item>& users, std::wstring Item::*reference, std::wstring_view name)
{
    return std::ranges::any_of(users, [&](const Item& user) { return SameName(user.*reference, name); });
}

template <typename Item>
void Erase(std::list<Item>& items, const Item* item)
{
    items.remove_if([item](const Item& candidate) { return &candidate == item; });
}

} // namespace

BOOL CSpooler::OpenPrinterW(LPWSTR name, LPHANDLE handle, LPPRINTER_DEFAULTSW defaults)
{
    const CSystemCall call(m_calls);
    if (call.Fails())
        return FALSE;
    auto opened = Resolve(name ? name : L"");
    if (!opened)
        return FailWith(ERROR_INVALID_PRINTER_NAME);
    opened->access = defaults ? defaults->DesiredAccess : 0;
    *handle = &m_handles.emplace_back(std::move(*opened));
    return TRUE;
}

BOOL CSpooler::ClosePrinter(HANDLE handle)
{
    const CSystemCall call(m_calls);
    if (m_handles.remove_if([handle](const Opened& opened) { return &opened == handle; }) == 0)
        return FailWith(ERROR_INVALID_HANDLE);
    return !call.Fails();
}

BOOL CSpooler::DeletePrinter(HANDLE handle)
{
    const CSystemCall call(m_calls);
    const Printer* printer = UsePrinter(call, handle, DELETE);
    if (!printer)
        return FALSE;
    Erase(printers, printer);
    return TRUE;
}

BOOL CSpooler::EnumPrintersW(DWORD, LPWSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD count)
{
    const CSystemCall call(m_calls);
    if (!Serves(call, level, 5))
        return FALSE;
    TRecordPacker<PRINTER_INFO_5W> records;
    for (const Printer& printer : printers)
        records.Add({{&PRINTER_INFO_5W::pPrinterName, printer.name}, {&PRINTER_INFO_5W::pPortName, printer.port}});
    return records.Deliver(buffer, size, needed, count);
}

DWORD CSpooler::GetPrinterDataExW(HANDLE handle, LPCWSTR key, LPCWSTR name, LPDWORD type, LPBYTE buffer, DWORD size,
                                  LPDWORD needed)
{
    const CSystemCall call(m_calls);
    const Printer* printer = UsePrinter(call, handle);
    if (!printer)
        return GetLastError();
    const auto found = printer->data.find(std::wstring(key) + L'\\' + name);
    if (found == printer->data.end())
        return ERROR_FILE_NOT_FOUND;

    const Value& value = found->second;
    if (type)
        *type = value.type;
    *needed = value.Size();
    if (!buffer || size < value.Size())
        return ERROR_MORE_DATA;
    std::ranges::copy(value.bytes, buffer);
    return ERROR_SUCCESS;
}

DWORD CSpooler::SetPrinterDataExW(HANDLE handle, LPCWSTR key, LPCWSTR name, DWORD type, LPBYTE data, DWORD size)
{
    const CSystemCall call(m_calls);
    Printer* printer = UsePrinter(call, handle, PRINTER_ACCESS_ADMINISTER);
    if (!printer)
        return GetLastError();
    printer->data[std::wstring(key) + L'\\' + name] = Value(type, data, size);
    return ERROR_SUCCESS;
}

BOOL CSpooler::SetPrinterW(HANDLE handle, DWORD level, LPBYTE, DWORD command)
{
    const CSystemCall call(m_calls);
    Printer* printer = UsePrinter(call, handle, PRINTER_ACCESS_ADMINISTER);
    if (!printer || !Serves(call, level, 0))
        return FALSE;
    if (command != PRINTER_CONTROL_PURGE)
        return FailWith(ERROR_INVALID_PRINTER_COMMAND);
    if (printer->purgesIgnored > 0)
        --printer->purgesIgnored;
    else
        printer->jobs = 0;
    return TRUE;
}

BOOL CSpooler::EnumJobsW(HANDLE handle, DWORD first, DWORD most, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                         LPDWORD count)
{
    const CSystemCall call(m_calls);
    const Printer* printer = UsePrinter(call, handle);
    if (!printer || !Serves(call, level, 1))
        return FALSE;
    TRecordPacker<JOB_INFO_1W> records;
    for (DWORD job = first; job < printer->jobs && job - first < most; ++job)
        records.Add({{&JOB_INFO_1W::pPrinterName, printer->name}});
    return records.Deliver(buffer, size, needed, count);
}

BOOL CSpooler::GetPrinterDriverW(HANDLE handle, LPWSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    const CSystemCall call(m_calls);
    const Printer* printer = UsePrinter(call, handle);
    if (!printer || !Serves(call, level, 1))
        return FALSE;
    TRecordPacker<DRIVER_INFO_1W> record;
    record.Add({{&DRIVER_INFO_1W::pName, printer->driver}});
    return record.Deliver(buffer, size, needed);
}

BOOL CSpooler::EnumPrinterDriversW(LPWSTR, LPWSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                                   LPDWORD count)
{
    const CSystemCall call(m_calls);
    if (!Serves(call, level, 6))
        return FALSE;
    TRecordPacker<DRIVER_INFO_6W> records;
    for (const PrinterDriver& driver : drivers) {
        records.Add({{&DRIVER_INFO_6W::pName, driver.name},
                     {&DRIVER_INFO_6W::pszHardwareID, driver.hardwareId},
                     {&DRIVER_INFO_6W::pMonitorName, driver.monitor}});
    }
    return records.Deliver(buffer, size, needed, count);
}

BOOL CSpooler::DeletePrinterDriverExW(LPWSTR, LPWSTR, LPWSTR name, DWORD, DWORD)
{
    const CSystemCall call(m_calls);
    if (call.Fails())
        return FALSE;
    const PrinterDriver* driver = FindByName(drivers, name);
    if (!driver)
        return FailWith(ERROR_UNKNOWN_PRINTER_DRIVER);
    if (IsUsed(printers, &Printer::driver, name))
        return FailWith(ERROR_PRINTER_DRIVER_IN_USE);
    Erase(drivers, driver);
    return TRUE;
}

BOOL CSpooler::GetPrinterDriverDirectoryW(LPWSTR, LPWSTR, DWORD, LPBYTE buffer, DWORD size, LPDWORD needed)
{
    const CSystemCall call(m_calls);
    if (call.Fails())
        return FALSE;
    const Value folder(driverFolder);
    *needed = folder.Size();
    if (size < folder.Size())
        return FailWith(ERROR_INSUFFICIENT_BUFFER);
    std::ranges::copy(folder.bytes, buffer);
    return TRUE;
}

BOOL CSpooler::EnumPortsW(LPWSTR, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed, LPDWORD count)
{
    const CSystemCall call(m_calls);
    if (!Serves(call, level, 2))
        return FALSE;
    TRecordPacker<PORT_INFO_2W> records;
    for (const PrinterPort& port : ports)
        records.Add({{&PORT_INFO_2W::pPortName, port.name}, {&PORT_INFO_2W::pMonitorName, port.monitor}});
    return records.Deliver(buffer, size, needed, count);
}

BOOL CSpooler::DeleteMonitorW(LPWSTR, LPWSTR, LPWSTR name)
{
    const CSystemCall call(m_calls);
    if (call.Fails())
        return FALSE;
    const PrintMonitor* monitor = FindByName(monitors, name);
    if (!monitor)
        return FailWith(ERROR_UNKNOWN_PRINT_MONITOR);
    if (IsUsed(drivers, &PrinterDriver::monitor, name) || IsUsed(ports, &PrinterPort::monitor, name))
        return FailWith(ERROR_PRINT_MONITOR_IN_USE);
    Erase(monitors, monitor);
    return TRUE;
}

BOOL CSpooler::XcvDataW(HANDLE handle, PCWSTR command, PBYTE input, DWORD inputSize, PBYTE output, DWORD outputSize,
                        PDWORD needed, PDWORD status)
{
    const CSystemCall call(m_calls);
    const Opened* opened = UseHandle(call, handle);
    if (!opened)
        return FALSE;
    const PrintMonitor* monitor = FindByName(monitors, opened->monitor);
    if (!monitor)
        return FailWith(ERROR_INVALID_HANDLE);
    if (!needed || !status)
        return FailWith(ERROR_INVALID_PARAMETER);

    MonitorCommand request{opened->port, command, {input, inputSize}, {output, outputSize}};
    request.mayAdminister = opened->access & SERVER_ACCESS_ADMINISTER;
    *status = monitor->transceive ? monitor->transceive(request) : ERROR_INVALID_PARAMETER;
    *needed = request.outputNeeded;
    return TRUE;
}

std::optional<CSpooler::Opened> CSpooler::Resolve(std::wstring_view name)
{
    if (name.starts_with(kMonitorPrefix)) {
        if (const PrintMonitor* monitor = FindByName(monitors, name.substr(kMonitorPrefix.size())))
            return Opened{{}, monitor->name, {}};
    } else if (name.starts_with(kPortPrefix)) {
        if (const PrinterPort* port = FindByName(ports, name.substr(kPortPrefix.size())))
            return Opened{{}, port->monitor, port->name};
    } else if (const Printer* printer = FindByName(printers, name)) {
        return Opened{printer->name, {}, {}};
    }
    return std::nullopt;
}

const CSpooler::Opened* CSpooler::UseHandle(const CSystemCall& call, HANDLE handle)
{
    if (call.Fails())
        return nullptr;
    for (const Opened& opened : m_handles) {
        if (&opened == handle)
            return &opened;
    }
    return FailWith<const Opened*>(ERROR_INVALID_HANDLE, nullptr);
}

Printer* CSpooler::UsePrinter(const CSystemCall& call, HANDLE handle, ACCESS_MASK access)
{
    const Opened* opened = UseHandle(call, handle);
    if (!opened)
        return nullptr;
    if ((opened->access & access) != access)
        return FailWith<Printer*>(ERROR_ACCESS_DENIED, nullptr);
    Printer* printer = FindByName(printers, opened->printer);
    return printer ? printer : FailWith<Printer*>(ERROR_PRINTER_DELETED, nullptr);
}

} // namespace Rig
