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

constexpr bool InPixels(const SCANNER_PARAMETERS& parameters)
{
    return parameters.dwScanOptions & T_PIXELCOORDINATES;
}

// A position or size of the front end's record, in pixels at the given resolution.
constexpr uint64_t PixelsOf(const SCANNER_PARAMETERS& parameters, DWORD value, DWORD resolution)
{
    return InPixels(parameters) ? value : UnitsToPixels(value, resolution);
}

// Rounded up, these are the fewest units that give the pixels, and so give exactly them wherever any number of units
// does. At 600 dpi no number does for an odd number of pixels: then false.
constexpr bool PixelsToUnits(DWORD pixels, DWORD resolution, DWORD& units)
{
    if (resolution == 0)
        return false;
    const uint64_t rounded = (uint64_t{pixels} * kUnitsPerInch + resolution - 1) / resolution;
    units = static_cast<DWORD>(std::min<uint64_t>(rounded, MAXDWORD));
    return rounded <= MAXDWORD && UnitsToPixels(units, resolution) == pixels;
}

// The scan area in the device's units, which are always 1/300 inch.
struct DeviceArea {
    DWORD left = 0;
    DWORD top = 0;
    DWORD width = 0;
    DWORD length = 0;
};

// False when the area is given in pixels that no area in 1/300 inch covers exactly.
constexpr bool GetDeviceArea(const SCANNER_PARAMETERS& parameters, DeviceArea& area)
{
    area = {parameters.dwLeft, parameters.dwTop, parameters.dwWidth, parameters.dwLength};
    if (!InPixels(parameters))
        return true;
    const DWORD x = parameters.wXResolution;
    const DWORD y = parameters.wYResolution;
    const bool exact[] = {PixelsToUnits(parameters.dwLeft, x, area.left), PixelsToUnits(parameters.dwTop, y, area.top),
                          PixelsToUnits(parameters.dwWidth, x, area.width),
                          PixelsToUnits(parameters.dwLength, y, area.length)};
    return std::ranges::all_of(exact, [](bool is) { return is; });
}

// The lines of a feeder page. Unlike every other size, one in 1/300 inch is rounded to the nearest.
constexpr DWORD FeederPageLines(const SCANNER_PARAMETERS& parameters)
{
    if (InPixels(parameters))
        return parameters.dwLength;
    const uint64_t lines =
        (uint64_t{parameters.dwLength} * parameters.wYResolution + kUnitsPerInch / 2) / kUnitsPerInch;
    return static_cast<DWORD>(std::min<uint64_t>(lines, MAXDWORD));
}
