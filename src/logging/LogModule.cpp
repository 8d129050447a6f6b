#include "logging/LogModule.h"

#include "logging/ExtMonitor.h"
#include "logging/LastErrorRestore.h"
#include "logging/LinePrefix.h"
#include "logging/LogFunction.h"
#include "logging/LogSourceFile.h"
#include "winapi/Com.h"
#include "winapi/KernelApi.h"
#include "winapi/Module.h"
#include "winapi/Win32Exception.h"

#include <cwchar>

namespace XVLogging {
namespace {

using XVWinApi::Format;

constexpr wchar_t kRootKey[] = L"Software\\QZ\\XV\\Logging";
constexpr std::wstring_view kIndentStep = L"  ";
constexpr DWORD kMillisecondsPerSecond = 1000;

// When some module last set out to look for the root key and did not find it. That holds for all the others too.
std::atomic<DWORD> g_rootMissedAt = 0;

DWORD PollInterval(DWORD seconds)
{
    return (seconds ? seconds : kDefaultPollSeconds) * kMillisecondsPerSecond;
}

bool IsTooDetailed(const LogSettings& settings, DWORD flags)
{
    return (flags & LOGF_INFO) && (flags & LOGF_LEVEL_MASK) > settings.detailLevel;
}

// A bad pointer among the arguments becomes a CWin32Exception.
std::wstring FormatGuarded(const wchar_t* format, va_list arguments)
{
    int length = 0;
    XVUtils::RunTranslated([&] { length = ::_vscwprintf(format, arguments); });
    std::wstring text(std::max(length, 0), L'\0');
    XVUtils::RunTranslated([&] { ::_vsnwprintf(text.data(), text.size(), format, arguments); });
    return text;
}

PlainKey OpenModuleKey(HKEY root, const std::wstring& path, bool create)
{
    if (!create)
        return OpenForReading(root, path.c_str());
    PlainKey key;
    ::RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_READ, nullptr, key.put(), nullptr);
    return key;
}

} // namespace

CLogModule::CLogModule(const char* name, const char* buildDate, const char* buildTime, ErrorTextFunction errorText,
                       DWORD pollSeconds)
    : CLogModule(XVWinApi::Widen(name ? name : "", CP_ACP).c_str(), buildDate, buildTime, errorText, pollSeconds)
{}

CLogModule::CLogModule(const wchar_t* name, const char* buildDate, const char* buildTime, ErrorTextFunction errorText,
                       DWORD pollSeconds)
    : m_name(name && *name ? name : XVWinApi::GetModuleStem(XVWinApi::GetOwnModule())),
      m_executableName(XVWinApi::GetModuleName(nullptr)), m_buildStamp(Format(L"%S %S", buildDate, buildTime)),
      m_processText(Format(L"[%ld] ", ::GetCurrentProcessId())), m_errorText(errorText), m_regValues(L"RegValues"),
      m_extMonitor(L"ExtMonitor"), m_pollInterval(PollInterval(pollSeconds))
{}

CLogModule::~CLogModule()
{
    m_enabled = false;
    if (const auto monitor = m_extMonitor.Lock())
        monitor->LeaveCom();
}

template <typename Write>
void CLogModule::Filtered(const CLogFunction* function, DWORD flags, Write write)
{
    if (!m_enabled)
        return;
    const CLastErrorRestore lastError;
    const std::scoped_lock lock(m_lock);
    try {
        const CLogSourceFile* sourceFile = function ? function->m_sourceFile : nullptr;
        if (LogSettings settings; ShouldLog(sourceFile ? &sourceFile->GetName() : nullptr, flags, settings))
            write(settings);
    } catch (const XVUtils::CWin32Exception& fault) {
        wchar_t report[MAX_PATH];
        ::_snwprintf(report, MAX_PATH, L"Exception Exit: InternalLogSimpleString (%s)\r\n", fault.GetDescription());
        ::OutputDebugStringW(report);
    } catch (const std::exception&) {
        // The line is lost, and there is nobody to tell.
    }
}

void CLogModule::Log(CLogFunction* function, DWORD flags, const wchar_t* text, bool complete)
{
    Filtered(function, flags, [&](const LogSettings& settings) {
        std::wstring_view measured;
        XVUtils::RunTranslated([&] { measured = text; });
        InternalLogSimpleString(settings, function, flags, measured, complete);
    });
}

void CLogModule::LogFormatted(CLogFunction* function, DWORD flags, const wchar_t* format, va_list arguments)
{
    Filtered(function, flags, [&](const LogSettings& settings) {
        InternalLogFormattedString(settings, function, flags, format, arguments);
    });
}

bool CLogModule::IsEnabled(const CLogFunction* function, DWORD flags)
{
    bool enabled = false;
    Filtered(function, flags, [&](const LogSettings& settings) { enabled = !IsTooDetailed(settings, flags); });
    return enabled;
}

void CLogModule::LogEntry(CLogFunction& function, const wchar_t* format, va_list arguments)
{
    const bool hasArguments = format && *format;
    const DWORD flags = LOGF_ENTRY | (hasArguments ? LOGF_IP : 0);
    Filtered(&function, flags, [&](const LogSettings& settings) {
        const std::wstring details = hasArguments ? L", " + FormatGuarded(format, arguments) : L"";
        InternalLogSimpleString(settings, &function, flags, function.GetShortName() + details, true);
    });
}

void CLogModule::LogExit(CLogFunction& function)
{
    Filtered(&function, LOGF_EXIT, [&](const LogSettings& settings) {
        const wchar_t* note = XVUtils::CWin32Exception::IsAnyAlive() ? L"   *** UNHANDLED EXCEPTION PENDING ***" : L"";
        InternalLogSimpleString(settings, &function, LOGF_EXIT, function.GetShortName() + note, true);
    });
}

bool CLogModule::ShouldLog(const std::wstring* sourceFile, DWORD flags, LogSettings& settings)
{
    // While logging is off a call looks for the root key, so that it starts as soon as the key is there. A look is
    // three system calls, though, and each block of a page passes dozens of log calls.
    const DWORD tick = ::GetTickCount();
    if (m_foundOffAt && (tick - *m_foundOffAt < kOffRecheckMs || tick - g_rootMissedAt < kOffRecheckMs))
        return false;

    const auto shared = m_regValues.Lock();
    if (!shared)
        return false;
    RefreshSettings(*shared);
    const bool isOff = m_settings.categories == 0 && shared->sourceFiles.empty();
    m_foundOffAt = isOff ? std::optional(tick) : std::nullopt;

    const auto own = sourceFile ? shared->sourceFiles.find(*sourceFile) : shared->sourceFiles.end();
    settings = own != shared->sourceFiles.end() ? own->second : m_settings;
    return (settings.categories & flags) != 0;
}

void CLogModule::RefreshSettings(RegValues& shared)
{
    if (!StartPending(m_settings) && XVWinApi::g_pKernelApi->GetTickCount() - shared.lastPoll <= m_pollInterval)
        return;
    ResetSettings();
    ReadRegistry(shared);
    shared.lastPoll = XVWinApi::g_pKernelApi->GetTickCount();
}

void CLogModule::ResetSettings()
{
    m_settings = {};
}

void CLogModule::ReadRegistry(RegValues& shared)
{
    const DWORD tick = ::GetTickCount();
    const PlainKey root = OpenForReading(HKEY_CURRENT_USER, kRootKey);
    if (!root) {
        g_rootMissedAt = tick;
        return;
    }
    if (DWORD seconds = 0; ReadValue(root.get(), L"LogParmsPollTime", seconds))
        m_pollInterval = PollInterval(seconds);
    ReadSettings(root.get(), m_settings, shared, nullptr);

    const bool isHost = m_name == m_executableName.substr(0, m_executableName.rfind(L'.'));
    const PlainKey moduleKey = OpenModuleKey(root.get(), isHost ? m_executableName : m_executableName + L'\\' + m_name,
                                             m_settings.categories & LOGCAT_CREATE_MODULE_KEY);
    const PlainKey processKey = OpenForReading(root.get(), m_executableName.c_str());
    if (!processKey)
        return;
    ReadSettings(processKey.get(), m_settings, shared, nullptr);
    if (const auto monitor = m_extMonitor.Lock())
        ReadExtMonitorSettings(processKey.get(), m_executableName, *monitor);
    if (moduleKey) {
        ReadSettings(moduleKey.get(), m_settings, shared, nullptr);
        ReadSourceFileSettings(moduleKey.get(), m_settings, shared);
    }
}

std::atomic<bool>& CLogModule::StartPending(const LogSettings& settings)
{
    return settings.logFile ? settings.logFile->startPending : m_startPending;
}

void CLogModule::InternalLogFormattedString(const LogSettings& settings, CLogFunction* function, DWORD flags,
                                            const wchar_t* format, va_list arguments)
{
    InternalLogSimpleString(settings, function, flags, FormatGuarded(format, arguments), true);
}

void CLogModule::InternalLogSimpleString(const LogSettings& settings, CLogFunction* function, DWORD flags,
                                         std::wstring_view text, bool complete)
{
    if (IsTooDetailed(settings, flags))
        return;

    std::unique_lock writing(m_regValues.Unguarded().writeLock);
    if (!function) {
        WriteLine(settings, flags & settings.categories, 0, text);
        return;
    }
    function->m_pendingText += text;
    StartLog(settings);
    if (!complete)
        return;
    WritePendingLine(settings, *function, flags);
    writing.unlock();
    TellMonitor(*function, flags);
}

void CLogModule::WritePendingLine(const LogSettings& settings, CLogFunction& function, DWORD flags)
{
    const bool indents = settings.options & LOGOPT_INDENT;
    std::wstring& indent = GetIndent();
    std::wstring text = std::exchange(function.m_pendingText, {});

    if (flags & LOGF_EXIT) {
        if (settings.options & LOGOPT_DURATION)
            text += Format(L" (Dur: %I64d us) ", NowMicroseconds() - function.m_startTime);
        if (function.m_unhandledException)
            text += L"(*unhandled exception*) ";
        if (indents)
            indent.resize(indent.size() - std::min(indent.size(), kIndentStep.size()));
    }

    WriteLine(settings, flags & settings.categories, function.m_line, text);

    if ((flags & LOGF_ENTRY) && indents && indent.size() < kDeepestIndent * kIndentStep.size())
        indent += kIndentStep;
    if ((flags & LOGF_EXIT) && function.result != S_OK)
        WriteLine(settings, settings.categories & LOGF_STARS, 0, FormatErrorText(function.result, m_errorText));
}

void CLogModule::TellMonitor(CLogFunction& function, DWORD flags)
{
    if (!(flags & (LOGF_ENTRY | LOGF_EXIT)))
        return;
    auto shared = m_extMonitor.Lock();
    if (!shared || !shared->monitor)
        return;

    // The calls go through a copy of the record, or a slow monitor would keep the block from the other modules and
    // lose their calls. The reference outlasts a replacement of the monitor.
    const XVWinApi::ComPtr<ILogMonitor> reference(shared->monitor);
    CExtMonitorSettings copy;
    copy.monitor = shared->monitor;
    copy.flags = shared->flags;
    if (flags & LOGF_ENTRY)
        copy.lastClass = std::exchange(shared->lastClass, function.GetClass());
    shared.reset();

    if (flags & LOGF_ENTRY) {
        CallMonitor(copy, MonitorCall::Class, function.GetClass());
        CallMonitor(copy, MonitorCall::Enter, function.GetShortName());
    }
    if (flags & LOGF_EXIT)
        CallMonitor(copy, MonitorCall::Exit, function.GetShortName());
}

void CLogModule::WriteLine(const LogSettings& settings, DWORD flags, unsigned line, std::wstring_view text)
{
    const std::wstring prefix = ComposePrefix(settings.options, flags, line, m_processText, m_lastLineTime);
    if ((flags & LOGF_DEBUGGER) || (settings.options & LOGOPT_DEBUGGER)) {
        for (const std::wstring& piece : {prefix, GetIndent(), std::wstring(text), std::wstring(L"\r\n")})
            ::OutputDebugStringW(piece.c_str());
    }
    if (settings.logFile)
        WriteToFile(settings, prefix, text);
    if (settings.options & LOGOPT_DELTA)
        m_lastLineTime = NowMicroseconds();
}

std::wstring& CLogModule::GetIndent()
{
    return m_settings.logFile ? m_settings.logFile->indent : m_regValues.Unguarded().fallbackIndent;
}

void LogModuleMessage(CLogModule* module, DWORD flags, const wchar_t* format, ...)
{
    if (!module)
        return;
    va_list arguments;
    va_start(arguments, format);
    module->LogFormatted(nullptr, flags, format, arguments);
    va_end(arguments);
}

} // namespace XVLogging
