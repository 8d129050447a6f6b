#include "devicemanager/network/SettingsFile.h"

#include "utils/FileUtils.h"
#include "utils/PathUtils.h"
#include "winapi/KernelApi.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

namespace XVDeviceManager {

using namespace XVUtils;
using XVWinApi::g_pKernelApi;

const std::wstring& GetNetworkDevicesFolder()
{
    static const std::wstring folder = CPathUtils::Combine(CPathUtils::GetCorvaxDataDirectory(), L"NetworkDevices");
    return folder;
}

bool IsUsableAsName(ci_wstring_view id)
{
    return std::ranges::none_of(id, [](wchar_t c) {
        const bool isControl = c < L' ' || (c >= L'\x7f' && c <= L'\x9f');
        return isControl || c == L'\\' || c == L'/' || c == L':';
    });
}

std::wstring GetSettingsPath(const ci_wstring& id)
{
    const bool usable = IsUsableAsName(id) && !CPathUtils::IsDeviceName(ToWide(id));
    return usable ? CPathUtils::Combine(GetNetworkDevicesFolder(), ToWide(id)) + L".ini" : std::wstring();
}

void CSettingsFile::SetPath(const std::wstring& path)
{
    m_path.clear();
    if (m_file.SetFilePath(path))
        m_path = path;
}

bool CSettingsFile::Exists() const
{
    return HasPath() && CFileUtils::FileExists(m_path);
}

bool CSettingsFile::Prepare() const
{
    return HasPath() && (Exists() || CFileUtils::CreateDirectoryW(GetNetworkDevicesFolder()));
}

bool CSettingsFile::Read(const wchar_t* section, const wchar_t* key, ci_wstring& value) const
{
    return HasPath() && m_file.GetString(section, key, value);
}

bool CSettingsFile::Read(const wchar_t* section, const wchar_t* key, bool& value) const
{
    return HasPath() && m_file.GetBool(section, key, value);
}

namespace {

constexpr std::wstring_view kBlanks = L" \t";
constexpr std::wstring_view kLineBreak = L"\r\n";
constexpr char kUtf16Mark[] = "\xff\xfe";

// Far more than any settings file holds.
constexpr LONGLONG kLongestFile = 1 << 20;

std::wstring_view Trimmed(std::wstring_view text)
{
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::wstring_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

bool SameName(std::wstring_view name, std::wstring_view other)
{
    return ::CompareStringOrdinal(name.data(), static_cast<int>(name.size()), other.data(),
                                  static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

// The name in a section's heading line.
std::wstring_view SectionName(std::wstring_view line)
{
    const std::wstring_view text = Trimmed(line);
    const size_t close = text.find(L']');
    return Trimmed(text.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1));
}

bool IsLineOfKey(std::wstring_view line, std::wstring_view key)
{
    const size_t equals = line.find(L'=');
    return equals != std::wstring_view::npos && SameName(Trimmed(line.substr(0, equals)), key);
}

// The text with the key set, as the profile functions leave it: the value of the key's first line in the first section
// of the name replaced, or a line added behind the section's last line that is not blank, or the section added at the
// end. Every other line stays as it was.
std::wstring WithKey(std::wstring text, std::wstring_view section, std::wstring_view key, std::wstring_view value)
{
    const std::wstring line = std::wstring(key) + L'=' + std::wstring(value);
    bool inSection = false;
    std::optional<size_t> insertion; // Behind the line break of the section's last line that is not blank.
    for (size_t begin = 0; begin < text.size();) {
        const size_t lineFeed = text.find(L'\n', begin);
        const size_t next = lineFeed == std::wstring::npos ? text.size() : lineFeed + 1;
        std::wstring_view current = std::wstring_view(text).substr(begin, next - begin);
        while (!current.empty() && kLineBreak.find(current.back()) != std::wstring_view::npos)
            current.remove_suffix(1);

        if (Trimmed(current).starts_with(L'[')) {
            if (inSection)
                break;
            inSection = SameName(SectionName(current), section);
        } else if (inSection && IsLineOfKey(current, key)) {
            const std::wstring kept(Trimmed(current.substr(0, current.find(L'='))));
            return text.replace(begin, current.size(), kept + L'=' + std::wstring(value));
        }
        if (inSection && !Trimmed(current).empty())
            insertion = next;
        begin = next;
    }

    const size_t at = insertion.value_or(text.size());
    std::wstring added = (at > 0 && text[at - 1] != L'\n') ? std::wstring(kLineBreak) : std::wstring();
    if (!insertion)
        added += L'[' + std::wstring(section) + L']' + std::wstring(kLineBreak);
    added += line + std::wstring(kLineBreak);
    return text.insert(at, added);
}

// A file that begins with the mark is UTF-16, as the profile functions keep it; any other is in the ANSI code page.
std::optional<std::wstring> Decode(const std::string& bytes)
{
    if (bytes.starts_with(kUtf16Mark)) {
        std::wstring text((bytes.size() - 2) / sizeof(wchar_t), L'\0');
        std::memcpy(text.data(), bytes.data() + 2, text.size() * sizeof(wchar_t));
        return text;
    }
    if (bytes.empty())
        return std::wstring();
    const int size = static_cast<int>(bytes.size());
    std::wstring text(::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0), L'\0');
    if (text.empty() ||
        !::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, text.data(), static_cast<int>(text.size())))
        return std::nullopt;
    return text;
}

std::optional<std::string> Encode(const std::wstring& text, bool utf16)
{
    if (utf16) {
        std::string bytes(kUtf16Mark, 2);
        bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
        return bytes;
    }
    const int size = static_cast<int>(text.size());
    std::string bytes(::WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr), '\0');
    if (bytes.empty() || !::WideCharToMultiByte(CP_ACP, 0, text.data(), size, bytes.data(),
                                                static_cast<int>(bytes.size()), nullptr, nullptr))
        return std::nullopt;
    return bytes;
}

std::optional<std::string> ReadAll(HANDLE file)
{
    LARGE_INTEGER size{};
    if (!g_pKernelApi->GetFileSizeEx(file, &size) || size.QuadPart > kLongestFile)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() &&
        (!::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size()))
        return std::nullopt;
    return bytes;
}

bool SetLength(HANDLE file, size_t length)
{
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(length);
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

// A reader that keeps a copy of the file for as long as its time of writing stays the same (as Wine's profile functions
// do) must see each change, also one within the file system's tick.
void MoveTimeOfWritingOn(HANDLE file, const FILETIME& before)
{
    FILETIME after{};
    if (g_pKernelApi->GetFileTime(file, nullptr, nullptr, &after) && ::CompareFileTime(&after, &before) <= 0) {
        ULARGE_INTEGER later{};
        later.LowPart = before.dwLowDateTime;
        later.HighPart = before.dwHighDateTime;
        ++later.QuadPart;
        after.dwLowDateTime = later.LowPart;
        after.dwHighDateTime = later.HighPart;
        g_pKernelApi->SetFileTime(file, nullptr, nullptr, &after);
    }
}

// The file's room is taken before its text is written, and given back when the writing fails, so that a full disk
// leaves the text as it was.
bool Rewrite(HANDLE file, const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    FILETIME before{};
    const std::optional<std::string> old = ReadAll(file);
    if (!old || !g_pKernelApi->GetFileTime(file, nullptr, nullptr, &before))
        return false;
    const std::optional<std::wstring> text = Decode(*old);
    if (!text)
        return false;
    const std::optional<std::string> bytes = Encode(WithKey(*text, section, key, value), old->starts_with(kUtf16Mark));
    if (!bytes || bytes->size() > static_cast<size_t>(kLongestFile))
        return false;

    if (bytes->size() > old->size() && !SetLength(file, bytes->size()))
        return false;
    constexpr LARGE_INTEGER kStart{};
    const auto size = static_cast<DWORD>(bytes->size());
    DWORD written = 0;
    if (!::SetFilePointerEx(file, kStart, nullptr, FILE_BEGIN) ||
        !g_pKernelApi->WriteFile(file, bytes->data(), size, &written, nullptr) || written != size) {
        SetLength(file, old->size());
        return false;
    }
    if (!SetLength(file, bytes->size()))
        return false;
    MoveTimeOfWritingOn(file, before);
    return true;
}

} // namespace

bool CSettingsFile::Write(const wchar_t* section, const wchar_t* key, const ci_wstring& value)
{
    if (!HasPath())
        return false;

    // Opened as itself and refused when it is a link or has a second name, the file is written through this handle
    // alone, which shares neither writing nor deleting: nobody can put a link or another file in its place meanwhile.
    constexpr DWORD kAccess = GENERIC_READ | GENERIC_WRITE;
    constexpr DWORD kSharing = FILE_SHARE_READ;
    XVWinApi::UniqueFile file = CFileUtils::OpenWithoutLinks(m_path, kAccess, kSharing, nullptr, CREATE_NEW);
    const bool created = static_cast<bool>(file);
    if (!file && ::GetLastError() == ERROR_FILE_EXISTS)
        file = CFileUtils::OpenWithoutLinks(m_path, kAccess, kSharing, nullptr, OPEN_EXISTING);
    if (!file)
        return false;

    const bool written = Rewrite(file.get(), section, key, ToWide(value));
    if (!written && created) {
        // An empty file would pass for an installed device.
        file.reset();
        CFileUtils::DeleteFileW(m_path);
    }
    return written;
}

bool CSettingsFile::WriteFlag(const wchar_t* section, const wchar_t* key, bool value)
{
    return Write(section, key, value ? L"true" : L"false");
}

} // namespace XVDeviceManager
