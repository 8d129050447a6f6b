#include "logging/LogModule.h"
#include "winapi/FileVersionInfo.h"
#include "winapi/KernelApi.h"
#include "winapi/Module.h"
#include "winapi/Text.h"

#include <shlobj.h>

namespace XVLogging {
namespace {

using XVWinApi::Format;
using XVWinApi::g_pKernelApi;

PlainHandle OpenExclusively(const std::wstring& name, DWORD disposition)
{
    return PlainHandle(
        ::CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// Other processes hold the file for one line at a time, so a sharing violation is worth a short wait.
PlainHandle OpenPatiently(const std::wstring& name)
{
    constexpr DWORD kPauseMs = 30;
    constexpr DWORD kPatienceMs = 120;

    const DWORD start = g_pKernelApi->GetTickCount();
    for (;;) {
        PlainHandle file = OpenExclusively(name, OPEN_ALWAYS);
        if (file || ::GetLastError() != ERROR_SHARING_VIOLATION || g_pKernelApi->GetTickCount() - start >= kPatienceMs)
            return file;
        g_pKernelApi->Sleep(kPauseMs);
    }
}

// The file's size. A log without a limit can outgrow the 32-bit form of this call, which then stays at the start.
uint64_t SeekToEnd(HANDLE file)
{
    LARGE_INTEGER end{};
    ::SetFilePointerEx(file, LARGE_INTEGER{}, &end, FILE_END);
    return end.QuadPart;
}

// The number of bytes written.
DWORD Append(HANDLE file, std::wstring_view text)
{
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &written, nullptr);
    return written;
}

// The name itself when no unique one can be had.
std::wstring UniqueNameLike(const std::wstring& name)
{
    const size_t fileStart = name.find_last_of(L"\\/:") + 1;
    std::wstring folder = name.substr(0, fileStart);
    wchar_t path[MAX_PATH];
    if (folder.empty()) {
        if (FAILED(::SHGetFolderPathW(nullptr, CSIDL_COMMON_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                      path)))
            return name;
        folder = path;
    }
    if (!::GetTempFileNameW(folder.c_str(), name.c_str() + fileStart, 0, path))
        return name;
    const DWORD length = ::GetLongPathNameW(path, path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? path : name;
}

void CreateLogFile(LogFileRecord& file, DWORD options)
{
    if (options & LOGOPT_TEMP_FILE)
        file.name = UniqueNameLike(file.name);
    if (!OpenExclusively(file.name, options & LOGOPT_CREATE_NEW ? CREATE_ALWAYS : OPEN_ALWAYS))
        return;

    // From now on the host may change its current directory.
    wchar_t path[MAX_PATH];
    if (const DWORD length = ::GetFullPathNameW(file.name.c_str(), MAX_PATH, path, nullptr);
        length > 0 && length < MAX_PATH)
        file.name = path;
}

std::wstring DescribeFile(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &attributes))
        return path;
    return path + Format(L" (%ld bytes)", attributes.nFileSizeLow);
}

} // namespace

void CLogModule::StartLog(const LogSettings& settings)
{
    if (!StartPending(settings))
        return;
    if (settings.logFile)
        CreateLogFile(*settings.logFile, settings.options);
    if (settings.categories & LOGF_PLUS)
        WriteHeader(settings);
    StartPending(settings) = false;
}

void CLogModule::WriteHeader(const LogSettings& settings)
{
    const std::wstring host = XVWinApi::GetModulePath(nullptr);
    const XVUtils::CFileVersionInfo versionInfo(host.c_str());
    const wchar_t* version = versionInfo.GetFileVersion();

    const auto write = [&](const wchar_t* label, const std::wstring& value) {
        WriteLine(settings, LOGF_PLUS, 0, label + value);
    };
    write(L"Module File Name: ", DescribeFile(host));
    write(L"    Command Line: ", ::GetCommandLineW());
    write(L"    File Version: ", version ? version : L"<no version info>");
    write(L"      Process ID: ", m_processText);
    write(L"        Built on: ", m_buildStamp);
    write(L"   Log File Name: <", (settings.logFile ? settings.logFile->name : L"") + L">");
}

void CLogModule::WriteToFile(const LogSettings& settings, const std::wstring& prefix, std::wstring_view text)
{
    constexpr DWORD kKilobyte = 1024;
    constexpr DWORD kRollsOver = LOGOPT_CREATE_NEW | LOGOPT_TEMP_FILE;
    const DWORD limit = (settings.options & LOGOPT_SIZE_LIMIT_MASK) * kKilobyte;
    const auto isFull = [limit](uint64_t size) { return limit != 0 && size >= limit; };

    LogFileRecord& record = *settings.logFile;
    if (isFull(record.bytesWritten))
        return;

    const std::wstring line = prefix + GetIndent() + std::wstring(text);
    const PlainHandle file = OpenPatiently(record.name);
    if (!file) {
        const DWORD error = ::GetLastError();
        QueueLine(line + L"\r\n", record.name, error);
        return;
    }

    uint64_t position = SeekToEnd(file.get());
    if (isFull(position))
        return;
    position += FlushQueue(file.get());
    position += Append(file.get(), text.empty() ? line : line + L"\r\n");
    if (isFull(position)) {
        position +=
            Append(file.get(), Format(L"*** FILE SIZE LIMIT REACHED, LOGGING DISABLED FOR %s MODULE ***", m_name));
        if ((settings.options & kRollsOver) == kRollsOver) {
            record.startPending = true;
            position = 0;
        }
    }
    record.bytesWritten = static_cast<DWORD>(position);
}

void CLogModule::QueueLine(std::wstring line, const std::wstring& fileName, DWORD openError)
{
    if (m_queuedLines.empty())
        m_queuedLines.emplace_back(L"--- Queued Lines Start ---\r\n");
    if (m_queuedLines.size() > kMostQueuedLines)
        ++m_droppedLines;
    else
        m_queuedLines.push_back(std::move(line));
    ::OutputDebugStringW(
        (L"Unable to open log file:\r\n<" + fileName + L">\r\n" + FormatErrorText(openError, nullptr) + L"\r\n")
            .c_str());
}

DWORD CLogModule::FlushQueue(HANDLE file)
{
    if (m_droppedLines > 0)
        m_queuedLines.push_back(Format(L"--- %lu Queued Lines Dropped ---\r\n",
                                       static_cast<unsigned long>(std::exchange(m_droppedLines, 0))));
    if (!m_queuedLines.empty())
        m_queuedLines.emplace_back(L"--- Queued Lines End ---\r\n");
    DWORD written = 0;
    for (; !m_queuedLines.empty(); m_queuedLines.pop_front())
        written += Append(file, m_queuedLines.front());
    return written;
}

} // namespace XVLogging
