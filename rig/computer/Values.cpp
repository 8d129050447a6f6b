/*
 * Packs strings and numbers into typed bytes, unpacks text again, and compares names without
 * regard to case.
 */
#include "rig/computer/Values.h"

#include <objbase.h>

#include <cstring>
#include <cwchar>

namespace Rig {

Value::Value(DWORD valueType, const void* data, size_t size)
    : type(valueType), bytes(static_cast<const BYTE*>(data), static_cast<const BYTE*>(data) + size)
{}

Value::Value(DWORD valueType, std::wstring_view characters)
    : Value(valueType, characters.data(), characters.size() * sizeof(wchar_t))
{}

// The terminator counts towards the size, so "ab" takes 6 bytes.
Value::Value(const std::wstring& text) : Value(REG_SZ, text + L'\0') {}

Value::Value(int number) : Value(REG_DWORD, &number, sizeof(number)) {}

Value Value::List(const std::vector<std::wstring>& texts)
{
    std::wstring joined;
    for (const std::wstring& text : texts)
        joined += text + L'\0';
    // One more terminator ends the list: {"a", "b"} becomes a, 0, b, 0, 0, and an empty list is a
    // single terminator.
    return {REG_MULTI_SZ, joined + L'\0'};
}

std::wstring Value::Text() const
{
    // The division drops an odd last byte. Without any terminator the whole text is returned,
    // because substr accepts npos as a length.
    std::wstring text(bytes.size() / sizeof(wchar_t), L'\0');
    if (!text.empty())
        std::memcpy(text.data(), bytes.data(), text.size() * sizeof(wchar_t));
    return text.substr(0, text.find(L'\0'));
}

bool SameName(std::wstring_view left, std::wstring_view right)
{
    return left.size() == right.size() && NameStartsWith(left, right);
}

bool NameStartsWith(std::wstring_view name, std::wstring_view start)
{
    return name.size() >= start.size() && _wcsnicmp(name.data(), start.data(), start.size()) == 0;
}

bool NameOrder::operator()(const std::wstring& left, const std::wstring& right) const
{
    return _wcsicmp(left.c_str(), right.c_str()) < 0;
}

std::wstring GuidText(const GUID& guid)
{
    // A GUID in braces needs 38 characters and a terminator, so 40 are enough.
    wchar_t text[40] = {};
    StringFromGUID2(guid, text, static_cast<int>(std::size(text)));
    return _wcslwr(text);
}

} // namespace Rig
