#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Rig {

using Bytes = std::vector<std::uint8_t>;

enum class ColorMode { BlackAndWhite, Gray, Color };
enum class PageFormat { Raw, Jpeg };

// One side of a sheet, as the device will send it. Copies share the data, which never changes.
struct Page {
    PageFormat format = PageFormat::Raw;
    ColorMode mode = ColorMode::Color;
    unsigned width = 0;
    unsigned height = 0;
    // Raw: lines from the top, each padded to a whole byte; red, green, blue; in black and white the leftmost pixel
    // is the highest bit, and 1 is white. Jpeg: the file.
    std::shared_ptr<const Bytes> data;
};

std::size_t BytesPerLine(ColorMode mode, unsigned width);

// Throws std::invalid_argument unless the data is whole lines.
Page RawPage(ColorMode mode, unsigned width, Bytes lines);

// Takes mode and size from the file's markers. Throws std::invalid_argument if it is no JPEG in grey or colour.
Page JpegPage(Bytes file);

// The same JPEG file with another size in its frame header.
Bytes Reframed(const Bytes& jpeg, unsigned width, unsigned height);

// The same JPEG file cut at the half of its scan's data, and closed with its end-of-image marker.
Bytes EndedEarly(const Bytes& jpeg);

// Raw noise, different for each seed, so that no lost, repeated or displaced byte goes unseen. Padding bits are 1.
Page NoisePage(ColorMode mode, unsigned width, unsigned height, unsigned seed = 1);

// A raw page turned by 180 degrees, as the feeder sees the back of a sheet. Padding bits are 1.
Page Turned(const Page& page);

// The part of a raw page that a rectangle of pixels covers. Throws std::out_of_range unless the page holds all of it.
Page Cut(const Page& page, unsigned left, unsigned top, unsigned width, unsigned height);

// Sets the bits that pad each of these black and white lines.
void WhitenPadding(std::span<std::uint8_t> lines, unsigned width);

} // namespace Rig
