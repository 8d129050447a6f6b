#pragma once

#include "imagepipeline/InverseDct.h"

#include <algorithm>
#include <cstring>

// The ways from a block of coefficients to 8 x 8 samples, whose rows lie `stride` bytes apart. Each leaves the block
// cleared for the next one.
namespace XVImagePipeline {

inline constexpr std::int32_t kWhite = 255;

inline std::uint8_t ClipSample(std::int32_t level)
{
    return static_cast<std::uint8_t>(std::clamp(level, 0, kWhite));
}

// A result of the inverse DCT as a sample level, not yet clipped.
inline std::int32_t ToLevel(std::uint32_t value)
{
    return static_cast<std::int32_t>(value + kSampleBias) >> kSampleFractionBits;
}

// The reference for the vector versions.
void StoreBlock(Block& block, std::uint8_t* samples, std::size_t stride);

// For the luminance of colour faxes: what clipping takes from a block at white and at black is made up for by turning
// its lightest samples white and its darkest black, which cleans the ringing round text.
void StoreBlockWithClippingCorrection(Block& block, std::uint8_t* samples, std::size_t stride);

// For a block without AC coefficients, as most of a sheet of paper is: the inverse DCT would only repeat the DC value.
inline void StoreFlatBlock(Block& block, std::uint8_t* samples, std::size_t stride)
{
    const std::uint8_t sample = ClipSample(ToLevel(static_cast<std::uint32_t>(block.values[0])));
    block.values[0] = 0;
#pragma GCC unroll 8
    for (std::size_t row = 0; row < kBlockSide; ++row)
        std::memset(samples + row * stride, sample, kBlockSide);
}

} // namespace XVImagePipeline
