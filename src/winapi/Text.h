#pragma once

#include <windows.h>

#include <cstdarg>
#include <string>
#include <string_view>

namespace XVWinApi {

// The code page of HTTP header text and of the values that a digest response hashes.
constexpr UINT kCodePageWestern = 1252;

std::wstring Widen(std::string_view text, UINT codePage);
std::string Narrow(std::wstring_view text, UINT codePage);
std::wstring ToLower(std::wstring_view text);

// What a printf-style function takes for an argument: the characters of a string, anything else as it is.
template <typename T>
auto FormatArgument(const T& value)
{
    if constexpr (requires { value.c_str(); })
        return value.c_str();
    else {
        static_assert(std::is_scalar_v<std::decay_t<T>>, "a format cannot print this type");
        return value;
    }
}

// The wide printf of Windows: %s takes a wide text, %S a narrow one, %I64d a 64-bit integer.
std::wstring FormatList(const wchar_t* format, va_list arguments);
std::wstring FormatVariadic(const wchar_t* format, ...);

template <typename... Arguments>
std::wstring Format(const wchar_t* format, const Arguments&... arguments)
{
    return FormatVariadic(format, FormatArgument(arguments)...);
}

} // namespace XVWinApi
