#pragma once

#include <windows.h>

#include <concepts>
#include <string>
#include <string_view>

// The text of one trace entry while it is being written. Nothing here throws: what finds no memory is left out.
class CTraceLine {
public:
    struct Hex {
        DWORD value;
    };

    CTraceLine& operator<<(std::wstring_view text) noexcept;
    CTraceLine& operator<<(Hex number) noexcept { return Print(L"%lx", number.value); }
    CTraceLine& operator<<(double number) noexcept { return Print(L"%g", number); }

    // A byte prints as a number, never as a character.
    template <std::integral Integer>
    CTraceLine& operator<<(Integer number) noexcept
    {
        if constexpr (std::same_as<Integer, bool>)
            return *this << (number ? L"TRUE" : L"FALSE");
        else
            return Print(L"%I64d", static_cast<long long>(number));
    }

    // For a few numbers; a longer text is cut.
    CTraceLine& Print(const wchar_t* format, ...) noexcept;

    // Writes the parts and a line break.
    template <typename... Parts>
    void Line(const Parts&... parts) noexcept
    {
        ((*this << parts), ...);
        *this << L"\n";
    }

    const std::wstring& Text() const { return m_text; }

private:
    std::wstring m_text;
};
