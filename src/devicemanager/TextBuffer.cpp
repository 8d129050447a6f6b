#include "devicemanager/TextBuffer.h"

#include <algorithm>

using XVUtils::ci_wstring;
using XVUtils::ci_wstring_view;

namespace XVDeviceManager {

ci_wstring CTextBuffer::WholeText() const
{
    ci_wstring_view text = View();
    if (text.ends_with(L'\0'))
        text.remove_suffix(1);
    return ci_wstring(text);
}

ci_wstring CTextBuffer::FirstText() const
{
    return ci_wstring(View().substr(0, View().find(L'\0')));
}

std::vector<ci_wstring> CTextBuffer::Texts() const
{
    std::vector<ci_wstring> texts;
    for (ci_wstring_view rest = View(); !rest.empty() && rest.front() != L'\0';) {
        texts.emplace_back(rest.substr(0, rest.find(L'\0')));
        rest.remove_prefix(std::min(texts.back().size() + 1, rest.size()));
    }
    return texts;
}

ci_wstring_view CTextBuffer::View() const
{
    return {m_characters.data(), std::min<size_t>(m_size / sizeof(wchar_t), m_characters.size())};
}

} // namespace XVDeviceManager
