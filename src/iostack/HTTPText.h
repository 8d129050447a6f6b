#pragma once

#include "utils/CiString.h"
#include "utils/StringUtils.h"

#include <windows.h>

#include <algorithm>
#include <string_view>
#include <vector>

// Small tools for the texts of HTTP messages.
namespace XVIOStack {

using XVUtils::TextOrEmpty;

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kHeaderEnd = "\r\n\r\n";

inline const BYTE* AsBytes(const char* text)
{
    return reinterpret_cast<const BYTE*>(text);
}

inline std::string_view AsText(const BYTE* bytes, size_t count)
{
    return {reinterpret_cast<const char*>(bytes), count};
}

// Gives what comes before the first separator, or everything, and removes it and the separator from `rest`.
inline std::wstring_view TakeUntil(std::wstring_view& rest, std::wstring_view separator)
{
    const std::wstring_view taken = rest.substr(0, rest.find(separator));
    rest.remove_prefix(std::min(rest.size(), taken.size() + separator.size()));
    return taken;
}

// The blanks of HTTP, for either width of text.
template <typename Char>
inline constexpr Char kBlanks[] = {Char{' '}, Char{'\t'}, Char{}};

template <typename Char>
std::basic_string_view<Char> SkipBlanksOf(std::basic_string_view<Char> text)
{
    return text.substr(std::min(text.size(), text.find_first_not_of(kBlanks<Char>)));
}

// Without the blanks at either end.
template <typename Char>
std::basic_string_view<Char> TrimBlanksOf(std::basic_string_view<Char> text)
{
    text = SkipBlanksOf(text);
    return text.substr(0, text.find_last_not_of(kBlanks<Char>) + 1);
}

inline std::string_view SkipBlanks(std::string_view text)
{
    return SkipBlanksOf(text);
}

inline std::wstring_view SkipBlanks(std::wstring_view text)
{
    return SkipBlanksOf(text);
}

inline std::string_view TrimBlanks(std::string_view text)
{
    return TrimBlanksOf(text);
}

inline std::wstring_view TrimBlanks(std::wstring_view text)
{
    return TrimBlanksOf(text);
}

// The elements of a list that a header carries, separated by commas, without their blanks. Empty ones count for
// nothing.
inline std::vector<std::wstring_view> ListElements(std::wstring_view list)
{
    std::vector<std::wstring_view> elements;
    while (!list.empty()) {
        if (const std::wstring_view element = TrimBlanks(TakeUntil(list, L",")); !element.empty())
            elements.push_back(element);
    }
    return elements;
}

} // namespace XVIOStack
