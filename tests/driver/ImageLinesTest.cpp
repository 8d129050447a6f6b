/*
 * Checks how image lines are padded and mirrored in place, on small buffers with known results
 * and, for single bits, over a range of widths.
 */
#include "driver/ImageLines.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

using namespace XVDeviceModel;
using Bytes = std::vector<BYTE>;

TEST(ImageLines, SpreadingPadsEachLineAndWhitensTheRest)
{
    Bytes buffer = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    SpreadLines(buffer, 3, 2, 3);
    EXPECT_EQ(buffer, (Bytes{1, 2, 255, 3, 4, 255, 5, 6, 255, 255, 255, 255}));
}

TEST(ImageLines, MirroringKeepsAPixelsBytesTogether)
{
    const std::pair<EColorSpace, Bytes> cases[] = {{eColorSpace_Color, {7, 8, 9, 4, 5, 6, 1, 2, 3}},
                                                   {eColorSpace_Gray, {9, 8, 7, 6, 5, 4, 3, 2, 1}},
                                                   {eColorSpace_Cyborg, {1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    for (const auto& [colorSpace, expected] : cases) {
        Bytes line = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        MirrorLine(line, colorSpace, 0);
        EXPECT_EQ(line, expected) << colorSpace;
    }
}

TEST(ImageLines, MirroringBitsLeavesThePaddingAtTheEndForEveryWidth)
{
    // Bit 0 is the top bit of the first byte.
    const auto bit = [](const Bytes& line, size_t at) { return line[at / 8] >> (7 - at % 8) & 1; };
    std::minstd_rand random;
    // The last widths are more than the line holds.
    for (size_t pixels = 0; pixels <= 44; ++pixels) {
        Bytes original(5);
        for (BYTE& byte : original)
            byte = static_cast<BYTE>(random());
        Bytes line = original;
        MirrorLine(line, eColorSpace_K, pixels);

        // At 44 pixels the width is cut to the 40 bits held; at 10, bit 0 takes bit 9 and bits 10
        // to 39 stay.
        const size_t held = std::min<size_t>(pixels, 40);
        for (size_t at = 0; at < 40; ++at)
            ASSERT_EQ(bit(line, at), bit(original, at < held ? held - 1 - at : at)) << pixels << " pixels, bit " << at;
    }
}
