#pragma once

#include <windows.h>

#include <span>

// How the trace prints a value, or a bit of a set.
struct ValueName {
    DWORD value;
    const wchar_t* name;
};

using ValueNames = std::span<const ValueName>;

// Null for a value that is not listed.
constexpr const wchar_t* FindName(ValueNames names, DWORD value)
{
    for (const ValueName& entry : names)
        if (entry.value == value)
            return entry.name;
    return nullptr;
}
