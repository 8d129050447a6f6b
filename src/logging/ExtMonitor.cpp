#include "logging/ExtMonitor.h"

#include "logging/Platform.h"
#include "winapi/Com.h"

namespace XVLogging {

void CExtMonitorSettings::EnterCom()
{
    if (m_comThread == 0 && SUCCEEDED(::CoInitialize(nullptr)))
        m_comThread = ::GetCurrentThreadId();
}

void CExtMonitorSettings::LeaveCom()
{
    if (m_comThread == ::GetCurrentThreadId()) {
        m_comThread = 0;
        ::CoUninitialize();
    }
}

void ReadExtMonitorSettings(HKEY processKey, const std::wstring& executableName, CExtMonitorSettings& settings)
{
    std::wstring classIdText;
    if (!ReadValue(processKey, L"ExtMonitorCLSID", classIdText) || classIdText.empty())
        return;
    ReadValue(processKey, L"ExtMonitorFlags", settings.flags);
    if (classIdText == settings.classIdText)
        return;
    settings.classIdText = classIdText;

    CLSID classId;
    if (FAILED(::CLSIDFromString(classIdText.c_str(), &classId)))
        return;
    settings.EnterCom();
    CallMonitor(settings, MonitorCall::Stop, executableName);
    if (FAILED(::CoCreateInstance(classId, nullptr, CLSCTX_ALL, IID_PPV_ARGS(&settings.monitor))))
        return;

    std::wstring parameters;
    ReadValue(processKey, L"ExtMonitorParmFile", parameters);
    CallMonitor(settings, MonitorCall::Start, parameters);
}

HRESULT CallMonitor(CExtMonitorSettings& settings, MonitorCall call, const std::wstring& text)
{
    ILogMonitor* monitor = settings.monitor;
    if (!monitor)
        return E_NOTIMPL;

    const XVWinApi::UniqueBstr name = XVWinApi::MakeBstr(text.empty() ? L"<unknown>" : text);
    switch (call) {
    case MonitorCall::Start:
        return monitor->MonitorStart(XVWinApi::MakeBstr(text).get(), name.get());
    case MonitorCall::Stop:
        return XVWinApi::ComPtr<ILogMonitor>::Adopt(std::exchange(settings.monitor, nullptr))->MonitorStop(name.get());
    case MonitorCall::Class:
        if (std::exchange(settings.lastClass, text) == text)
            return E_NOTIMPL;
        return settings.flags & EXTMON_CLASS ? monitor->MonitorClass(name.get()) : E_NOTIMPL;
    case MonitorCall::Enter:
        return settings.flags & EXTMON_ENTER ? monitor->MonitorEnter(name.get()) : E_NOTIMPL;
    case MonitorCall::Exit:
        return settings.flags & EXTMON_EXIT ? monitor->MonitorExit(name.get()) : E_NOTIMPL;
    }
    return E_NOTIMPL;
}

} // namespace XVLogging
