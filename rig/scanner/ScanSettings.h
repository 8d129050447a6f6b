#pragma once

#include "rig/scanner/Message.h"
#include "rig/scanner/Page.h"

#include <string>

namespace Rig {

// What a client asks the device to scan. The area is in 1/300 inch.
struct ScanSettings {
    unsigned xResolution = 0;
    unsigned yResolution = 0;
    unsigned left = 0;
    unsigned top = 0;
    unsigned width = 0;
    unsigned height = 0;
    PageFormat format = PageFormat::Raw;
    ColorMode mode = ColorMode::Color;
    bool feeder = false;
    bool duplex = false;
    bool singleSheet = false;

    // Where the area begins on a sheet.
    unsigned PixelLeft() const;
    unsigned PixelTop() const;
    unsigned PixelWidth() const;
    unsigned PixelHeight() const;
};

// Throws CRefusal if the request's document is malformed, or asks for what the capabilities do not offer.
ScanSettings ParseScanSettings(const ScannerRequest& request, bool hasFeeder);

std::string RenderScanCaps(bool hasFeeder);
std::string RenderBufferInfo(const ScanSettings& settings);

} // namespace Rig
