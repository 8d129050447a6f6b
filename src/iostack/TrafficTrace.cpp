#include "iostack/TrafficTrace.h"

#include "utils/CiString.h"

#include <span>

namespace XVIOStack {

std::string CTrafficTrace::Render(const BYTE* bytes, DWORD count)
{
    constexpr std::string_view kSecretHeader = "authorization:";

    std::string text;
    size_t matched = m_matched;
    for (const BYTE byte : std::span(bytes, count)) {
        if (matched == kSecretHeader.size() && byte != '\r' && byte != '\n')
            continue;
        text += static_cast<char>(byte);

        const wchar_t letter = XVUtils::ci_char_traits::Fold(byte);
        if (matched < kSecretHeader.size() && letter == kSecretHeader[matched])
            ++matched;
        else
            matched = letter == kSecretHeader.front() ? 1 : 0;
    }
    m_matched = matched;
    return text;
}

} // namespace XVIOStack
