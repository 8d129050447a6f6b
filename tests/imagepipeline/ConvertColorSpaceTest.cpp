/*
 * Runs rows of bytes through a pipe that holds only the colour conversion and checks the pixels
 * and the status that come out. The tests cover both conversions, modes that the transform does
 * not know, and row shapes that it must refuse. The last test asks the transform directly, without
 * a pipe.
 */
#include "tests/imagepipeline/PagePipe.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace TestSupport;
using namespace XVImagePipeline;

namespace {

PipeResult ConvertRows(DWORD mode, LONG columns, LONG bitsPerPixel, const Bytes& rows)
{
    auto converter = std::make_unique<CConvertColorSpaceTransform>();
    // The mode has to be set before the move, which leaves this pointer empty.
    converter->m_dwParams[0] = mode;
    CImagePipe pipe;
    pipe.AddTransform(std::move(converter));
    const ImageTraits traits{.lNumCols = columns, .lBitsPerPixel = bitsPerPixel};
    pipe.ipSetDefaultInputTraits(&traits);
    return RunPipe(pipe, rows);
}

} // namespace

TEST(ConvertColorSpace, TurnsYCbCrIntoRgb)
{
    // Take the third pixel, 100, 200, 50: its chroma offsets are 72 and -78. Red is 100 - 109 and
    // is clamped to 0, green is 100 + 31 = 131, and blue is 100 + 128 = 228.
    const PipeResult result = ConvertRows(ColorConversion_YCbCrToRGB, 1, 24,
                                          {128, 128, 128, 255, 128, 128, 100, 200, 50, 76, 85, 255, 29, 255, 107});
    EXPECT_EQ(result.status, IP_DONE);
    EXPECT_EQ(result.traits.lNumRows, 5);
    EXPECT_EQ(result.pixels, (Bytes{128, 128, 128, 255, 255, 255, 0, 131, 228, 254, 0, 0, 0, 0, 254}));
}

TEST(ConvertColorSpace, RoundsEveryPairOfChromaValuesExactly)
{
    Bytes rows;
    Bytes expected;
    // One dark and one bright value, so that sums run past both 0 and 255 and the clamping is
    // tested too.
    for (const int y : {20, 235}) {
        for (int cb = -128; cb < 128; ++cb) {
            for (int cr = -128; cr < 128; ++cr) {
                // Green's two products are each cut to whole sixteenths before they are added. For
                // 72 and -78 that is -396 + 895 = 499, or 31.19. Rounding the exact sum instead
                // could differ by one for some pairs.
                const int green =
                    static_cast<int>(cb * double{-0.344228F} * 16) + static_cast<int>(cr * double{-0.717202F} * 16);
                for (const int sample : {y, cb + 128, cr + 128})
                    rows.push_back(static_cast<BYTE>(sample));
                for (const double offset : {cr * double{1.39946F}, green / 16.0, cb * double{1.77243F}})
                    expected.push_back(static_cast<BYTE>(std::clamp(y + std::floor(offset + 0.5), 0.0, 255.0)));
            }
        }
    }
    EXPECT_TRUE(ConvertRows(ColorConversion_YCbCrToRGB, 256, 24, rows).pixels == expected);
}

TEST(ConvertColorSpace, SwapsRedAndBlue)
{
    EXPECT_EQ(ConvertRows(ColorConversion_SwapRedAndBlue, 2, 24, {1, 2, 3, 4, 5, 6}).pixels, (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST(ConvertColorSpace, AnUnknownModeFailsOnlyForColour)
{
    const Bytes row = {10, 200, 30};
    // The three bytes make one full row in each shape: one pixel of 24 bits, three of 8, or 17 of
    // 1 bit, which round up to three bytes. Rows without colour pass unchanged.
    for (const DWORD mode : {0, 1, 3, 4, 5, 99}) {
        EXPECT_EQ(ConvertRows(mode, 1, 24, row).status, IP_ERROR);
        EXPECT_EQ(ConvertRows(mode, 3, 8, row).pixels, row);
        EXPECT_EQ(ConvertRows(mode, 17, 1, row).pixels, row);
    }
}

TEST(ConvertColorSpace, RefusesImpossibleRows)
{
    const Bytes twelve(12);
    EXPECT_EQ(ConvertRows(ColorConversion_YCbCrToRGB, 0, 24, twelve).status, IP_ERROR);
    EXPECT_EQ(ConvertRows(ColorConversion_YCbCrToRGB, 3, 32, twelve).status, IP_ERROR);
    // 0x20000001 * 24 is 0x300000018, whose low 32 bits are 24. A product that wrapped would pass
    // for a row of one pixel.
    EXPECT_EQ(ConvertRows(ColorConversion_YCbCrToRGB, 0x20000001, 24, twelve).status, IP_ERROR);
    EXPECT_EQ(ConvertRows(ColorConversion_YCbCrToRGB, 3, 24, twelve).status, IP_ERROR); // the second row is short
}

// A row's bits must be countable in a LONG at 24 bits a pixel, whatever the depth.
TEST(ConvertColorSpace, TakesRowsUpToTheWidestWhoseBitsCanBeCounted)
{
    // This is 89478485 columns, or 2147483640 bits; one more column would pass the largest LONG.
    constexpr LONG kWidest = 0x7FFFFFFF / 24;
    const std::tuple<LONG, LONG, Status> cases[] = {
        {kWidest, 24, IP_DONE},
        {kWidest + 1, 24, IP_ERROR},
        {kWidest + 1, 8, IP_ERROR},
        {1, 24, IP_DONE},
        {0, 24, IP_ERROR},
        {1, 25, IP_ERROR},
        {1, 1, IP_DONE},
        {1, 0, IP_ERROR},
    };
    for (const auto& [columns, bitsPerPixel, expected] : cases) {
        // Only the traits are given, so the widest row needs no pixels in memory.
        CConvertColorSpaceTransform converter;
        const ImageTraits traits{.lNumCols = columns, .lBitsPerPixel = bitsPerPixel};
        EXPECT_EQ(converter.SetInputTraits(&traits), expected) << columns << ' ' << bitsPerPixel;
    }
}
