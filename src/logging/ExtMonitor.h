#pragma once

#include <ole2.h>

#include <string>

// What an outside COM object offers in order to follow the calls of the libraries.
struct ILogMonitor : IDispatch {
    STDMETHOD(MonitorStart)(BSTR parameters, BSTR parametersOrUnknown) = 0;
    STDMETHOD(MonitorStop)(BSTR executableName) = 0;
    STDMETHOD(MonitorClass)(BSTR className) = 0;
    STDMETHOD(MonitorEnter)(BSTR operation) = 0;
    STDMETHOD(MonitorExit)(BSTR operation) = 0;
};
__CRT_UUID_DECL(ILogMonitor, 0x6f1c52a4, 0x93d7, 0x4b0e, 0x8a, 0x35, 0xd2, 0x47, 0x1e, 0xc9, 0x60, 0xb8)

namespace XVLogging {

// The "ExtMonitorFlags" setting: which calls the monitor receives.
constexpr DWORD EXTMON_CLASS = 0x1;
constexpr DWORD EXTMON_ENTER = 0x2;
constexpr DWORD EXTMON_EXIT = 0x4;

// The record of the ExtMonitor block, used under the block's mutex.
class CExtMonitorSettings {
public:
    virtual ~CExtMonitorSettings() { LeaveCom(); }

    void EnterCom();

    // Does nothing on another thread than the one that entered, whose apartment is the host's own.
    void LeaveCom();

    // Released only when another monitor replaces it: at unload its server may be gone already.
    ILogMonitor* monitor = nullptr;
    std::wstring classIdText;
    std::wstring lastClass;
    DWORD flags = 0;

private:
    DWORD m_comThread = 0;
};

enum class MonitorCall { Start, Stop, Class, Enter, Exit };

// Makes the monitor that the process key names, unless it is the present one.
void ReadExtMonitorSettings(HKEY processKey, const std::wstring& executableName, CExtMonitorSettings& settings);

// The monitor's result, or E_NOTIMPL when it was not called.
HRESULT CallMonitor(CExtMonitorSettings& settings, MonitorCall call, const std::wstring& text);

} // namespace XVLogging
