#include "driver/TraceFile.h"

#include "driver/LockableResource.h"
#include "winapi/Text.h"

#include <climits>

using namespace XVWinApi;

namespace {

constexpr int kLinesBetweenSizeChecks = 100;

// Whoever has the semaphore writes a line, or rolls the files, and lets go. A process that is killed meanwhile never
// does, and a named semaphore, unlike a mutex, is not given up with its holder: it stays taken for as long as any
// process has it open. This is far longer than any roll takes.
constexpr DWORD kLockPatienceMs = 2000;
constexpr long long kBytesPerKB = 1024;
constexpr DWORD kShared = FILE_SHARE_READ | FILE_SHARE_WRITE;

UniqueFile OpenFile(const std::wstring& path, DWORD access, DWORD sharing, DWORD disposition)
{
    return UniqueFile(
        ::CreateFileW(path.c_str(), access, sharing, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

} // namespace

// Past the bound the line is written all the same: it goes to the file in one append, which the system does not mix
// with another process's, and a line lost would be worse. Nothing is rolled without the semaphore, though, and once it
// has not come in time it is only tried, until it comes again.
void CTraceFile::Write(std::wstring_view text)
{
    CLockableResource resource(m_settings.LogFile);
    const bool locked = resource.Lock(m_lockLost ? 0 : kLockPatienceMs);
    m_lockLost = !locked;

    if (!m_settings.keepFileOpen)
        Open();
    if (m_linesSinceSizeCheck++ > kLinesBetweenSizeChecks && locked) {
        m_linesSinceSizeCheck = 0;
        if (RollIfFull(text))
            return;
    }
    Open();
    Append(text);
    if (!m_settings.keepFileOpen)
        m_file.reset();
}

void CTraceFile::Open()
{
    if (!m_file)
        m_file = OpenFile(m_settings.LogFile, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, kShared, OPEN_ALWAYS);
}

void CTraceFile::Append(std::wstring_view text)
{
    std::string bytes;
    for (const wchar_t c : text) {
        if (c == L'\n')
            bytes += '\r';
        bytes += c <= UCHAR_MAX ? static_cast<char>(c) : '?';
    }
    DWORD written = 0;
    if (m_file)
        ::WriteFile(m_file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

// The text becomes the last entry of the file that is rolled away.
bool CTraceFile::RollIfFull(std::wstring_view text)
{
    const long long limit = m_settings.LogSizeKB * kBytesPerKB;
    LARGE_INTEGER size{};
    if (limit == 0 || !m_file || !::GetFileSizeEx(m_file.get(), &size) || size.QuadPart <= limit)
        return false;

    Append(text);
    Append(Format(L"\nTime To Roll!! RollSize= %I64d , Current Log Size= %I64d", limit, size.QuadPart));
    m_file.reset();
    RollLogFiles(m_settings.LogRollCount);
    OpenFile(m_settings.LogFile, GENERIC_WRITE, kShared, CREATE_ALWAYS);
    return true;
}

// The files are copied, not renamed, because other traces keep the current one open.
void CTraceFile::RollLogFiles(DWORD count) const
{
    if (count == 0)
        return;

    const auto rolled = [this](DWORD number) { return Format(L"%s.%lu", m_settings.LogFile, number); };
    if (FileExists(rolled(count)))
        ::DeleteFileW(rolled(count).c_str());
    for (DWORD number = count - 1; number > 0; --number)
        if (FileExists(rolled(number)))
            ::CopyFileW(rolled(number).c_str(), rolled(number + 1).c_str(), FALSE);
    ::CopyFileW(m_settings.LogFile.c_str(), rolled(1).c_str(), FALSE);
}

bool CTraceFile::FileExists(const std::wstring& path)
{
    return static_cast<bool>(OpenFile(path, GENERIC_READ, 0, OPEN_EXISTING));
}
