/*
 * Turns a block of coefficients into eight rows of eight clipped samples, one number at a time.
 * Both entry points start with InverseDct, which also clears the block, and end in StoreLevels,
 * which clips. The correcting one changes the levels in between, since clipping would erase how
 * far each lay beyond black or white.
 */
#include "imagepipeline/BlockSamples.h"

#include <array>

namespace XVImagePipeline {

namespace {

using Levels = std::array<std::int32_t, kBlockSize>;

// The clipping correction leaves the mid-tones alone.
constexpr std::int32_t kDarkestToWhiten = 201;
constexpr std::int32_t kLightestToBlacken = 59;

// The cast keeps only the low 16 bits, so the product fits in 32 bits for garbled input too. With
// the factor 11585 a value of 100 gives (1158500 + 4096) >> 13 = 141.
std::uint32_t Multiply(std::uint32_t value, std::int16_t factor)
{
    const std::int32_t product = static_cast<std::int16_t>(value) * factor;
    return static_cast<std::uint32_t>((product + static_cast<std::int32_t>(kDctRounding)) >> kDctFractionBits);
}

Levels InverseDct(Block& block)
{
    std::uint32_t rows[kBlockSide][kBlockSide];
    for (std::size_t x = 0; x < kBlockSide; ++x) {
        std::uint32_t column[kBlockSide];
        for (std::size_t y = 0; y < kBlockSide; ++y)
            column[y] = static_cast<std::uint32_t>(block.values[y * kBlockSide + x]);
        InverseDctStep(column, Multiply);
        for (std::size_t y = 0; y < kBlockSide; ++y)
            rows[y][x] = column[y];
    }
    // Safe to clear only here, once all columns have been copied out.
    block = {};

    Levels levels;
    for (std::size_t y = 0; y < kBlockSide; ++y) {
        InverseDctStep(rows[y], Multiply);
        std::ranges::transform(rows[y], &levels[y * kBlockSide], ToLevel);
    }
    return levels;
}

void StoreLevels(const Levels& levels, std::uint8_t* samples, std::size_t stride)
{
    for (std::size_t y = 0; y < kBlockSide; ++y) {
        for (std::size_t x = 0; x < kBlockSide; ++x)
            samples[y * stride + x] = ClipSample(levels[y * kBlockSide + x]);
    }
}

// Sets the levels within `reach` of `extreme` (black or white) to it until the distances moved add up to `amount`:
// the nearest first and, among equals, the last in the block first.
void PullTo(std::int32_t extreme, std::int32_t reach, std::int64_t amount, Levels& levels)
{
    while (amount > 0) {
        std::int32_t* nearest = nullptr;
        std::int32_t nearestDistance = reach;
        for (std::int32_t& level : levels) {
            const std::int32_t distance = extreme == kWhite ? kWhite - level : level;
            // Levels at or beyond the extreme are skipped, so each pass uses up one candidate and
            // the loop ends even if the amount is never reached.
            if (distance > 0 && distance <= nearestDistance) {
                nearest = &level;
                nearestDistance = distance;
            }
        }
        if (!nearest)
            return;
        *nearest = extreme;
        amount -= nearestDistance;
    }
}

} // namespace

void StoreBlock(Block& block, std::uint8_t* samples, std::size_t stride)
{
    StoreLevels(InverseDct(block), samples, stride);
}

void StoreBlockWithClippingCorrection(Block& block, std::uint8_t* samples, std::size_t stride)
{
    Levels levels = InverseDct(block);

    std::int64_t excess = 0;
    std::int64_t deficit = 0;
    for (const std::int32_t level : levels) {
        excess += std::max(level - kWhite, 0);
        deficit += std::max(-level, 0);
    }
    // Levels of 265 and 259 make an excess of 14, so lighter ones are raised by 35 in total, or a
    // little more, as the last move is not cut short.
    PullTo(kWhite, kWhite - kDarkestToWhiten, excess * 5 / 2, levels);
    PullTo(0, kLightestToBlacken, deficit * 2, levels);
    StoreLevels(levels, samples, stride);
}

} // namespace XVImagePipeline
