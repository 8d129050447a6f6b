#pragma once

#include <array>
#include <string_view>

namespace XVLogging {

// Cuts "Namespace::Class::Operation" out of the compiler's text for a function.
constexpr std::string_view QualifiedPart(std::string_view signature)
{
    size_t start = 0;
    int depth = 0;
    for (size_t i = 0; i < signature.size(); ++i) {
        const char c = signature[i];
        depth += (c == '<') - (c == '>');
        if (depth == 0 && c == '(')
            return signature.substr(start, i - start);
        if (depth == 0 && (c == ' ' || c == '*' || c == '&'))
            start = i + 1;
    }
    return signature;
}

template <size_t Length>
constexpr std::array<wchar_t, Length + 1> WidenName(std::string_view name)
{
    std::array<wchar_t, Length + 1> wide{};
    for (size_t i = 0; i < Length; ++i)
        wide[i] = static_cast<unsigned char>(name[i]);
    return wide;
}

} // namespace XVLogging

// The enclosing function's qualified name as an array of wide characters, made at compile time.
#define XV_QUALIFIED_NAME()                                                     \
    XVLogging::WidenName<XVLogging::QualifiedPart(__PRETTY_FUNCTION__).size()>( \
        XVLogging::QualifiedPart(__PRETTY_FUNCTION__))
