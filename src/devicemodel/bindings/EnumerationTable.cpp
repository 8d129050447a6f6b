#include "devicemodel/bindings/EnumerationTable.h"

#include <algorithm>

namespace XVXml {

HRESULT EnumerationTable::GetEnumerationText(DWORD index, std::wstring& text) const
{
    if (m_texts.size() != m_expectedCount)
        return E_FAIL;
    if (index == 0 || index > m_texts.size())
        return E_INVALIDARG;
    text = m_texts[index - 1];
    return S_OK;
}

HRESULT EnumerationTable::Find(std::wstring_view text, DWORD& index) const
{
    if (m_texts.size() != m_expectedCount)
        return E_FAIL;
    const auto match = std::ranges::find(m_texts, text);
    if (match == m_texts.end())
        return E_INVALIDARG;
    index = static_cast<DWORD>(match - m_texts.begin()) + 1;
    return S_OK;
}

} // namespace XVXml
