#pragma once

#include "driver/ScannerErrors.h"

#include <algorithm>
#include <span>

// What a result of the scan session becomes for the front end and in the trace.
struct ResultMapping {
    HRESULT result;
    DWORD errorCode;
    const wchar_t* traceLine;
};

// A result that is not listed becomes TERR_UNKNOWN.
constexpr ResultMapping FindMapping(std::span<const ResultMapping> mappings, HRESULT hr, const wchar_t* unlistedLine)
{
    const auto mapping = std::ranges::find(mappings, hr, &ResultMapping::result);
    return mapping != mappings.end() ? *mapping : ResultMapping{hr, TERR_UNKNOWN, unlistedLine};
}
