/*
 * Supplies the scalar set of pixel loops and chooses, from what the processor reports, which set a
 * caller gets. Colour conversion adds table entries to the luminance and clips the sum, so the
 * tables, built at compile time, hold all the multiplication.
 */
#include "imagepipeline/Kernels.h"

#include "imagepipeline/BlockSamples.h"

#include <array>

namespace XVImagePipeline {

namespace {

// What each chroma byte adds to the luminance. The green tables carry four bits of fraction.
using ChromaTable = std::array<std::int16_t, 256>;
constexpr int kGreenFractionBits = 4;

template <typename Entry>
constexpr ChromaTable MakeChromaTable(Entry entry)
{
    // The index is the raw byte, and 128 stands for no colour: entry 128 is 0 and entry 0 is made
    // from -128.
    ChromaTable table{};
    for (std::size_t chroma = 0; chroma < table.size(); ++chroma)
        table[chroma] = static_cast<std::int16_t>(entry(static_cast<double>(chroma) - 128));
    return table;
}

// Halves go up. std::floor is not constexpr.
constexpr int Round(double value)
{
    // The cast truncates towards zero, so negative values need the correction: -0.6 is raised to
    // -0.1, truncated to 0 and corrected to -1.
    const double raised = value + 0.5;
    const int truncated = static_cast<int>(raised);
    return truncated > raised ? truncated - 1 : truncated;
}

constexpr ChromaTable tabCrR = MakeChromaTable([](double x) { return Round(x * double{1.39946F}); });
constexpr ChromaTable tabCbB = MakeChromaTable([](double x) { return Round(x * double{1.77243F}); });
constexpr ChromaTable tabCbG = MakeChromaTable([](double x) { return x * double{-0.344228F} * 16; });
constexpr ChromaTable tabCrG = MakeChromaTable([](double x) { return x * double{-0.717202F} * 16; });

void YCbCrToRgb(const std::uint8_t* in, std::uint8_t* out, std::size_t pixels)
{
    // Green is rounded once, after both parts are added: chroma bytes 0 and 0 give 704 + 1468 + 8
    // = 2180, and shifted by 4 that is 136.
    constexpr int kHalf = 1 << (kGreenFractionBits - 1);
    for (; pixels > 0; --pixels) {
        const std::uint8_t y = *in++;
        const std::uint8_t cb = *in++;
        const std::uint8_t cr = *in++;
        *out++ = ClipSample(y + tabCrR[cr]);
        *out++ = ClipSample(y + ((tabCbG[cb] + tabCrG[cr] + kHalf) >> kGreenFractionBits));
        *out++ = ClipSample(y + tabCbB[cb]);
    }
}

template <std::size_t PixelsPerChroma>
void Interleave(const std::uint8_t* first, const std::uint8_t* second, const std::uint8_t* third, std::uint8_t* out,
                std::size_t pixels)
{
    // With an odd number of pixels the last chroma sample serves only one.
    for (std::size_t x = 0; x < pixels; ++x) {
        *out++ = first[x];
        *out++ = second[x / PixelsPerChroma];
        *out++ = third[x / PixelsPerChroma];
    }
}

} // namespace

constinit const Kernels kPlainKernels{StoreBlock, Interleave<1>, Interleave<2>, YCbCrToRgb};

bool HasSsse3()
{
    return __builtin_cpu_supports("ssse3");
}

bool HasAvx2()
{
    return __builtin_cpu_supports("avx2");
}

const Kernels& FastestKernels()
{
    // The widest set is tried first; the others are reached only without AVX2.
    if (HasAvx2())
        return kAvx2Kernels;
    return HasSsse3() ? kSsse3Kernels : kPlainKernels;
}

} // namespace XVImagePipeline
