#include "devicemanager/network/SettingsFile.h"

#include "utils/FileUtils.h"
#include "utils/PathUtils.h"
#include "winapi/KernelApi.h"

#include <algorithm>
#include <cstdint>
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

// The profile read takes these for blanks (Ctrl-Z too, which old editors leave at a file's end), and ends a line at a
// carriage return or a line feed, alone or together. The writer reads the lines as it does.
constexpr std::wstring_view kBlanks = L" \t\v\f\x1a";
constexpr std::wstring_view kLineBreaks = L"\r\n";
constexpr std::wstring_view kLineBreak = L"\r\n"; // of a file that has none yet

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

// One line of the text: its characters from `begin` to `end`, and its line break up to `next`.
struct Line {
    size_t begin = 0;
    size_t end = 0;
    size_t next = 0;
};

Line LineAt(std::wstring_view text, size_t begin)
{
    Line line{.begin = begin, .end = std::min(text.find_first_of(kLineBreaks, begin), text.size())};
    line.next = line.end;
    if (line.next < text.size())
        line.next += text.substr(line.next).starts_with(kLineBreak) ? kLineBreak.size() : 1;
    return line;
}

std::wstring_view CharactersOf(std::wstring_view text, const Line& line)
{
    return text.substr(line.begin, line.end - line.begin);
}

std::wstring_view BreakOf(std::wstring_view text, const Line& line)
{
    return text.substr(line.end, line.next - line.end);
}

bool IsHeading(std::wstring_view line)
{
    return Trimmed(line).starts_with(L'[');
}

// The name in a section's heading line, which the profile read ends at the line's last bracket; none when the line has
// no closing bracket.
std::optional<std::wstring_view> SectionName(std::wstring_view line)
{
    const std::wstring_view text = Trimmed(line);
    const size_t close = text.rfind(L']');
    if (close == std::wstring_view::npos)
        return std::nullopt;
    return Trimmed(text.substr(1, close - 1));
}

// A line without "=" names a key too, one without a value, and the profile read stops at it as at any other line of
// the key.
std::wstring_view KeyName(std::wstring_view line)
{
    return Trimmed(line.substr(0, line.find(L'=')));
}

// Whether the text says where a key is as plainly to whoever edits it as to the profile read. A heading without its
// closing bracket is dropped by the read, and the lines under it fall to the section above, which the one who wrote it
// hardly meant; in a heading with a second closing bracket the read's name runs to the last, which not every reader
// does. A character that no editor shows, the mark inside the text or a NUL, makes a line read as another.
bool ReadsOneWay(std::wstring_view text)
{
    if (text.find_first_of(std::wstring_view(L"\0\xfeff", 2)) != std::wstring_view::npos)
        return false;
    for (size_t begin = 0; begin < text.size();) {
        const Line line = LineAt(text, begin);
        const std::wstring_view characters = CharactersOf(text, line);
        if (IsHeading(characters) && (!SectionName(characters) || characters.find(L']') != characters.rfind(L']')))
            return false;
        begin = line.next;
    }
    return true;
}

// The line break that the file uses, for lines that are added where no line before them shows one.
std::wstring_view FirstLineBreak(std::wstring_view text)
{
    const size_t first = text.find_first_of(kLineBreaks);
    return first == std::wstring_view::npos ? kLineBreak : BreakOf(text, LineAt(text, first));
}

// The text with the key set, as the profile functions leave it: the value of the key's first line in the first section
// of the name replaced, or a line added behind the section's last line that is not blank (with that line's break), or
// the section added at the end. Every other line stays as it was.
std::wstring WithKey(std::wstring text, std::wstring_view section, std::wstring_view key, std::wstring_view value)
{
    const std::wstring line = std::wstring(key) + L'=' + std::wstring(value);
    bool inSection = false;
    std::optional<Line> last; // The section's last line that is not blank.
    for (size_t begin = 0; begin < text.size();) {
        const Line current = LineAt(text, begin);
        const std::wstring_view characters = CharactersOf(text, current);
        if (IsHeading(characters)) {
            if (inSection)
                break;
            inSection = SameName(SectionName(characters).value_or(std::wstring_view()), section);
        } else if (inSection && SameName(KeyName(characters), key)) {
            const std::wstring kept(KeyName(characters));
            return text.replace(current.begin, characters.size(), kept + L'=' + std::wstring(value));
        }
        if (inSection && !Trimmed(characters).empty())
            last = current;
        begin = current.next;
    }

    const std::wstring lineBreak(last && last->next > last->end ? BreakOf(text, *last) : FirstLineBreak(text));
    const size_t at = last ? last->next : text.size();
    std::wstring added = (at > 0 && kLineBreaks.find(text[at - 1]) == std::wstring_view::npos) ? lineBreak : L"";
    if (!last)
        added += L'[' + std::wstring(section) + L']' + lineBreak;
    added += line + lineBreak;
    return text.insert(at, added);
}

// The profile functions tell a file's encoding by its mark, read a file without one in the ANSI code page, and write a
// file back in the encoding that it had.
enum class Encoding : uint8_t { Ansi, Utf8, Utf16, Utf16BigEndian };

constexpr std::pair<std::string_view, Encoding> kMarks[] = {
    {"\xff\xfe", Encoding::Utf16},
    {"\xfe\xff", Encoding::Utf16BigEndian},
    {"\xef\xbb\xbf", Encoding::Utf8},
};

struct DecodedText {
    std::wstring text;
    Encoding encoding = Encoding::Ansi;
};

std::string_view MarkOf(Encoding encoding)
{
    const auto found = std::ranges::find(kMarks, encoding, &std::pair<std::string_view, Encoding>::second);
    return found == std::end(kMarks) ? std::string_view() : found->first;
}

std::optional<std::wstring> FromCodePage(UINT codePage, std::string_view bytes)
{
    if (bytes.empty())
        return std::wstring();
    const int size = static_cast<int>(bytes.size());
    std::wstring text(::MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0), L'\0');
    if (text.empty() ||
        !::MultiByteToWideChar(codePage, 0, bytes.data(), size, text.data(), static_cast<int>(text.size())))
        return std::nullopt;
    return text;
}

std::optional<std::string> ToCodePage(UINT codePage, std::wstring_view text)
{
    if (text.empty())
        return std::string();
    const int size = static_cast<int>(text.size());
    std::string bytes(::WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr), '\0');
    if (bytes.empty() || !::WideCharToMultiByte(codePage, 0, text.data(), size, bytes.data(),
                                                static_cast<int>(bytes.size()), nullptr, nullptr))
        return std::nullopt;
    return bytes;
}

void SwapBytes(std::wstring& text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(((c & 0xff) << 8) | ((c >> 8) & 0xff));
}

std::optional<DecodedText> Decode(std::string_view bytes)
{
    const auto mark = std::ranges::find_if(kMarks, [&](const auto& known) { return bytes.starts_with(known.first); });
    if (mark == std::end(kMarks)) {
        std::optional<std::wstring> text = FromCodePage(CP_ACP, bytes);
        return text ? std::optional(DecodedText{std::move(*text), Encoding::Ansi}) : std::nullopt;
    }

    bytes.remove_prefix(mark->first.size());
    DecodedText decoded{.encoding = mark->second};
    if (decoded.encoding == Encoding::Utf8) {
        std::optional<std::wstring> text = FromCodePage(CP_UTF8, bytes);
        if (!text)
            return std::nullopt;
        decoded.text = std::move(*text);
        return decoded;
    }
    decoded.text.assign(bytes.size() / sizeof(wchar_t), L'\0');
    std::memcpy(decoded.text.data(), bytes.data(), decoded.text.size() * sizeof(wchar_t));
    if (decoded.encoding == Encoding::Utf16BigEndian)
        SwapBytes(decoded.text);
    return decoded;
}

std::optional<std::string> Encode(const DecodedText& decoded)
{
    std::string bytes(MarkOf(decoded.encoding));
    if (decoded.encoding == Encoding::Ansi || decoded.encoding == Encoding::Utf8) {
        const std::optional<std::string> text =
            ToCodePage(decoded.encoding == Encoding::Ansi ? CP_ACP : CP_UTF8, decoded.text);
        return text ? std::optional(bytes + *text) : std::nullopt;
    }
    std::wstring text = decoded.text;
    if (decoded.encoding == Encoding::Utf16BigEndian)
        SwapBytes(text);
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
    return bytes;
}

// The bytes of the text, when they read back as that text: a character that the file's encoding cannot hold, such as
// one beyond the ANSI code page, would be lost for good.
std::optional<std::string> EncodeFaithfully(const DecodedText& decoded)
{
    std::optional<std::string> bytes = Encode(decoded);
    if (!bytes || bytes->size() > static_cast<size_t>(kLongestFile))
        return std::nullopt;
    const std::optional<DecodedText> readBack = Decode(*bytes);
    if (!readBack || readBack->text != decoded.text)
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
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) && g_pKernelApi->SetEndOfFile(file);
}

// The bytes as the file's whole text.
bool WriteWhole(HANDLE file, const std::string& bytes)
{
    constexpr LARGE_INTEGER kStart{};
    const auto size = static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    return ::SetFilePointerEx(file, kStart, nullptr, FILE_BEGIN) &&
           g_pKernelApi->WriteFile(file, bytes.data(), size, &written, nullptr) && written == size &&
           SetLength(file, bytes.size());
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

// The file's room is taken before its text is written, so that a full disk fails the write before any of it goes out.
// A write that fails after some of the text may have gone out puts the old text back in the room that is already taken.
// When that fails as well, the file gets its old length back, and holds its old text unless the disk took a part of
// either write.
bool Rewrite(HANDLE file, const std::wstring& section, const std::wstring& key, const std::wstring& value)
{
    FILETIME before{};
    const std::optional<std::string> old = ReadAll(file);
    if (!old || !g_pKernelApi->GetFileTime(file, nullptr, nullptr, &before))
        return false;
    // Bytes that do not come back from the text that they give (bytes that are no part of the encoding, half a
    // character) would change lines that the write does not set.
    std::optional<DecodedText> decoded = Decode(*old);
    if (!decoded || Encode(*decoded) != old || !ReadsOneWay(decoded->text))
        return false;
    decoded->text = WithKey(std::move(decoded->text), section, key, value);
    const std::optional<std::string> bytes = EncodeFaithfully(*decoded);
    if (!bytes)
        return false;

    if (bytes->size() > old->size() && !SetLength(file, bytes->size())) {
        SetLength(file, old->size());
        return false;
    }
    const bool written = WriteWhole(file, *bytes);
    if (!written && !WriteWhole(file, *old))
        SetLength(file, old->size());
    MoveTimeOfWritingOn(file, before);
    return written;
}

// The text behind the equals sign that the profile read gives back as the value. The read takes the blanks off a
// value's ends and a pair of quotation marks from around it, so a value that either would change is put between
// quotation marks; one that would end its line (or the read's text) cannot be written.
std::optional<std::wstring> ValueText(const std::wstring& value)
{
    if (value.find_first_of(std::wstring_view(L"\r\n\0", 3)) != std::wstring::npos)
        return std::nullopt;
    const bool quoted =
        value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') && value.back() == value.front();
    return quoted || Trimmed(value) != value ? L'"' + value + L'"' : value;
}

} // namespace

bool CSettingsFile::Write(const wchar_t* section, const wchar_t* key, const ci_wstring& value)
{
    const std::optional<std::wstring> text = ValueText(ToWide(value));
    if (!HasPath() || !text)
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

    const bool written = Rewrite(file.get(), section, key, *text);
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
