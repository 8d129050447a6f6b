#include "rig/computer/PortMonitors.h"

#include <cstring>

namespace Rig {

namespace {

constexpr wchar_t kLocalPortMonitor[] = L"Local Port";
constexpr wchar_t kStandardMonitor[] = L"Standard TCP/IP Port";
constexpr wchar_t kMakerMonitor[] = L"QZ Standard TCP/IP Port";

// The blocks are spelled out here, and not taken from the product, so that a wrong layout there shows.
constexpr size_t kFieldSize = 128;
constexpr size_t kPortDataFields = 3;

constexpr size_t kConfigRequestSize = 132;
constexpr size_t kConfigVersionOffset = 128;
constexpr size_t kConfigSize = 964;
constexpr size_t kHostAddressOffset = 144;
constexpr size_t kHostAddressLength = 49;
constexpr size_t kIpAddressOffset = 378;
constexpr size_t kIpAddressLength = 16;

// Nothing when the bytes hold no terminator.
std::optional<std::wstring> TerminatedText(std::span<const BYTE> bytes)
{
    const std::wstring text = Value(REG_SZ, bytes.data(), bytes.size()).Text();
    return (text.size() + 1) * sizeof(wchar_t) <= bytes.size() ? std::optional(text) : std::nullopt;
}

void WriteField(std::span<BYTE> block, size_t offset, size_t length, const std::wstring& text)
{
    std::memcpy(&block[offset], text.c_str(), std::min(text.size() + 1, length) * sizeof(wchar_t));
}

void AddMonitor(CSpooler& spooler, PrintMonitor monitor)
{
    if (!FindByName(spooler.monitors, monitor.name))
        spooler.monitors.push_back(std::move(monitor));
}

DWORD ChangePort(CComputer& computer, const std::wstring& monitor, const MonitorCommand& command,
                 const std::optional<std::wstring>& port)
{
    CSpooler& spooler = computer.spooler;
    if (!command.mayAdminister)
        return ERROR_ACCESS_DENIED;
    if (!port || port->empty())
        return ERROR_INVALID_DATA;

    const PrinterPort* existing = FindByName(spooler.ports, *port);
    if (command.name == L"AddPort") {
        if (existing)
            return ERROR_ALREADY_EXISTS;
        spooler.ports.push_back({*port, monitor});
        return ERROR_SUCCESS;
    }
    if (!existing || existing->monitor != monitor)
        return ERROR_UNKNOWN_PORT;
    if (command.name == L"ConfigPort")
        return ERROR_SUCCESS;
    if (command.name != L"DeletePort")
        return ERROR_INVALID_PARAMETER;

    if (std::ranges::any_of(spooler.printers, [&](const Printer& printer) { return SameName(printer.port, *port); }))
        return ERROR_BUSY;
    spooler.ports.remove_if([&](const PrinterPort& candidate) { return SameName(candidate.name, *port); });
    PortKey(computer, monitor, *port).Delete();
    return ERROR_SUCCESS;
}

DWORD ServeDiscoveryMonitor(CComputer& computer, const std::wstring& monitor, MonitorCommand& command)
{
    if (command.name == L"IsQZDiscoPort") {
        constexpr DWORD kYes = 1;
        command.outputNeeded = sizeof(kYes);
        if (command.output.size() < sizeof(kYes))
            return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(command.output.data(), &kYes, sizeof(kYes));
        return ERROR_SUCCESS;
    }

    const bool deletes = command.name == L"DeletePort";
    if (command.input.size() != kFieldSize * (deletes ? 1 : kPortDataFields))
        return ERROR_INVALID_DATA;
    const auto field = [&](size_t index) {
        return TerminatedText(command.input.subspan(index * kFieldSize, kFieldSize));
    };
    const DWORD status = ChangePort(computer, monitor, command, field(0));
    if (status == ERROR_SUCCESS && !deletes) {
        PortKey(computer, monitor, field(0).value_or(L""))
            .Set(L"SerialNumber", field(1).value_or(L""))
            .Set(L"ModelName", field(2).value_or(L""));
    }
    return status;
}

DWORD ServeLocalPortMonitor(CComputer& computer, const MonitorCommand& command)
{
    const auto port = TerminatedText(command.input);
    const bool exact = port && (port->size() + 1) * sizeof(wchar_t) == command.input.size();
    return ChangePort(computer, kLocalPortMonitor, command, exact ? port : std::nullopt);
}

DWORD ServeStandardMonitor(CComputer& computer, MonitorCommand& command)
{
    if (command.name != L"GetConfigInfo" || command.input.size() != kConfigRequestSize ||
        command.input[kConfigVersionOffset] != 1)
        return ERROR_INVALID_PARAMETER;
    command.outputNeeded = kConfigSize;
    if (command.output.size() < kConfigSize)
        return ERROR_INSUFFICIENT_BUFFER;

    // Whoever reads past a field finds no zero there.
    std::ranges::fill(command.output, 'x');
    const CRegistryKey key = PortKey(computer, kStandardMonitor, command.port);
    WriteField(command.output, kHostAddressOffset, kHostAddressLength, key.Text(L"HostName"));
    WriteField(command.output, kIpAddressOffset, kIpAddressLength, key.Text(L"IPAddress"));
    return ERROR_SUCCESS;
}

} // namespace

CRegistryKey PortKey(CComputer& computer, const std::wstring& monitor, const std::wstring& port)
{
    return computer.registry.Key(LR"(SYSTEM\CurrentControlSet\Control\Print\Monitors)")
        .SubKey(monitor)
        .SubKey(L"Ports")
        .SubKey(port);
}

std::wstring AddDiscoveryMonitor(CComputer& computer, const std::wstring& modelName)
{
    std::wstring name = L"QZ Discovery Port Monitor (" + modelName + L')';
    const auto serve = [&computer, name](MonitorCommand& command) {
        return ServeDiscoveryMonitor(computer, name, command);
    };
    AddMonitor(computer.spooler, {name, serve});
    return name;
}

void AddLocalPortMonitor(CComputer& computer)
{
    const auto serve = [&computer](MonitorCommand& command) { return ServeLocalPortMonitor(computer, command); };
    AddMonitor(computer.spooler, {kLocalPortMonitor, serve});
}

void AddStandardTcpIpPort(CComputer& computer, const std::wstring& port, const std::wstring& hostAddress,
                          const std::wstring& ipAddress)
{
    const auto serve = [&computer](MonitorCommand& command) { return ServeStandardMonitor(computer, command); };
    AddMonitor(computer.spooler, {kStandardMonitor, serve});
    computer.spooler.ports.push_back({port, kStandardMonitor});
    PortKey(computer, kStandardMonitor, port).Set(L"HostName", hostAddress).Set(L"IPAddress", ipAddress);
}

CRegistryKey AddMakerTcpIpPort(CComputer& computer, const std::wstring& port)
{
    AddMonitor(computer.spooler, {kMakerMonitor});
    computer.spooler.ports.push_back({port, kMakerMonitor});
    return PortKey(computer, kMakerMonitor, port);
}

} // namespace Rig
