#include "driver/TraceLine.h"

#include <cstdarg>
#include <cwchar>

CTraceLine& CTraceLine::operator<<(std::wstring_view text) noexcept
{
    try {
        m_text += text;
    } catch (const std::exception&) {
        // The trace never fails the call that it describes.
    }
    return *this;
}

CTraceLine& CTraceLine::Print(const wchar_t* format, ...) noexcept
{
    constexpr size_t kLongest = 127;
    wchar_t text[kLongest + 1] = {};
    va_list arguments;
    va_start(arguments, format);
    _vsnwprintf(text, kLongest, format, arguments);
    va_end(arguments);
    return *this << text;
}
