/*
 * Runs each vector version of the pixel kernels and the plain version on the same input and
 * compares the whole output buffers. The plain kernels are the reference, so a pass shows
 * agreement with them and nothing about whether they are right. The suite is instantiated once for
 * each instruction set at the end, and its cases are skipped on a processor that lacks that set.
 */
#include "imagepipeline/Kernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace XVImagePipeline;

namespace {

using Samples = std::vector<std::uint8_t>;

constexpr std::uint8_t kUntouched = 0xA5;

struct KernelSet {
    const char* name;
    const Kernels* kernels;
    bool (*isAvailable)();
};

// The suite's instantiation makes its test names from this output, so a name may hold only
// letters, digits and underscores.
void PrintTo(const KernelSet& set, std::ostream* stream)
{
    *stream << set.name;
}

class VectorKernels : public testing::TestWithParam<KernelSet> {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so no unsupported instruction is
        // reached.
        if (!GetParam().isAvailable())
            GTEST_SKIP() << "This processor lacks " << GetParam().name;
    }

    Samples RandomSamples(std::size_t count)
    {
        Samples samples(count);
        std::ranges::generate(samples, [this] { return static_cast<std::uint8_t>(m_random()); });
        return samples;
    }

    // Whether both versions write the same into a buffer with room to spare, at an odd address.
    template <typename Run>
    static bool MatchesPlain(std::size_t bytes, Run run)
    {
        // Output starts at index 1, which leaves one filled byte before it and 99 behind. A stray
        // write there shows up as a difference from the plain version.
        Samples expected(bytes + 100, kUntouched);
        Samples actual = expected;
        run(kPlainKernels, &expected[1]);
        run(*GetParam().kernels, &actual[1]);
        return actual == expected;
    }

    // Default seeding makes the sequence the same in every run, and each test starts it afresh
    // with its own fixture.
    std::mt19937 m_random;
};

} // namespace

TEST_P(VectorKernels, TransformBlocksOfAnyMagnitudeAndClearThem)
{
    constexpr std::size_t kStride = 13;
    for (int round = 0; round < 6400; ++round) {
        Block source;
        for (std::int32_t& value : source.values) {
            // Every third round sets all the values, the others about one in eight. The shift runs
            // from 0, the full 32-bit range, to 31, which leaves just 0 or -1. As 3 and 32 share
            // no factor, each shift meets both full and sparse blocks.
            if (round % 3 == 0 || m_random() % 8 == 0)
                value = static_cast<std::int32_t>(m_random()) >> (round % 32);
        }
        ASSERT_TRUE(MatchesPlain(kStride * kBlockSide, [&source](const Kernels& kernels, std::uint8_t* out) {
            // storeBlock zeroes the block that it is given, so each version needs its own copy of
            // the source.
            Block block = source;
            kernels.storeBlock(block, out, kStride);
            EXPECT_TRUE(std::ranges::equal(block.values, Block{}.values));
        })) << round;
    }
}

TEST_P(VectorKernels, HandleRowsOfEveryLength)
{
    // Short lengths and odd remainders exercise whatever a kernel does with pixels that do not
    // fill a vector.
    for (std::size_t pixels = 0; pixels <= 100; ++pixels) {
        SCOPED_TRACE(pixels);
        const Samples a = RandomSamples(pixels * 3);
        const Samples b = RandomSamples(pixels);
        const Samples c = RandomSamples(pixels);
        for (const auto interleave : {&Kernels::interleave, &Kernels::interleaveHalfChroma}) {
            EXPECT_TRUE(MatchesPlain(pixels * 3, [&](const Kernels& kernels, std::uint8_t* out) {
                (kernels.*interleave)(a.data(), b.data(), c.data(), out, pixels);
            }));
        }
        EXPECT_TRUE(MatchesPlain(
            pixels * 3, [&](const Kernels& kernels, std::uint8_t* out) { kernels.yCbCrToRgb(a.data(), out, pixels); }));
    }
}

// Under one of these luminances each offset escapes the clipping.
TEST_P(VectorKernels, ConvertEveryPairOfChromaValues)
{
    constexpr std::size_t kPairs = 256 * 256;
    for (const std::uint8_t y : Samples{0, 128, 255}) {
        Samples row;
        // The high byte of the pair goes second and the low byte third: pair 0x1234 gives y, 0x12,
        // 0x34.
        for (std::size_t pair = 0; pair < kPairs; ++pair)
            row.insert(row.end(), {y, static_cast<std::uint8_t>(pair >> 8), static_cast<std::uint8_t>(pair)});
        EXPECT_TRUE(MatchesPlain(row.size(), [&](const Kernels& kernels, std::uint8_t* out) {
            kernels.yCbCrToRgb(row.data(), out, kPairs);
        }));
    }
}

INSTANTIATE_TEST_SUITE_P(, VectorKernels,
                         testing::Values(KernelSet{"Ssse3", &kSsse3Kernels, HasSsse3},
                                         KernelSet{"Avx2", &kAvx2Kernels, HasAvx2}),
                         testing::PrintToStringParamName());
