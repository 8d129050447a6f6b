#pragma once

#include "imagepipeline/Block.h"

#include <array>
#include <span>

namespace XVImagePipeline {

// Where in a block, counted row by row, each position of the zig-zag sequence lies.
inline constexpr std::array<std::uint8_t, kBlockSize> kZigZag = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

// Quantisation steps, multiplied by the factors that the inverse DCT leaves out.
class CQuantTable {
public:
    // The steps come in zig-zag order.
    void Build(std::span<const std::uint8_t, kBlockSize> steps);

    bool IsDefined() const { return m_defined; }

    // Stores the coefficient of a zig-zag position. Only garbled data makes the product wrap round.
    void Dequantize(std::size_t position, std::uint32_t amplitude, Block& block) const
    {
        const Entry& entry = m_entries[position];
        block.values[entry.place] = static_cast<std::int32_t>(entry.scaledStep * amplitude) >> kDroppedBits;
    }

private:
    // Of the steps' 16 bits of fraction, the inverse DCT works with 5.
    static constexpr int kDroppedBits = 11;

    struct Entry {
        std::uint32_t scaledStep;
        std::uint32_t place;
    };

    std::array<Entry, kBlockSize> m_entries{};
    bool m_defined = false;
};

} // namespace XVImagePipeline
