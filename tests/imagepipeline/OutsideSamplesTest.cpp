/*
 * Checks the decoder against JPEG files made by another encoder. One test compares the pixels with
 * the PNM file that lies beside each sample, within a tolerance. The others swap a sample's header
 * for a compact one in an 0xE1 segment, keep its coded data, and compare the two decodings.
 */
#include "tests/imagepipeline/SyntheticJpeg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace TestSupport;
using namespace XVImagePipeline;

namespace {

const std::filesystem::path kSamples = JPEG_SAMPLES_DIR; // filled by make-samples.sh

// A file that could not be opened gives no bytes, so a missing sample shows up in the comparisons
// of the tests.
Bytes ReadRest(std::ifstream&& file)
{
    return {std::istreambuf_iterator<char>(file), {}};
}

Bytes ReadJpeg(const std::filesystem::path& path)
{
    return ReadRest(std::ifstream(kSamples / path, std::ios::binary));
}

Bytes ReadPnmPixels(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string field;
    // The four fields are the format, width, height and largest value. Exactly one separator
    // follows them, and skipping more would eat into the pixels.
    file >> field >> field >> field >> field;
    file.ignore();
    return ReadRest(std::move(file));
}

// Gives the first place where 0xFF and the marker stand together, or the end if there is none.
// Callers use the result unchecked, so the file must contain the marker.
Bytes::iterator FindMarker(Bytes& jpeg, BYTE marker)
{
    return std::ranges::search(jpeg, Bytes{0xFF, marker}).begin();
}

struct CompactFields {
    int width;
    int height;
    BYTE components;
    // One hex digit for each component, the first on top: 0x2110 stands for 2, 1 and 1.
    int h;
    int v;
    BYTE acFactor;
    // With 0 the DC step follows acFactor, as the comparisons with the full headers expect.
    BYTE dcFactor = 0;
};

Bytes WithCompactHeader(Bytes jpeg, const CompactFields& f)
{
    const auto scan = FindMarker(jpeg, 0xDA);
    const Bytes fields = Word(f.height) + Word(f.width) + Word(200) + Word(100) + Bytes{f.acFactor, f.components} +
                         Word(f.h) + Word(f.v) + Bytes{f.dcFactor, 0};
    // Everything between SOI and the coded data is dropped, tables and frame included. scan[3] is
    // the low byte of the scan header's length: with three components it is 12, so the data starts
    // 14 bytes after the marker.
    return kSoi + Segment(0xDD, Word(1)) + Segment(0xE1, fields) + Bytes(scan + 2 + scan[3], jpeg.end());
}

} // namespace

TEST(OutsideSamples, DecodeAsAFloatingPointDecoderDoesWithinTheArithmeticsError)
{
    int samples = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kSamples)) {
        std::filesystem::path path = entry.path();
        if (path.extension() != ".jpg")
            continue;
        SCOPED_TRACE(path.filename().string());
        ++samples;

        // Small pieces make the input break off inside segments and codes.
        const PipeResult result = Decode(ReadJpeg(path.filename()), {.inPiece = 1000, .toRgb = true});
        // replace_extension changes `path` itself, so the JPEG has to be read first.
        const Bytes expected = ReadPnmPixels(path.replace_extension(".pnm"));
        ASSERT_EQ(result.status, IP_DONE);
        ASSERT_EQ(result.pixels.size(), expected.size());

        int largest = 0;
        double total = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const int difference = std::abs(result.pixels[i] - expected[i]);
            largest = std::max(largest, difference);
            total += difference;
        }
        // Colour gets the wider bound because the conversion to RGB combines the errors of several
        // components.
        EXPECT_LE(largest, result.traits.lNumComponents == 1 ? 2 : 5);
        EXPECT_LE(total / static_cast<double>(expected.size()), 0.34);
    }
    // Without this an empty sample folder would pass.
    EXPECT_GE(samples, 30);
}

// The encoder's default tables are the standard ones, and its qualities 25, 50, 75 and 100 scale them as the factors
// 100, 50, 25 and 0 do.
TEST(OutsideSamples, DecodeTheSameUnderTheCompactHeader)
{
    const std::pair<const char*, CompactFields> cases[] = {
        {"grey-q50.jpg", {192, 96, 1, 0x1000, 0x1000, 50}}, {"2x2-q25.jpg", {211, 101, 3, 0x2110, 0x2110, 100}},
        {"2x1-q50.jpg", {211, 101, 3, 0x2110, 0x1110, 50}}, {"4x1-q75.jpg", {211, 101, 3, 0x4110, 0x1110, 25}},
        {"1x1-q100.jpg", {211, 101, 3, 0x1110, 0x1110, 0}},
    };
    for (const auto& [name, fields] : cases) {
        SCOPED_TRACE(name);
        const PipeResult result = Decode(WithCompactHeader(ReadJpeg(name), fields));
        EXPECT_EQ(result.status, IP_DONE);
        EXPECT_EQ(result.traits.lXResolution, 200 * kOneDpi);
        EXPECT_EQ(result.traits.lYResolution, 100 * kOneDpi);
        EXPECT_TRUE(result.pixels == Decode(ReadJpeg(name)).pixels);
    }
}

TEST(OutsideSamples, TheCompactHeaderScalesTheDcStepByItsOwnFactor)
{
    Bytes jpeg = ReadJpeg("grey-q50.jpg");
    const Bytes compact = WithCompactHeader(jpeg, {192, 96, 1, 0x1000, 0x1000, 50, 25});
    // Byte 5 follows the marker, the length and the table number, so it is the DC step. Halving it
    // matches the factor 25 set against 50.
    FindMarker(jpeg, 0xDB)[5] /= 2;
    EXPECT_TRUE(Decode(compact).pixels == Decode(jpeg).pixels);
}

TEST(OutsideSamples, TheCompactHeaderKeepsTheFactorsOfALoneComponent)
{
    const Bytes jpeg = ReadJpeg("grey-q50.jpg");
    const Bytes inRows = Decode(jpeg).pixels;
    // Factors of 2 by 2 put four consecutive blocks into a square, where the original lays them
    // along a row. Both 192 and 96 are multiples of 16, so the number of blocks stays the same.
    const Bytes inSquares = Decode(WithCompactHeader(jpeg, {192, 96, 1, 0x2000, 0x2000, 50})).pixels;
    ASSERT_EQ(inSquares.size(), inRows.size());

    // The third and fourth block lie below the first two.
    for (std::size_t y = 0; y < 8; ++y)
        EXPECT_TRUE(std::equal(&inRows[y * 192 + 16], &inRows[y * 192 + 32], &inSquares[(y + 8) * 192]));
}
