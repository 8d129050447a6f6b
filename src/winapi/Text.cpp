#include "winapi/Text.h"

#include <cwchar>

namespace XVWinApi {

std::wstring Widen(std::string_view text, UINT codePage)
{
    const int size = static_cast<int>(text.size());
    std::wstring wide(::MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
    return wide;
}

std::string Narrow(std::wstring_view text, UINT codePage)
{
    const auto convert = [&](char* output, size_t size) {
        return ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), output,
                                     static_cast<int>(size), nullptr, nullptr);
    };
    std::string narrow(convert(nullptr, 0), '\0');
    convert(narrow.data(), narrow.size());
    return narrow;
}

std::wstring ToLower(std::wstring_view text)
{
    std::wstring lower(text);
    ::CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    return lower;
}

std::wstring FormatList(const wchar_t* format, va_list arguments)
{
    // On Windows a va_list is a plain pointer, so it can be walked twice.
    const int length = ::_vscwprintf(format, arguments);
    std::wstring text(length > 0 ? length : 0, L'\0');
    ::_vsnwprintf(text.data(), text.size(), format, arguments);
    return text;
}

std::wstring FormatVariadic(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::wstring text = FormatList(format, arguments);
    va_end(arguments);
    return text;
}

} // namespace XVWinApi
