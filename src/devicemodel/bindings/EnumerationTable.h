#pragma once

#include <windows.h>

#include <span>
#include <string>
#include <string_view>

namespace XVXml {

// Turns the texts of an enumerated schema type into codes and back: a text's code is its position plus one.
// Every conversion gives E_FAIL when the schema does not have the count of texts that the table's owner expects,
// and E_INVALIDARG for a text or a code that is not in the list. Code is an enumeration or an integer type.
class EnumerationTable {
public:
    // The texts must outlive the table.
    constexpr EnumerationTable(std::span<const std::wstring_view> texts, size_t expectedCount)
        : m_texts(texts), m_expectedCount(expectedCount)
    {}

    // A failure leaves the index 0.
    template <class Code>
    HRESULT GetEnumerationIndex(std::wstring_view text, Code& index) const
    {
        index = Code{};
        return MapSchemaToEnum(text, index);
    }

    HRESULT GetEnumerationText(DWORD index, std::wstring& text) const;

    // A failure leaves the value as it was.
    template <class Code>
    HRESULT MapSchemaToEnum(std::wstring_view text, Code& value) const
    {
        DWORD index = 0;
        const HRESULT hr = Find(text, index);
        if (SUCCEEDED(hr))
            value = static_cast<Code>(index);
        return hr;
    }

    template <class Code>
    HRESULT MapEnumToSchema(Code value, std::wstring& text) const
    {
        return GetEnumerationText(static_cast<DWORD>(value), text);
    }

private:
    HRESULT Find(std::wstring_view text, DWORD& index) const;

    std::span<const std::wstring_view> m_texts;
    size_t m_expectedCount;
};

} // namespace XVXml
