#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace XVUtils {

inline const wchar_t* TextOrEmpty(const wchar_t* text)
{
    return text ? text : L"";
}

class CStringUtils {
public:
    static bool EndsWith(std::wstring_view text, std::wstring_view suffix) { return text.ends_with(suffix); }
    static bool StartsWith(std::wstring_view text, std::wstring_view prefix) { return text.starts_with(prefix); }
    static std::wstring ReplaceAll(std::wstring_view text, std::wstring_view search, std::wstring_view replacement);

    static bool StringToGuid(const std::wstring& text, GUID& guid);
    static bool GuidToString(const GUID& guid, std::wstring& text);

    static bool IsHexDigit(wchar_t c);

    // Splits "a.b:80" and "[::1]:80". A name without a dot keeps its port, since it may be a bare IPv6 literal.
    // False, with the outputs untouched, for a text without a dot or a colon and for an unclosed bracket.
    static bool SplitHostAndPort(std::wstring_view text, std::wstring& host, std::wstring& port);

    // Judges the form only: neither the size of a group nor that of an octet is limited.
    static bool IsIPv6Address(std::wstring_view text);
};

} // namespace XVUtils
