#pragma once

#include <string>
#include <string_view>

namespace XVUtils {

// Compares and searches with A to Z folded onto a to z.
struct ci_char_traits : std::char_traits<wchar_t> {
    static constexpr wchar_t Fold(wchar_t c)
    {
        return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    }
    static constexpr bool eq(wchar_t a, wchar_t b) { return Fold(a) == Fold(b); }
    static constexpr bool lt(wchar_t a, wchar_t b) { return Fold(a) < Fold(b); }

    static constexpr int compare(const wchar_t* a, const wchar_t* b, size_t length)
    {
        for (size_t i = 0; i < length; ++i) {
            if (!eq(a[i], b[i]))
                return lt(a[i], b[i]) ? -1 : 1;
        }
        return 0;
    }

    static constexpr const wchar_t* find(const wchar_t* text, size_t length, wchar_t c)
    {
        for (size_t i = 0; i < length; ++i) {
            if (eq(text[i], c))
                return text + i;
        }
        return nullptr;
    }
};

using ci_wstring = std::basic_string<wchar_t, ci_char_traits>;
using ci_wstring_view = std::basic_string_view<wchar_t, ci_char_traits>;

inline ci_wstring ToCi(std::wstring_view text)
{
    return {text.data(), text.size()};
}

inline std::wstring ToWide(ci_wstring_view text)
{
    return {text.data(), text.size()};
}

inline bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && ci_char_traits::compare(a.data(), b.data(), a.size()) == 0;
}

} // namespace XVUtils
