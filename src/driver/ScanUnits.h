#pragma once

#include "driver/ScannerApi.h"

#include <algorithm>
#include <cstdint>

// The front end and the device both measure the page in these.
constexpr DWORD kUnitsPerInch = 300;

constexpr uint64_t UnitsToPixels(DWORD units, DWORD resolution)
{
    return uint64_t{units} * resolution / kUnitsPerInch;
}

// The lines of a feeder page. Unlike every other size, this one is rounded to the nearest.
constexpr DWORD FeederPageLines(const SCANNER_PARAMETERS& parameters)
{
    const uint64_t lines =
        (uint64_t{parameters.dwLength} * parameters.wYResolution + kUnitsPerInch / 2) / kUnitsPerInch;
    return static_cast<DWORD>(std::min<uint64_t>(lines, MAXDWORD));
}
