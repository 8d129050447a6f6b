#include "rig/scanner/Page.h"

#include <algorithm>
#include <random>
#include <stdexcept>

namespace Rig {

namespace {

constexpr std::uint8_t kMarkerPrefix = 0xFF;
constexpr std::uint8_t kStartOfImage = 0xD8;
constexpr std::uint8_t kFirstFrameMarker = 0xC0;
constexpr std::uint8_t kLastHuffmanFrameMarker = 0xC3;
constexpr std::uint8_t kStartOfScan = 0xDA;
constexpr std::uint8_t kNumberOfLines = 0xDC;
constexpr std::uint8_t kEndOfImage = 0xD9;

// Offsets from a marker's prefix.
constexpr std::size_t kSegmentLength = 2;
constexpr std::size_t kLineCount = 4;
constexpr std::size_t kFrameHeight = 5;
constexpr std::size_t kFrameWidth = 7;
constexpr std::size_t kFrameComponents = 9;

unsigned WordAt(const Bytes& file, std::size_t at)
{
    return file.at(at) * 256u + file.at(at + 1);
}

void PutWord(Bytes& file, std::size_t at, unsigned word)
{
    file.at(at) = static_cast<std::uint8_t>(word >> 8);
    file.at(at + 1) = static_cast<std::uint8_t>(word);
}

// Walks the segments from `at` to the first whose marker lies in the range.
std::size_t FindSegment(const Bytes& file, std::size_t at, std::uint8_t first, std::uint8_t last)
{
    while (file.at(at) == kMarkerPrefix) {
        const std::uint8_t marker = file.at(at + 1);
        if (marker >= first && marker <= last)
            return at;
        at += marker == kMarkerPrefix ? 1 : kSegmentLength + WordAt(file, at + kSegmentLength);
    }
    throw std::out_of_range("no marker");
}

// A sheet-fed scanner learns the height last, and gives it after the scan's data.
unsigned HeightAfterScan(const Bytes& file, std::size_t frame)
{
    std::size_t at = FindSegment(file, frame, kStartOfScan, kStartOfScan);
    while (file.at(at) != kMarkerPrefix || file.at(at + 1) != kNumberOfLines)
        ++at;
    return WordAt(file, at + kLineCount);
}

} // namespace

std::size_t BytesPerLine(ColorMode mode, unsigned width)
{
    if (mode == ColorMode::BlackAndWhite)
        return (std::size_t{width} + 7) / 8;
    return std::size_t{width} * (mode == ColorMode::Color ? 3 : 1);
}

Page RawPage(ColorMode mode, unsigned width, Bytes lines)
{
    const std::size_t lineSize = BytesPerLine(mode, width);
    if (lineSize == 0 || lines.size() % lineSize != 0)
        throw std::invalid_argument("the page's data is not whole lines");
    const auto height = static_cast<unsigned>(lines.size() / lineSize);
    return {PageFormat::Raw, mode, width, height, std::make_shared<const Bytes>(std::move(lines))};
}

Page JpegPage(Bytes file)
try {
    if (file.at(0) != kMarkerPrefix || file.at(1) != kStartOfImage)
        throw std::invalid_argument("not a JPEG file");
    const std::size_t frame = FindSegment(file, 2, kFirstFrameMarker, kLastHuffmanFrameMarker);
    const unsigned components = file.at(frame + kFrameComponents);
    if (components != 1 && components != 3)
        throw std::invalid_argument("the JPEG file is neither grey nor colour");

    const unsigned width = WordAt(file, frame + kFrameWidth);
    const unsigned frameHeight = WordAt(file, frame + kFrameHeight);
    const unsigned height = frameHeight != 0 ? frameHeight : HeightAfterScan(file, frame);
    return {PageFormat::Jpeg, components == 1 ? ColorMode::Gray : ColorMode::Color, width, height,
            std::make_shared<const Bytes>(std::move(file))};
} catch (const std::out_of_range&) {
    throw std::invalid_argument("the JPEG file does not give its size");
}

Bytes Reframed(const Bytes& jpeg, unsigned width, unsigned height)
{
    Bytes file = jpeg;
    const std::size_t frame = FindSegment(file, 2, kFirstFrameMarker, kLastHuffmanFrameMarker);
    PutWord(file, frame + kFrameWidth, width);
    PutWord(file, frame + kFrameHeight, height);
    return file;
}

Bytes EndedEarly(const Bytes& jpeg)
{
    const std::size_t scan = FindSegment(jpeg, 2, kStartOfScan, kStartOfScan);
    const std::size_t data = scan + kSegmentLength + WordAt(jpeg, scan + kSegmentLength);
    std::size_t end = data + (jpeg.size() - data) / 2;
    // Neither a marker nor a stuffed byte is cut in two.
    while (end > data && jpeg[end - 1] == kMarkerPrefix)
        --end;
    Bytes file(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(end));
    file.insert(file.end(), {kMarkerPrefix, kEndOfImage});
    return file;
}

Page NoisePage(ColorMode mode, unsigned width, unsigned height, unsigned seed)
{
    const std::size_t lineSize = BytesPerLine(mode, width);
    std::mt19937 random(seed);
    Bytes lines(lineSize * height);
    for (std::uint8_t& byte : lines)
        byte = static_cast<std::uint8_t>(random());
    if (mode == ColorMode::BlackAndWhite)
        WhitenPadding(lines, width);
    return RawPage(mode, width, std::move(lines));
}

Page Turned(const Page& page)
{
    const std::size_t lineSize = BytesPerLine(page.mode, page.width);
    const std::size_t pixelSize = BytesPerLine(page.mode, 1);
    Bytes lines(page.data->size(), 0xFF);
    for (std::size_t y = 0; y < page.height; ++y) {
        const std::uint8_t* const from = page.data->data() + (page.height - 1 - y) * lineSize;
        std::uint8_t* const to = lines.data() + y * lineSize;
        for (std::size_t x = 0; x < page.width; ++x) {
            const std::size_t mirrored = page.width - 1 - x;
            if (page.mode != ColorMode::BlackAndWhite)
                std::copy_n(from + mirrored * pixelSize, pixelSize, to + x * pixelSize);
            else if ((from[mirrored / 8] & 0x80 >> mirrored % 8) == 0)
                to[x / 8] ^= static_cast<std::uint8_t>(0x80 >> x % 8);
        }
    }
    return RawPage(page.mode, page.width, std::move(lines));
}

Page Cut(const Page& page, unsigned left, unsigned top, unsigned width, unsigned height)
{
    if (std::uint64_t{left} + width > page.width || std::uint64_t{top} + height > page.height)
        throw std::out_of_range("the rectangle reaches past the page");
    const std::size_t fromSize = BytesPerLine(page.mode, page.width);
    const std::size_t toSize = BytesPerLine(page.mode, width);
    const std::size_t pixelSize = BytesPerLine(page.mode, 1);
    Bytes lines(toSize * height, 0xFF);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* const from = page.data->data() + (top + y) * fromSize;
        std::uint8_t* const to = lines.data() + y * toSize;
        if (page.mode != ColorMode::BlackAndWhite) {
            std::copy_n(from + left * pixelSize, width * pixelSize, to);
            continue;
        }
        for (std::size_t x = 0; x < width; ++x) {
            if ((from[(left + x) / 8] & 0x80 >> (left + x) % 8) == 0)
                to[x / 8] ^= static_cast<std::uint8_t>(0x80 >> x % 8);
        }
    }
    return RawPage(page.mode, width, std::move(lines));
}

void WhitenPadding(std::span<std::uint8_t> lines, unsigned width)
{
    if (width % 8 == 0)
        return;
    const std::size_t lineSize = BytesPerLine(ColorMode::BlackAndWhite, width);
    for (std::size_t end = lineSize; end <= lines.size(); end += lineSize)
        lines[end - 1] |= static_cast<std::uint8_t>(0xFF >> width % 8);
}

} // namespace Rig
