/*
 * Builds trace lines, filters them by severity and category, and sends them to a file, the
 * debugger or both. An entry runs through BeginLine, which makes a pending line and writes its
 * prefix, then the caller's text, then EndLine, which sends and drops it. Pending lines, the
 * format buffer and the file are shared between threads under m_cs, while the call depth is one
 * atomic count for all objects. The settings must be read before the header is written, since they
 * decide whether it passes.
 */
#include "driver/Log2.h"

#include "utils/StringUtils.h"
#include "winapi/KernelApi.h"
#include "winapi/Module.h"
#include "winapi/Text.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cwchar>

using namespace TraceLevel;
using XVWinApi::g_pKernelApi;

namespace {

constexpr size_t kLongestFormattedText = 16383;

// However many calls are in progress on all threads, a line is indented no further.
constexpr LONG kDeepestIndent = 32;

std::atomic<LONG> g_callDepth = 0;

std::wstring NameOfClass(const GUID& classId)
{
    std::wstring name;
    return XVUtils::CStringUtils::GuidToString(classId, name) ? name : std::wstring();
}

// Empty when the module has no version resource with a fixed block.
std::wstring FileVersionOf(HMODULE module)
{
    const HRSRC resource = ::FindResourceW(module, MAKEINTRESOURCEW(VS_VERSION_INFO), RT_VERSION);
    const auto* bytes = static_cast<const BYTE*>(resource ? ::LockResource(::LoadResource(module, resource)) : nullptr);
    const size_t size = bytes ? ::SizeofResource(module, resource) : 0;

    // The fixed block stands behind a header and a key text, so it is searched for by its
    // signature on DWORD boundaries. Version words 0x00020001 and 0x00030004 give 2.1.3.4.
    for (size_t offset = 0; offset + sizeof(VS_FIXEDFILEINFO) <= size; offset += sizeof(DWORD)) {
        VS_FIXEDFILEINFO info;
        std::memcpy(&info, bytes + offset, sizeof(info));
        if (info.dwSignature == static_cast<DWORD>(VS_FFI_SIGNATURE))
            return XVWinApi::Format(L"%d.%d.%d.%d", HIWORD(info.dwFileVersionMS), LOWORD(info.dwFileVersionMS),
                                    HIWORD(info.dwFileVersionLS), LOWORD(info.dwFileVersionLS));
    }
    return {};
}

} // namespace

// Starts with an empty mask, so an object whose class has no known name lets nothing through.
CLog2::CLog2(const GUID& classId) : CLog2(NameOfClass(classId), 0) {}

CLog2::CLog2(const wchar_t* name) : CLog2(name ? name : L"", kError | kGeneral) {}

CLog2::CLog2(std::wstring name, DWORD defaultMask)
    : m_creationTick(g_pKernelApi->GetTickCount()), m_name(std::move(name)), m_banner(BuildBanner()),
      m_formatBuffer(kLongestFormattedText + 1)
{
    m_settings.LogLevel = defaultMask;
    if (m_name.empty())
        return;
    ReadSettings();
    WriteHeader(0);
}

CLog2::~CLog2()
{
    // The lines stay in the vector while it is walked; erasing one here would invalidate the loop.
    for (const auto& line : m_pendingLines)
        CLog2::EndLine(line.get(), true);
}

void CLog2::EnterCall()
{
    ++g_callDepth;
}

// An exit without its entry must not put the lines of later calls out of step.
void CLog2::LeaveCall()
{
    LONG depth = g_callDepth.load();
    // A failed exchange reloads depth, so the test against zero is repeated with the current
    // count.
    while (depth > 0 && !g_callDepth.compare_exchange_weak(depth, depth - 1)) {
    }
}

bool CLog2::ShouldLog(DWORD level) const
{
    if (m_settings.LogEnabled == 0 || m_settings.LogDestination == 0)
        return false;
    if (!(level & kSeverities))
        level |= kInformation;
    if (!(level & ~kSeverities))
        level |= kUncategorized;

    // An error passes whatever its category.
    const DWORD wanted = m_settings.LogLevel & level;
    // With a mask of kError and kGeneral, a plain kError passes, although kUncategorized was added
    // to it; kInformation with kGeneral fails, because every bit must be in the mask.
    return (wanted & kError) || wanted == level;
}

CTraceLine* CLog2::BeginLine(DWORD level, bool indent) noexcept
{
    if (!ShouldLog(level))
        return nullptr;

    const LONG depth = indent ? std::min(g_callDepth.load(), kDeepestIndent) : 0;
    CTraceLine* line = nullptr;
    try {
        const CAutoCriticalSection lock(m_cs);
        // The vector holds pointers, so this line stays where it is when other threads add theirs.
        line = m_pendingLines.emplace_back(std::make_unique<CTraceLine>()).get();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    FormatLinePrefix(*line);
    for (LONG i = 0; i < depth; ++i)
        *line << L"   ";
    return line;
}

CTraceLine* CLog2::BeginLine(bool indent) noexcept
{
    return BeginLine(kInformation | kGeneral, indent);
}

void CLog2::FormatLinePrefix(CTraceLine& line) const
{
    SYSTEMTIME now;
    g_pKernelApi->GetLocalTime(&now);
    line.Print(L"%02d/%02d/%04d %02d:%02d:%02d.%03d ", now.wMonth, now.wDay, now.wYear, now.wHour, now.wMinute,
               now.wSecond, now.wMilliseconds);
    // Unsigned subtraction keeps the elapsed time right when the tick count wraps; ten digits hold
    // the largest DWORD.
    line.Print(L"%010lu", g_pKernelApi->GetTickCount() - m_creationTick);
    line << L"  [P:" << ::GetCurrentProcessId() << L"] [T:" << ::GetCurrentThreadId() << L"] ";
}

void CLog2::EndLine(CTraceLine* line, bool keepPending) noexcept
{
    if (!line)
        return;

    // Held over both outputs, so that entries from different threads reach them in the same order.
    const CAutoCriticalSection lock(m_cs);
    try {
        if ((m_settings.LogDestination & TraceSettings::kToFile) && !m_settings.LogFile.empty())
            m_file.Write(line->Text());
    } catch (const std::bad_alloc&) {
        // The debugger may still get the line.
    }
    if (m_settings.LogDestination & TraceSettings::kToDebugger)
        ::OutputDebugStringW(line->Text().c_str());
    // Destroys the line, so the caller's pointer is dead from here on.
    if (!keepPending)
        std::erase_if(m_pendingLines, [line](const auto& pending) { return pending.get() == line; });
}

void CLog2::LogString(const wchar_t* text)
{
    WriteEntry(kInformation | kGeneral, true, [text](CTraceLine& line) { line.Line(text); });
}

void CLog2::LogString(DWORD level, const wchar_t* text)
{
    // Unlike the overload without a level, this one does not indent.
    WriteEntry(level, false, [text](CTraceLine& line) { line.Line(text); });
}

void CLog2::LogFormat(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogFormatList(kInformation | kGeneral, format, arguments);
    va_end(arguments);
}

void CLog2::LogFormat(DWORD level, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    LogFormatList(level, format, arguments);
    va_end(arguments);
}

void CLog2::LogFormatList(DWORD level, const wchar_t* format, va_list arguments)
{
    WriteEntry(level, true, [&](CTraceLine& line) {
        // The lock is for the shared buffer, and is let go before WriteEntry calls EndLine. A
        // filtered entry never gets here, so nothing is formatted for it.
        const CAutoCriticalSection lock(m_cs);
        // The buffer's last character is never written, so a text that is cut is terminated too.
        _vsnwprintf(m_formatBuffer.data(), kLongestFormattedText, format, arguments);
        line.Line(m_formatBuffer.data());
    });
}

std::wstring CLog2::BuildBanner()
{
    const std::wstring host = XVWinApi::GetModulePath(nullptr);
    const std::wstring banner = L"Process: " + (host.empty() ? L"(unknown)" : host) + L", Module: ";

    const HMODULE module = XVWinApi::GetOwnModule();
    const std::wstring path = module ? XVWinApi::GetModulePath(module) : std::wstring();
    if (path.empty())
        return banner + L"Module information not available";
    return banner + path + L", Version: " + FileVersionOf(module);
}

void CLog2::WriteHeader(DWORD level)
{
    CTraceLine* line = CLog2::BeginLine(level, true);
    if (!line)
        return;
    line->Line(m_banner);
    line->Line(L"  <Date>      <time>    <logtick>     <PID>     <TID>  <log message>");
    CLog2::EndLine(line);
}
