#include "utils/PathUtils.h"

#include "logging/Log.h"
#include "utils/CiString.h"
#include "utils/SxSConfig.h"
#include "winapi/KernelApi.h"
#include "winapi/Module.h"

#include <shlwapi.h>

#include <algorithm>
#include <atomic>

namespace XVUtils {

XV_LOG_SOURCE_FILE(Utils);

namespace {

// The text lives until unload.
std::atomic<const std::wstring*> g_dataDirectory = nullptr;

// Without ".", ".." and forward slashes, which would hide where a path leads. The path itself when that fails.
std::wstring FullPathOf(const std::wstring& path)
{
    constexpr DWORD kLongestPath = 32000;
    std::wstring full(kLongestPath, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), kLongestPath, full.data(), nullptr);
    return length > 0 && length < kLongestPath ? full.substr(0, length) : path;
}

} // namespace

void CPathUtils::Combine(std::wstring_view first, std::wstring_view second, std::wstring& output,
                         bool trailingSeparator)
{
    output = Combine(first, second);
    if (trailingSeparator && !output.ends_with(L'\\'))
        output += L'\\';
}

std::wstring CPathUtils::Combine(std::wstring_view first, std::wstring_view second)
{
    if (first.empty() || second.empty())
        return std::wstring(first.empty() ? second : first);
    first.remove_suffix(first.ends_with(L'\\') ? 1 : 0);
    second.remove_prefix(second.starts_with(L'\\') ? 1 : 0);
    return std::wstring(first).append(L"\\").append(second);
}

std::wstring CPathUtils::StripFilename(std::wstring_view path)
{
    const size_t driveLength = path.size() >= 2 && path[1] == L':' ? 2 : 0;
    const size_t separator = path.rfind(L'\\');
    if (separator == std::wstring_view::npos)
        return std::wstring(path.substr(0, driveLength));
    const bool isRoot = separator == 0 || separator == driveLength;
    return std::wstring(path.substr(0, isRoot ? separator + 1 : separator));
}

std::wstring CPathUtils::GetFilename(std::wstring_view path)
{
    const size_t separator = path.rfind(L'\\');
    return std::wstring(path.substr((separator != std::wstring_view::npos ? separator : path.rfind(L':')) + 1));
}

std::wstring CPathUtils::ConvertToBackslashes(std::wstring_view path)
{
    std::wstring converted(path);
    std::replace(converted.begin(), converted.end(), L'/', L'\\');
    return converted;
}

std::wstring CPathUtils::GetPathOfExecutable(HMODULE module)
{
    XV_LOG_FUNCTION();
    std::wstring folder = StripFilename(XVWinApi::GetModulePath(module));
    XV_LOG_INFO(7, L"GetPathOfExecutable: wstrResult = %s", folder);
    return folder;
}

std::wstring CPathUtils::GetCorvaxDataDirectory()
{
    XV_LOG_FUNCTION();
    const std::wstring& folder = CSxSConfig::GetDataFolder();
    g_dataDirectory = &folder;
    CreatePathHierarchy(folder);
    return folder;
}

std::wstring CPathUtils::FindLinkBelow(const std::wstring& top, const std::wstring& path)
{
    std::wstring base = FullPathOf(top);
    const std::wstring full = FullPathOf(path);
    if (!base.ends_with(L'\\'))
        base += L'\\';
    if (top.empty() || full.size() <= base.size() || !EqualsIgnoringCase(full.substr(0, base.size()), base))
        return {};

    // Each step takes one more name of the path.
    for (size_t end = full.find(L'\\', base.size());; end = full.find(L'\\', end + 1)) {
        const std::wstring step = full.substr(0, end);
        const DWORD attributes = step.ends_with(L'\\') ? 0 : XVWinApi::g_pKernelApi->GetFileAttributes(step.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            const DWORD error = ::GetLastError();
            return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? std::wstring() : step;
        }
        if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
            return step;
        if (end == std::wstring::npos)
            break;
    }
    return {};
}

std::wstring CPathUtils::FindLinkBelowDataDirectory(const std::wstring& path)
{
    const std::wstring* top = g_dataDirectory;
    std::wstring link = top ? FindLinkBelow(*top, path) : std::wstring();
    if (!link.empty())
        XV_LOG_ERROR(L"%s is or may be a link, and nothing is done through it", link);
    return link;
}

// Windows reads a name up to its first dot or colon, without the blanks at the end, and compares that without case. Its
// naming rules reserve COM0 and LPT0 too, and the superscripts 1 to 3 that it counts among the digits, although not
// every Windows opens all of them as devices: a name that one Windows opens is refused. The console's two names open it
// from any folder as well. "COM10", "CONSOLE" or "AUXILIARY" are ordinary names.
bool CPathUtils::IsDeviceName(std::wstring_view name)
{
    constexpr std::wstring_view kDigits = L"0123456789\u00B9\u00B2\u00B3";
    name = name.substr(0, name.find_first_of(L".:"));
    name = name.substr(0, name.find_last_not_of(L' ') + 1);
    const auto is = [](std::wstring_view text, std::wstring_view device) { return EqualsIgnoringCase(text, device); };

    if (name.size() == 4 && kDigits.find(name[3]) != std::wstring_view::npos)
        return is(name.substr(0, 3), L"COM") || is(name.substr(0, 3), L"LPT");
    return is(name, L"CON") || is(name, L"PRN") || is(name, L"AUX") || is(name, L"NUL") || is(name, L"CONIN$") ||
           is(name, L"CONOUT$");
}

HRESULT CPathUtils::CreatePathHierarchy(const std::wstring& path, SECURITY_ATTRIBUTES* attributes)
{
    XV_LOG_FUNCTION();
    XV_RETURN_IF(path.empty(), kErrorEmptyPath);
    XV_RETURN_IF(!FindLinkBelowDataDirectory(path).empty(), E_FAIL);
    XV_RETURN_IF(DirectoryExists(path), S_OK);

    if (const std::wstring parent = StripFilename(path); !parent.empty() && parent != path)
        XV_RETURN_IF_FAILED(CreatePathHierarchy(parent, attributes));

    // The folders above may have been made just now, and been replaced by a link since the check above.
    XV_RETURN_IF(!FindLinkBelowDataDirectory(path).empty(), E_FAIL);
    // Somebody may have made the folder meanwhile; a file of that name is no folder.
    const bool created = XVWinApi::g_pKernelApi->CreateDirectory(path.c_str(), attributes);
    XV_RETURN(created || (::GetLastError() == ERROR_ALREADY_EXISTS && DirectoryExists(path)) ? S_OK : E_FAIL);
}

bool CPathUtils::DirectoryExists(const std::wstring& path)
{
    return ::PathIsDirectoryW(path.c_str()) != FALSE;
}

} // namespace XVUtils
