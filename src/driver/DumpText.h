#pragma once

// What the dumps of the records have in common.

#include "driver/TraceLine.h"
#include "driver/ValueNames.h"

// Prints as the name of a value or, when it has none, as a label and the number.
struct Named {
    ValueNames names;
    DWORD value;
    const wchar_t* unknownLabel = L"unknown type: 0x";
    bool hexadecimal = true;
};

inline Named NamedOrDecimal(ValueNames names, DWORD value, const wchar_t* unknownLabel)
{
    return {names, value, unknownLabel, false};
}

inline CTraceLine& operator<<(CTraceLine& line, const Named& named)
{
    if (const wchar_t* name = FindName(named.names, named.value))
        return line << name;
    line << named.unknownLabel;
    return named.hexadecimal ? line << CTraceLine::Hex{named.value} : line << named.value;
}

// Prints as the names of the bits that are set, in the order of the table. A name brings its own separator.
struct Bits {
    ValueNames names;
    DWORD set;
};

inline CTraceLine& operator<<(CTraceLine& line, const Bits& bits)
{
    for (const ValueName& bit : bits.names)
        if (bits.set & bit.value)
            line << bit.name;
    return line;
}
