/*
 * Lays out and mirrors image lines in place, without a second buffer. SpreadLines widens packed
 * lines to a stride and whitens the gaps; MirrorLine turns one line around, choosing by colour
 * space whether to swap three-byte pixels, single bytes or bits. Neither keeps state between
 * calls.
 */
#include "driver/ImageLines.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace {

constexpr BYTE kWhite = 0xFF;
constexpr size_t kColorPixelBytes = 3;

// Bit 0 goes in first and is pushed to the top by the seven that follow, so 0x06 becomes 0x60.
constexpr auto kMirroredBytes = [] {
    std::array<BYTE, UCHAR_MAX + 1> table{};
    for (size_t byte = 0; byte < table.size(); ++byte)
        for (int bit = 0; bit < CHAR_BIT; ++bit)
            table[byte] = static_cast<BYTE>(table[byte] << 1 | (byte >> bit & 1));
    return table;
}();

void MirrorColor(std::span<BYTE> line)
{
    BYTE* left = line.data();
    BYTE* right = left + line.size();
    // Nine bytes make one pair, and the middle pixel stays where it is. The span must hold whole
    // pixels, as the right end is counted from its last byte.
    for (size_t pairs = line.size() / (2 * kColorPixelBytes); pairs > 0; --pairs) {
        right -= kColorPixelBytes;
        std::swap_ranges(left, left + kColorPixelBytes, right);
        left += kColorPixelBytes;
    }
}

void MirrorBits(std::span<BYTE> line, size_t pixels)
{
    pixels = std::min(pixels, line.size() * CHAR_BIT);
    const std::span<BYTE> bytes = line.first((pixels + CHAR_BIT - 1) / CHAR_BIT);
    if (bytes.empty())
        return;

    const size_t padding = bytes.size() * CHAR_BIT - pixels;
    const unsigned paddingBits = bytes.back() & ((1U << padding) - 1);
    std::ranges::reverse(bytes);
    // Mirrored, the padding stands at the front, and is shifted out there.
    for (size_t i = 0; i < bytes.size(); ++i) {
        // With 10 pixels in two bytes, padding is 6: the first result takes two bits from its own
        // byte and six from the next. Going upwards, the next byte is still unmirrored when it is
        // read.
        const unsigned following =
            i + 1 < bytes.size() ? kMirroredBytes[bytes[i + 1]] >> (CHAR_BIT - padding) : paddingBits;
        bytes[i] = static_cast<BYTE>(kMirroredBytes[bytes[i]] << padding | following);
    }
}

} // namespace

void SpreadLines(std::span<BYTE> buffer, size_t lines, size_t lineBytes, size_t stride)
{
    std::ranges::fill(buffer.subspan(lines * stride), kWhite);
    if (stride == lineBytes)
        return;
    // From the last line, so that none is overwritten before it has moved.
    for (size_t line = lines; line-- > 0;) {
        BYTE* place = buffer.data() + line * stride;
        std::memmove(place, buffer.data() + line * lineBytes, lineBytes);
        std::memset(place + lineBytes, kWhite, stride - lineBytes);
    }
}

void MirrorLine(std::span<BYTE> line, XVDeviceModel::EColorSpace colorSpace, size_t pixels)
{
    if (colorSpace == XVDeviceModel::eColorSpace_Color)
        MirrorColor(line);
    else if (colorSpace == XVDeviceModel::eColorSpace_Gray)
        std::ranges::reverse(line);
    else if (colorSpace == XVDeviceModel::eColorSpace_K)
        MirrorBits(line, pixels);
}
