#include "utils/StringUtils.h"

#include "logging/Log.h"
#include "winapi/Text.h"

#include <algorithm>
#include <cwchar>

namespace XVUtils {

// Nothing here logs, but the file has its settings like every other of the library.
XV_LOG_SOURCE_FILE(Utils);

namespace {

constexpr size_t npos = std::wstring_view::npos;

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

bool IsIPv4Tail(std::wstring_view tail)
{
    constexpr int kDots = 3;
    int dots = 0;
    for (size_t i = 0; i < tail.size(); ++i) {
        if (tail[i] == L'.' && i > 0 && IsDigit(tail[i - 1]))
            ++dots;
        else if (!IsDigit(tail[i]))
            return false;
    }
    return dots == kDots;
}

} // namespace

std::wstring CStringUtils::ReplaceAll(std::wstring_view text, std::wstring_view search, std::wstring_view replacement)
{
    std::wstring result;
    for (size_t at; !search.empty() && (at = text.find(search)) != npos; text.remove_prefix(at + search.size()))
        result.append(text.substr(0, at)).append(replacement);
    return result.append(text);
}

bool CStringUtils::StringToGuid(const std::wstring& text, GUID& guid)
{
    unsigned f[11];
    if (std::swscanf(text.c_str(), L"{%8x-%4x-%4x-%2x%2x-%2x%2x%2x%2x%2x%2x}", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5],
                     &f[6], &f[7], &f[8], &f[9], &f[10]) != std::ssize(f))
        return false;
    guid = {f[0], static_cast<WORD>(f[1]), static_cast<WORD>(f[2])};
    std::copy(std::end(f) - std::size(guid.Data4), std::end(f), guid.Data4);
    return true;
}

bool CStringUtils::GuidToString(const GUID& guid, std::wstring& text)
{
    const auto& b = guid.Data4;
    text = XVWinApi::Format(L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1, guid.Data2, guid.Data3,
                            b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
    return true;
}

bool CStringUtils::IsHexDigit(wchar_t c)
{
    return IsDigit(c) || (c >= L'A' && c <= L'F') || (c >= L'a' && c <= L'f');
}

bool CStringUtils::SplitHostAndPort(std::wstring_view text, std::wstring& host, std::wstring& port)
{
    const size_t first = text.find_first_of(L":.");
    if (first == npos)
        return false;

    std::wstring_view name = text;
    std::wstring_view rest;
    if (text[first] == L'.') {
        name = text.substr(0, text.find(L':'));
        rest = text.substr(name.size());
    } else if (text.starts_with(L'[')) {
        const size_t bracket = text.find(L']', first);
        if (bracket == npos)
            return false;
        name = text.substr(1, bracket - 1);
        rest = text.substr(bracket + 1);
    }

    // Both are copied before either is assigned, since the text may be one of the outputs.
    std::wstring number(rest.starts_with(L':') ? rest.substr(1) : L"");
    host = std::wstring(name);
    port = std::move(number);
    return true;
}

bool CStringUtils::IsIPv6Address(std::wstring_view text)
{
    constexpr int kFewestColons = 2;
    constexpr int kMostColons = 7;
    int colons = 0;
    int doubleColons = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const std::wstring_view rest = text.substr(i + 1);
        if (text[i] == L'/' || text[i] == L'%')
            return colons >= kFewestColons && std::all_of(rest.begin(), rest.end(), IsDigit);
        if (text[i] != L':') {
            if (!IsHexDigit(text[i]))
                return false;
        } else if (++colons >= kFewestColons) {
            if (colons > kMostColons || (text[i - 1] == L':' && ++doubleColons > 1))
                return false;
            if (const size_t next = rest.find_first_of(L":."); next != npos && rest[next] == L'.')
                return IsIPv4Tail(rest);
        }
    }
    return colons >= kFewestColons;
}

} // namespace XVUtils
