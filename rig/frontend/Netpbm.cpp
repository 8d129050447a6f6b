/*
 * Converts between raw pages and binary Netpbm files. Decoding takes the mode from the magic
 * number, reads the header numbers through CHeaderReader and copies the pixels that follow;
 * encoding builds the header and appends the page's lines. The digit's place in kKinds is the
 * numeric value of the ColorMode, so the two must keep the same order. One-bit lines are inverted
 * in both directions.
 */
#include "rig/frontend/Netpbm.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>

namespace Rig {

namespace {

// Samples are neither rescaled nor read as two bytes, so a smaller maximum is refused as well as a
// larger one.
constexpr unsigned kMaxSample = 255;
// Ends the digit loop before the number can overflow. It stops after seven digits at the latest,
// so 12345678 leaves the 8 where a blank must be and is refused, while 9999999 still passes.
constexpr unsigned kMaxHeaderNumber = 1000000;
// The digit of the magic number, for each ColorMode.
constexpr std::string_view kKinds = "456";

// Holds a view and not a copy, so the file must outlive it. Reading shortens the view from the
// front.
class CHeaderReader {
public:
    explicit CHeaderReader(std::span<const std::uint8_t> bytes) : m_rest(bytes) {}

    // Also takes the one blank that ends the number.
    unsigned Number()
    {
        int c = Next();
        while (std::isspace(c))
            c = Next();
        unsigned number = 0;
        for (; std::isdigit(c) && number < kMaxHeaderNumber; c = Next())
            number = number * 10 + static_cast<unsigned>(c - '0');
        // Catches a missing number too: with no digit read, c is still the character that was
        // neither blank nor digit.
        if (!std::isspace(c))
            throw std::invalid_argument("its header is damaged");
        return number;
    }

    // After the last number this starts at the first pixel. Just one blank was taken, because a
    // further byte that looks like a blank may be a pixel.
    std::span<const std::uint8_t> Rest() const { return m_rest; }

private:
    // A comment counts as the line end that closes it.
    int Next()
    {
        // The line end is returned in place of the comment, so "25#x" and a line end read as 25.
        int c = Take();
        if (c == '#') {
            while (c != '\n' && c != '\r')
                c = Take();
        }
        return c;
    }

    int Take()
    {
        if (m_rest.empty())
            throw std::invalid_argument("its header is cut short");
        const int c = m_rest.front();
        m_rest = m_rest.subspan(1);
        return c;
    }

    std::span<const std::uint8_t> m_rest;
};

// In a PBM 1 is black, and from the scanner it is white.
void Invert(std::span<std::uint8_t> bytes)
{
    for (std::uint8_t& byte : bytes)
        byte = static_cast<std::uint8_t>(~byte);
}

} // namespace

Page DecodeNetpbm(const Bytes& file)
{
    const std::size_t kind = file.size() > 2 && file[0] == 'P' ? kKinds.find(static_cast<char>(file[1])) : kKinds.npos;
    if (kind == kKinds.npos)
        throw std::invalid_argument("it is no binary PPM, PGM or PBM, and no JPEG");
    const auto mode = static_cast<ColorMode>(kind);

    CHeaderReader header{std::span(file).subspan(2)};
    const unsigned width = header.Number();
    const unsigned height = header.Number();
    // A PBM has no maximum value. The mode is tested first, as calling Number() would eat into its
    // pixels.
    if (mode != ColorMode::BlackAndWhite && header.Number() != kMaxSample)
        throw std::invalid_argument("its maximum value is not 255");
    // Computed in 64 bits: a million lines of a million bytes would wrap in 32. A width or height
    // of zero gives size 0 and is refused; bytes after the pixels are ignored.
    const std::uint64_t size = std::uint64_t{BytesPerLine(mode, width)} * height;
    if (size == 0 || size > header.Rest().size())
        throw std::invalid_argument("its pixels are missing or cut short");

    Bytes lines(header.Rest().data(), header.Rest().data() + size);
    if (mode == ColorMode::BlackAndWhite)
        Invert(lines);
    return RawPage(mode, width, std::move(lines));
}

Bytes EncodeNetpbm(const Page& page)
{
    const bool oneBit = page.mode == ColorMode::BlackAndWhite;
    const std::string header = std::string{'P', kKinds[static_cast<std::size_t>(page.mode)], '\n'} +
                               std::to_string(page.width) + ' ' + std::to_string(page.height) +
                               (oneBit ? "\n" : "\n255\n");
    Bytes file(header.size() + page.data->size());
    const std::span<std::uint8_t> lines = std::span(file).subspan(header.size());
    std::ranges::copy(header, file.begin());
    std::ranges::copy(*page.data, lines.begin());
    if (oneBit) {
        // Comes before Invert, while the lines still have the scanner's polarity with white as 1.
        // Invert flips the spare bits too, so they end as PBM white.
        WhitenPadding(lines, page.width);
        Invert(lines);
    }
    return file;
}

} // namespace Rig
