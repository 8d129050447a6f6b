#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace Rig {

// Typed data as the registry, device properties and printer data hold it.
struct Value {
    DWORD type = REG_NONE;
    std::vector<BYTE> bytes;

    Value() = default;
    Value(DWORD valueType, const void* data, size_t size);
    // Exactly these characters: no terminator is added.
    Value(DWORD valueType, std::wstring_view characters);

    Value(const std::wstring& text);
    Value(const wchar_t* text) : Value(std::wstring(text)) {}
    Value(int number);
    static Value List(const std::vector<std::wstring>& texts);

    DWORD Size() const { return static_cast<DWORD>(bytes.size()); }
    // Up to the first terminator.
    std::wstring Text() const;

    bool operator==(const Value&) const = default;
};

// Windows compares the names of devices, keys and printers without regard to case.
bool SameName(std::wstring_view left, std::wstring_view right);
bool NameStartsWith(std::wstring_view name, std::wstring_view start);

struct NameOrder {
    bool operator()(const std::wstring& left, const std::wstring& right) const;
};

// In braces and lower case, as in a device path.
std::wstring GuidText(const GUID& guid);

} // namespace Rig
