#include "rig/computer/Computer.h"

#include "rig/computer/ImportTable.h"

#include <atomic>
#include <stdexcept>

namespace Rig {

namespace {

std::atomic<CComputer*> g_computer;
std::atomic<int> g_callsUnderWay;

// Stands in an import table for one Windows function, and offers each call to a part of the computer first.
template <typename Function, auto Part, auto Method>
struct THook;

template <typename Result, typename... Arguments, auto Part, auto Method>
struct THook<Result(WINAPI*)(Arguments...), Part, Method> {
    static Result WINAPI Call(Arguments... arguments)
    {
        Served<Result> result;
        ++g_callsUnderWay;
        if (CComputer* computer = g_computer)
            result = (computer->*Part.*Method)(arguments...);
        --g_callsUnderWay;
        return result ? *result : reinterpret_cast<Result(WINAPI*)(Arguments...)>(s_windows)(arguments...);
    }

    static inline void* s_windows;
};

struct Hook {
    std::string_view function;
    void* replacement;
    void** windows;
};

template <typename Function, auto Part, auto Method>
Hook MakeHook(std::string_view function)
{
    using Type = THook<Function, Part, Method>;
    return {function, reinterpret_cast<void*>(&Type::Call), &Type::s_windows};
}

#define RIG_HOOK(part, function) \
    MakeHook<decltype(&::function), &CComputer::part, &decltype(CComputer::part)::function>(#function)

const std::vector<Hook>& Hooks()
{
    static const std::vector<Hook> hooks = {
        RIG_HOOK(registry, RegOpenKeyExW),
        RIG_HOOK(registry, RegCreateKeyExW),
        RIG_HOOK(registry, RegCloseKey),
        RIG_HOOK(registry, RegDeleteKeyW),
        RIG_HOOK(registry, RegQueryValueExW),
        RIG_HOOK(registry, RegSetValueExW),
        RIG_HOOK(registry, RegEnumKeyExW),

        RIG_HOOK(profiles, WritePrivateProfileStringW),

        RIG_HOOK(tree, CM_Locate_DevNodeW),
        RIG_HOOK(tree, CM_Get_DevNode_Status),
        RIG_HOOK(tree, CM_Get_Device_IDW),
        RIG_HOOK(tree, CM_Get_DevNode_Registry_PropertyW),
        RIG_HOOK(tree, CM_Set_DevNode_Registry_PropertyW),

        RIG_HOOK(setup, SetupDiGetClassDevsW),
        RIG_HOOK(setup, SetupDiCreateDeviceInfoList),
        RIG_HOOK(setup, SetupDiDestroyDeviceInfoList),
        RIG_HOOK(setup, SetupDiEnumDeviceInfo),
        RIG_HOOK(setup, SetupDiOpenDeviceInfoW),
        RIG_HOOK(setup, SetupDiCreateDeviceInfoW),
        RIG_HOOK(setup, SetupDiEnumDeviceInterfaces),
        RIG_HOOK(setup, SetupDiGetDeviceInterfaceDetailW),
        RIG_HOOK(setup, SetupDiGetDeviceInstallParamsW),
        RIG_HOOK(setup, SetupDiSetDeviceInstallParamsW),
        RIG_HOOK(setup, SetupDiSetClassInstallParamsW),
        RIG_HOOK(setup, SetupDiBuildDriverInfoList),
        RIG_HOOK(setup, SetupDiDestroyDriverInfoList),
        RIG_HOOK(setup, SetupDiCallClassInstaller),
        RIG_HOOK(setup, SetupDiOpenClassRegKey),
        RIG_HOOK(setup, SetupDiCreateDevRegKeyW),

        RIG_HOOK(spooler, OpenPrinterW),
        RIG_HOOK(spooler, ClosePrinter),
        RIG_HOOK(spooler, DeletePrinter),
        RIG_HOOK(spooler, EnumPrintersW),
        RIG_HOOK(spooler, GetPrinterDataExW),
        RIG_HOOK(spooler, SetPrinterDataExW),
        RIG_HOOK(spooler, SetPrinterW),
        RIG_HOOK(spooler, EnumJobsW),
        RIG_HOOK(spooler, GetPrinterDriverW),
        RIG_HOOK(spooler, EnumPrinterDriversW),
        RIG_HOOK(spooler, DeletePrinterDriverExW),
        RIG_HOOK(spooler, GetPrinterDriverDirectoryW),
        RIG_HOOK(spooler, EnumPortsW),
        RIG_HOOK(spooler, DeleteMonitorW),
        RIG_HOOK(spooler, XcvDataW),

        RIG_HOOK(usb, CreateFileW),
        RIG_HOOK(usb, ReadFile),
        RIG_HOOK(usb, WriteFile),
        RIG_HOOK(usb, DeviceIoControl),
        RIG_HOOK(usb, CloseHandle),
    };
    return hooks;
}

} // namespace

CComputer::CComputer()
{
    Serve(GetModuleHandleW(nullptr));
    if (CComputer* none = nullptr; !g_computer.compare_exchange_strong(none, this))
        throw std::logic_error("a process has one simulated computer at a time");
}

CComputer::~CComputer()
{
    g_computer = nullptr;
    while (g_callsUnderWay != 0)
        SwitchToThread();
}

HMODULE CComputer::Serve(HMODULE module)
{
    if (!module)
        return nullptr;
    RewriteImports(module, [](std::string_view function, void* address) {
        const auto hook = std::ranges::find(Hooks(), function, &Hook::function);
        if (hook == Hooks().end() || address == hook->replacement)
            return address;
        *hook->windows = address;
        return hook->replacement;
    });
    return module;
}

size_t CComputer::OpenHandles() const
{
    const std::scoped_lock lock(calls.Lock());
    return registry.OpenHandles() + setup.OpenHandles() + spooler.OpenHandles() + usb.OpenHandles();
}

} // namespace Rig
