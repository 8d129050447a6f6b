/*
 * Decodes synthetic JPEG streams and compares the status and the pixels with those that Model
 * computes for the same image. Most tests go through ExpectOutcome, which repeats a decode with
 * different piece sizes, because the state kept between calls must not affect the result. The
 * streams are put together from a header, coded data and closing markers, so that a test can
 * contradict, cut or damage one part and leave the others intact. Heights from the frame, from a
 * DNL marker and from the end of the data get the closest attention.
 */
#include "tests/imagepipeline/ModelDecoder.h"

#include <gtest/gtest.h>

using namespace TestSupport;
using namespace XVImagePipeline;

namespace {

const std::vector<Sampling> kGrey = {{1, 1}};
const std::vector<Sampling> k420 = {{2, 2}, {1, 1}, {1, 1}};
// Prefers the height of a DNL marker to the one in the frame header.
const PipeOptions kFeeder{.useDnlHeight = true};

// A count beyond the end gives all the bytes.
Bytes Prefix(const Bytes& bytes, std::size_t count)
{
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes.size()))};
}

// The outcome must not depend on how input and output are cut.
void ExpectOutcome(const Bytes& stream, Status status, const Bytes& pixels, PipeOptions options = {})
{
    // Large pieces, single bytes, and an odd pair whose cuts drift through MCUs and rows.
    for (const auto& [inPiece, outPiece] : {std::pair<DWORD, DWORD>{1 << 20, 1 << 16}, {1, 1}, {3649, 50}}) {
        SCOPED_TRACE(testing::Message() << "pieces " << inPiece << ", " << outPiece);
        options.inPiece = inPiece;
        options.outPiece = outPiece;
        const PipeResult result = Decode(stream, options);
        EXPECT_EQ(result.status, status);
        EXPECT_EQ(result.pixels.size(), pixels.size());
        EXPECT_TRUE(result.pixels == pixels);
    }
}

} // namespace

TEST(JPEGDecode, GivesTheExactPixelsForEverySampling)
{
    // Most sizes are no multiple of the MCU, so that columns and rows of padding must be cropped:
    // 17 x 33 at 2 x 2 takes two by three MCUs, or 32 x 48 pixels. The fourth value is the restart
    // interval. At 99 columns a row has seven MCUs, so an interval of 7 restarts at each row,
    // while 2 drifts across rows.
    std::vector<SyntheticJpeg> images = {
        {1, 1, kGrey},
        {203, 150, kGrey},
        {67, 19, {{1, 1}, {1, 1}, {1, 1}}},
        {17, 33, k420},
        {131, 17, {{2, 1}, {1, 1}, {1, 1}}},
        {40, 35, {{1, 2}, {1, 1}, {1, 1}}},
        {71, 9, {{4, 1}, {1, 1}, {1, 1}}},
        {45, 40, {{4, 4}, {2, 2}, {2, 3}}},
        {50, 30, {{1, 1}, {3, 2}, {2, 1}}},
        {35, 18, {{2, 2}, {1, 1}}},
        {35, 18, {{2, 2}, {1, 1}, {1, 1}, {2, 2}}},
        {99, 70, k420, 1},
        {99, 70, k420, 2},
        {99, 70, k420, 7},
    };
    for (SyntheticJpeg& image : images) {
        SCOPED_TRACE(testing::Message() << "image " << &image - images.data());
        image.Randomize();
        ExpectOutcome(image.Stream(), IP_DONE, Model::Pixels(image));
    }
}

TEST(JPEGDecode, StaysExactWithTheLargestAmplitudesAndAnMcuLongerThanThePipesBuffers)
{
    SyntheticJpeg image{64, 64, {{4, 4}, {4, 4}, {4, 4}, {4, 4}}};
    image.Randomize(1023);
    // If the average MCU exceeds the bound, at least one does. Without this check a change to the
    // generator could quietly make the test pointless.
    ASSERT_GT(image.Data().size() / image.Mcus(), 3648U);
    ExpectOutcome(image.Stream(), IP_DONE, Model::Pixels(image));
}

TEST(JPEGDecode, TakesOneBlockToAnMcuFromALoneComponentWhateverItsFactors)
{
    const SyntheticJpeg image = SyntheticJpeg{40, 24, kGrey, 3}.Randomize();
    SyntheticJpeg stated = image;
    // The header states 2 x 4 but the data are coded as 1 x 1. A decoder that took eight blocks to
    // an MCU would miss the restart marker that follows every three blocks.
    stated.sampling = {{2, 4}};
    ExpectOutcome(stated.Header(image.height) + image.Data() + kEoi, IP_DONE, Model::Pixels(image));
}

TEST(JPEGDecode, CorrectsTheClippingOfAFaxsLuminance)
{
    const SyntheticJpeg image = SyntheticJpeg{96, 64, k420}.Randomize(40);
    // The last two bytes are the year, 0x07CA = 1994. The resolution appended below decides: 300
    // brings the correction, 250 does not.
    const Bytes g3Fax = Bytes{'G', '3', 'F', 'A', 'X', 0, 0x07, 0xCA};
    // The image must contain values that the correction changes, or both expectations would be the
    // same.
    ASSERT_NE(Model::Pixels(image, true), Model::Pixels(image));

    ExpectOutcome(image.Stream(Segment(0xE1, g3Fax + Word(300))), IP_DONE, Model::Pixels(image, true));
    ExpectOutcome(image.Stream(Segment(0xE1, g3Fax + Word(250))), IP_DONE, Model::Pixels(image));
}

TEST(JPEGDecode, TakesTheHeightFromDnlOrTheEndOfTheData)
{
    SyntheticJpeg image = SyntheticJpeg{150, 155, k420, 10}.Randomize();
    const Bytes data = image.Data();
    const Bytes exact = Model::Pixels(image);
    image.height = 160;
    const Bytes wholeMcus = Model::Pixels(image);
    // Ten MCUs make a row and a restart interval, and ten rows make the image. The nine markers
    // between them run from 0xD0 to 0xD7 and then 0xD0 again, so 0xD1 is next in turn.
    const Bytes lastRestart = {0xFF, 0xD1};
    // Puts the DNL beyond the 17000 bytes from which a header is read, so it cannot be found in
    // advance.
    ASSERT_GT(data.size(), 17000U);

    ExpectOutcome(image.Header(0) + data + Dnl(155) + kEoi, IP_DONE, exact);
    ExpectOutcome(image.Header(0) + data + Dnl(155), IP_DONE, exact);
    ExpectOutcome(image.Header(0) + data + Dnl(0) + kEoi, IP_DONE, wholeMcus);
    ExpectOutcome(image.Header(0) + data + kEoi, IP_DONE, wholeMcus);
    ExpectOutcome(image.Header(20) + data + Dnl(155) + kEoi, IP_DONE, exact, kFeeder);
    ExpectOutcome(image.Header(20) + data + lastRestart + Dnl(155) + kEoi, IP_DONE, exact, kFeeder);
    ExpectOutcome(image.Header(20) + image.Data(0) + Bytes{0} + Dnl(155) + kEoi, IP_DONE, exact, kFeeder);
    ExpectOutcome(image.Header(900) + data + kEoi, IP_DONE, wholeMcus, kFeeder);
    // Without a DNL, rows below a frame's height in the last row of MCUs are its padding.
    ExpectOutcome(image.Header(155) + data + kEoi, IP_DONE, exact, kFeeder);
    // The last row of MCUs covers rows 145 to 160, so a frame height of 145 still crops it. The
    // 900 above lies outside and has no effect.
    ExpectOutcome(image.Header(145) + data + kEoi, IP_DONE, Prefix(exact, 145 * exact.size() / 155), kFeeder);

    EXPECT_EQ(Decode(image.Header(20) + data + Dnl(155) + kEoi, kFeeder).traits.lNumRows, 155);
}

// The rows of a row of MCUs are held until it is known whether a DNL follows them; those before are out.
TEST(JPEGDecode, FailsAtADnlBelowTheRowsHandedOut)
{
    const SyntheticJpeg image = SyntheticJpeg{150, 155, k420, 10}.Randomize();
    const Bytes data = image.Data();
    const Bytes pixels = Model::Pixels(image);
    const std::size_t rowBytes = pixels.size() / 155;
    for (const PipeOptions options : {PipeOptions{}, kFeeder}) {
        SCOPED_TRACE(options.useDnlHeight);
        // Nine rows of MCUs, 144 pixel rows, are already out when the DNL is met. A height of 143
        // would have to take one back, 144 drops the whole tenth row of MCUs, and 150 keeps six
        // rows of it.
        ExpectOutcome(image.Header(0) + data + Dnl(143) + kEoi, IP_ERROR, Prefix(pixels, 144 * rowBytes), options);
        ExpectOutcome(image.Header(0) + data + Dnl(144) + kEoi, IP_DONE, Prefix(pixels, 144 * rowBytes), options);
        ExpectOutcome(image.Header(0) + data + Dnl(150) + kEoi, IP_DONE, Prefix(pixels, 150 * rowBytes), options);
    }
}

TEST(JPEGDecode, IgnoresWhatFollowsTheLastRow)
{
    const SyntheticJpeg image = SyntheticJpeg{30, 20, k420}.Randomize();
    const Bytes page = image.Header(image.height) + image.Data();
    for (const Bytes& tail : {Bytes{}, Bytes{0xFF}, Bytes(30000, 0x5A), kEoi + Bytes(30000, 0x5A), kEoi + page})
        ExpectOutcome(page + tail, IP_DONE, Model::Pixels(image));
}

// Whatever the height, an image that breaks off without EOI may be missing any number of rows.
TEST(JPEGDecode, ReportsAnOverrunWhenAPageBreaksOffWithoutEoi)
{
    // Two MCUs make a row but three a restart interval, so the cuts meet restart markers both
    // within and between rows.
    const SyntheticJpeg image = SyntheticJpeg{16, 32, kGrey, 3}.Randomize();
    const Bytes data = image.Data();
    const Bytes pixels = Model::Pixels(image);
    const Bytes header = image.Header(image.height);
    const Bytes headerWithoutHeight = image.Header(0);

    for (std::size_t cut = 0; cut < data.size(); ++cut) {
        SCOPED_TRACE(cut);
        const Bytes part = Prefix(data, cut);
        const PipeResult broken = Decode(header + part, {.toRgb = true});
        EXPECT_EQ(broken.status, IP_INPUT_OVERRUN);
        EXPECT_LT(broken.pixels.size(), pixels.size());
        // Only whole rows of MCUs are handed out, here 8 rows of 16 bytes.
        EXPECT_EQ(broken.pixels.size() % (8 * image.width), 0U);
        EXPECT_EQ(broken.pixels, Prefix(pixels, broken.pixels.size()));

        const PipeResult fed = Decode(header + part, {.useDnlHeight = true, .toRgb = true});
        EXPECT_EQ(fed.status, IP_INPUT_OVERRUN);
        EXPECT_EQ(fed.pixels, broken.pixels);
        EXPECT_EQ(Decode(headerWithoutHeight + part).status, IP_INPUT_OVERRUN);
        EXPECT_EQ(Decode(headerWithoutHeight + part + kEoi).status, IP_DONE);

        // The same cut data count as a finished page once an EOI follows, and what was already
        // delivered must not change.
        const PipeResult ended = Decode(header + part + kEoi, {.toRgb = true});
        EXPECT_EQ(ended.status, IP_DONE);
        EXPECT_EQ(Prefix(ended.pixels, broken.pixels.size()), broken.pixels);
    }
}

TEST(JPEGDecode, DropsTheRowOfMcusThatAnEarlyEoiCutsShort)
{
    const SyntheticJpeg image = SyntheticJpeg{48, 48, k420}.Randomize();
    SyntheticJpeg sevenMcus = image;
    // Three MCUs make a row of the image, so seven fill two rows and start a third. Two rows of
    // MCUs are 32 pixel rows of 48 x 3 bytes.
    sevenMcus.width = 7 * 16;
    sevenMcus.height = 16;
    ExpectOutcome(image.Header(48) + sevenMcus.Data() + kEoi, IP_DONE, Prefix(Model::Pixels(image), 48 * 32 * 3));
}

TEST(JPEGDecode, FailsAtACorruptBlock)
{
    using Symbols = std::vector<std::pair<int, int>>; // run and amplitude
    const SyntheticJpeg image{8, 8, kGrey};
    const auto decode = [&](std::pair<int, int> dc, const Symbols& ac) {
        CBitWriter writer;
        writer.PutSymbol(SyntheticJpeg::DcCode(0), dc.first, dc.second);
        for (const auto& [run, amplitude] : ac)
            writer.PutSymbol(SyntheticJpeg::AcCode(0), run, amplitude);
        return Decode(image.Header(8) + writer.Take() + kEoi).status;
    };

    // A block has 63 coefficients after the first. A run of 15 with amplitude 0 passes over 16 of
    // them, so three such runs and {14, 1} use 48 + 15 = 63 and just fit. {15, 1} would need 64,
    // as would a fourth run of 16. A zero amplitude after a run of 3, or any run on the first
    // coefficient, is no valid symbol.
    EXPECT_EQ(decode({0, 5}, {{15, 0}, {15, 0}, {15, 0}, {14, 1}}), IP_DONE);
    EXPECT_EQ(decode({0, 5}, {{14, 1}, {15, 0}, {15, 0}, {15, 0}}), IP_DONE);
    EXPECT_EQ(decode({0, 5}, {{15, 0}, {15, 0}, {15, 0}, {15, 1}}), IP_ERROR);
    EXPECT_EQ(decode({0, 5}, {{15, 0}, {15, 0}, {15, 0}, {15, 0}}), IP_ERROR);
    EXPECT_EQ(decode({0, 5}, {{3, 0}, {0, 0}}), IP_ERROR);
    EXPECT_EQ(decode({1, 5}, {{0, 0}}), IP_ERROR);
}

TEST(JPEGDecode, FailsWhenARestartMarkerIsMissingOrOutOfTurn)
{
    const SyntheticJpeg image = SyntheticJpeg{16, 24, kGrey, 2}.Randomize();
    const Bytes firstRows = Prefix(Model::Pixels(image), 16 * 8);

    SyntheticJpeg unmarked = image;
    unmarked.restartInterval = 0;
    ExpectOutcome(image.Header(24) + unmarked.Data() + kEoi, IP_ERROR, firstRows);

    Bytes data = image.Data();
    // In coded data a 0xFF byte is followed by a zero, so the first match is the restart marker
    // itself.
    std::ranges::search(data, Bytes{0xFF, 0xD0})[1] = 0xD1;
    ExpectOutcome(image.Header(24) + data + kEoi, IP_ERROR, firstRows);
}

TEST(JPEGDecode, PassesOverStrayMarkersAndBytesThatStartNoCode)
{
    const SyntheticJpeg image = SyntheticJpeg{16, 8, kGrey}.Randomize();
    // A restart marker, two stuffed 0xFF bytes that read as sixteen one bits, and a marker without
    // a segment, all ahead of the first code.
    const Bytes stray = {0xFF, 0xD3, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x01};
    ExpectOutcome(image.Header(8) + stray + image.Data() + kEoi, IP_DONE, Model::Pixels(image));
}
