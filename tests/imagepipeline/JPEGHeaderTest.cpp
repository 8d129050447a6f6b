/*
 * Tests how a JPEG header is read: the traits it yields, the segments that are passed over, and
 * the streams that are refused. Small builders make single segments, which the tests insert into
 * or exchange within an otherwise decodable stream. TraitsAfterHeader calls the decoder's
 * ParseHeader directly, while the other tests decode whole streams, so that a misread table or a
 * wrong skip shows up in the status or the pixels. Refused headers must give an error and no
 * pixels at all.
 */
#include "tests/imagepipeline/ModelDecoder.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace TestSupport;
using namespace XVImagePipeline;

namespace {

// Built once and shared, so that streams assembled from its separate parts belong to the same
// random image. Its two by two MCUs of 16 x 8 leave padding on the right and at the bottom.
const SyntheticJpeg& Image()
{
    static const SyntheticJpeg image = SyntheticJpeg{21, 10, {{2, 1}, {1, 1}, {1, 1}}}.Randomize();
    return image;
}

// Copies five characters, which for a name of four takes in the terminating zero that belongs to
// the identifier. The resolution is 200 across and 150 down, so that swapped axes would be
// noticed.
Bytes Jfif(const char* identifier, BYTE units, const Bytes& thumbnail = {0, 0})
{
    return Segment(0xE0, Bytes(identifier, identifier + 5) + Bytes{1, 1, units} + Word(200) + Word(150) + thumbnail);
}

Bytes G3Fax(int year, int dpi)
{
    return Segment(0xE1, Bytes{'G', '3', 'F', 'A', 'X', 0} + Word(year) + Word(dpi));
}

// A segment that stands for a whole header. `h` and `v` hold four bits for each component, the
// first component in the highest: 0x2110 gives 2, 1 and 1, and the unused fourth place is 0. The
// body is 16 bytes long.
Bytes Compact(int columns, BYTE components, int h, int v)
{
    return Segment(0xE1, Word(8) + Word(columns) + Word(75) + Word(75) + Bytes{50, components} + Word(h) + Word(v) +
                             Bytes{0, 0});
}

// Transform 0 leaves the components as they are, 1 codes three as YCbCr.
Bytes Adobe(BYTE transform, const char* identifier = "Adobe")
{
    // Five characters fill the identifier here, with no zero after them.
    return Segment(0xEE, Bytes(identifier, identifier + 5) + Word(100) + Word(0) + Word(0) + Bytes{transform});
}

// `offset` counts from the marker's prefix.
Bytes Patched(Bytes segment, std::size_t offset, BYTE value)
{
    // Offset 1 is the marker's code, 2 and 3 are the length, and the body starts at 4. An offset
    // past the end throws instead of writing.
    segment.at(offset) = value;
    return segment;
}

// One code of each length up to `lookupBits`, then three of the next length where two are left: a table that fails
// only by being too full, whose codes are all longer than the table's lookup.
Bytes OverFull(unsigned lookupBits)
{
    Bytes counts(16, 0);
    std::fill_n(counts.begin(), lookupBits, BYTE{1});
    // Codes of 1, 2, 3 bits and so on, one of each, leave a single unused prefix as long as the
    // longest, and one more bit splits it in two. The third code of that length has no place.
    counts[lookupBits] = 3;
    Bytes values(lookupBits + 3);
    std::iota(values.begin(), values.end(), BYTE{0});
    return counts + values;
}

ImageTraits TraitsAfterHeader(const Bytes& header, LONG useDnlHeight)
{
    CJPEGDecodeTransform decoder;
    // The values mostly differ from each other, so that a field which the header leaves alone can
    // be recognised by its default, and one that it sets by the change.
    const ImageTraits defaults{640, 1, 1, 7, 8, 9, 10, 11, useDnlHeight};
    decoder.SetInputTraits(&defaults);

    // The bytes after the header must stay unused, which shows that parsing stops exactly at its
    // end.
    const Bytes stream = header + Bytes(10);
    DWORD used = 0;
    DWORD nextPos = 0;
    ImageTraits in;
    ImageTraits out;
    EXPECT_EQ(decoder.ParseHeader(static_cast<DWORD>(stream.size()), stream.data(), &used, &nextPos, &in, &out),
              IP_DONE | IP_NEED_INPUT);
    EXPECT_EQ(used, header.size());
    EXPECT_EQ(nextPos, header.size());
    EXPECT_EQ(in, out);
    return out;
}

} // namespace

TEST(JPEGHeader, DescribesTheImage)
{
    // Columns, bits, components and rows come from the frame, where the first 10 is the height.
    // The resolutions 7 and 8 and the values after the height are still the defaults, as no
    // segment replaced them.
    EXPECT_EQ(TraitsAfterHeader(Image().Header(10), 0), (ImageTraits{21, 24, 3, 7, 8, 10, 10, 11, 0}));
    EXPECT_EQ(TraitsAfterHeader(Image().Header(0), 0).lNumRows, kUnknownRows);
    // The frame states 10 rows, but when the DNL is to decide, its height cannot be known yet.
    EXPECT_EQ(TraitsAfterHeader(Image().Header(10), 1).lNumRows, kUnknownRows);
    EXPECT_EQ(TraitsAfterHeader(kSoi + Compact(33, 1, 0x1000, 0x1000), 0),
              (ImageTraits{33, 8, 1, 75 * kOneDpi, 75 * kOneDpi, 8, 10, 11, 0}));
}

TEST(JPEGHeader, ReadsResolutionsAndPassesOverWhatItHasNoUseFor)
{
    // An EOI inside a segment's body. A decoder that searched the body for markers instead of
    // skipping it by its length would end the header there and fail.
    const Bytes trap = kEoi + Bytes(20);
    // A case that names no resolution expects the 300 dpi that the decode starts with, so the
    // segment must neither change the resolution nor disturb the pixels. A length below two is
    // impossible because the length counts its own two bytes, and one of 20000 is not followed. In
    // both cases the decoder must go on to the next marker.
    const struct {
        const char* name;
        Bytes extra;
        LONG xDpi = 300;
        LONG yDpi = 300;
    } cases[] = {
        {"JFIF in inches", Jfif("JFIF", 1), 200, 150},
        {"JFIF in lower case", Jfif("jfif", 1), 200, 150},
        {"JFIF without units", Jfif("JFIF", 0)},
        {"JFIF in centimetres", Jfif("JFIF", 2)},
        {"JFIF with a thumbnail", Jfif("JFIF", 1, {1, 1, 0xFF, 0xD9, 0})},
        {"fax of another resolution", G3Fax(1994, 250)},
        {"fax of another version", G3Fax(1997, 200)},
        {"fax of the compact header's length", Segment(0xE1, Bytes{'G', '3', 'F'} + Bytes(11) + kEoi)},
        {"comment", Segment(0xFE, trap)},
        {"application data", Segment(0xE1, trap) + Segment(0xED, kEoi) + Segment(0xE2, Bytes(14000) + trap)},
        {"lengths below two", Bytes{0xFF, 0xE3, 0, 0, 0xFF, 0xFE, 0, 1}},
        {"a length too long to believe", Bytes{0xFF, 0xE5} + Word(20000) + Bytes(50, 1)},
        {"stray bytes and markers",
         Bytes{1, 2, 0xFF, 0, 0xFF, 0xFF, 0xD0, 0xFF, 0x01, 0xFF, 0xD8} + Segment(0xCC, {1, 1})},
        {"a table of two codes of one bit, which fill the code",
         Segment(0xC4, Bytes{0x13, 2} + Bytes(15) + Bytes{0, 1})},
        {"YCbCr by an Adobe segment", Adobe(1)},
        {"another segment of the same kind", Adobe(0, "Adoba") + Segment(0xEE, Bytes{'A', 'd', 'o'})},
        {"tables that are replaced",
         Segment(0xDB, Bytes{0} + Bytes(64, 99)) + Segment(0xC4, Bytes{0x10} + CTestCode(9).Definition())},
    };
    const Bytes pixels = Model::Pixels(Image());
    for (const auto& [name, extra, xDpi, yDpi] : cases) {
        SCOPED_TRACE(name);
        const PipeResult result = Decode(Image().Stream(extra));
        EXPECT_EQ(result.status, IP_DONE);
        EXPECT_EQ(result.traits.lXResolution, xDpi * kOneDpi);
        EXPECT_EQ(result.traits.lYResolution, yDpi * kOneDpi);
        EXPECT_EQ(result.pixels, pixels);
    }
    // A resolution of 400 is taken over, unlike the 250 above.
    EXPECT_EQ(Decode(Image().Stream(G3Fax(1994, 400))).traits.lYResolution, 400 * kOneDpi);
}

TEST(JPEGHeader, RefusesWhatItCannotDecode)
{
    const Bytes quant = Image().QuantTables();
    const Bytes huffman = Image().HuffmanTables();
    const Bytes tables = kSoi + quant + huffman;
    // Offsets patched below: 1 is the frame's type, 3 the low byte of its length, 4 the bits per
    // sample and 8 the low byte of the width, whose high byte is already 0. From 10 on, each
    // component has three bytes: identifier, factors and quantisation table. In the scan, offset 6
    // holds the first component's DC table in the high four bits and its AC table in the low four.
    const Bytes frame = Image().Frame(10);
    const Bytes scan = Image().Scan();
    const SyntheticJpeg five{8, 8, std::vector<Sampling>(5)};
    const SyntheticJpeg none{8, 8, {}};

    const std::pair<const char*, Bytes> cases[] = {
        {"no SOI", quant + huffman + frame + scan},
        {"EOI in the header", tables + frame + kEoi + scan},
        {"no frame", tables + none.Scan()},
        {"progressive", tables + Patched(frame, 1, 0xC2) + scan},
        {"lossless", tables + Patched(frame, 1, 0xC3) + scan},
        {"arithmetic", tables + Patched(frame, 1, 0xC9) + scan},
        {"12 bits", tables + Patched(frame, 4, 12) + scan},
        {"wrong frame length", tables + Patched(frame, 3, 18) + scan},
        {"no columns", tables + Patched(frame, 8, 0) + scan},
        {"no components", tables + none.Frame(8) + none.Scan()},
        {"five components", tables + five.Frame(8) + five.Scan()},
        {"factor 0", tables + Patched(frame, 14, 0x10) + scan},
        {"factor 5", tables + Patched(frame, 11, 0x51) + scan},
        {"undefined quantisation table", tables + Patched(frame, 12, 3) + scan},
        {"quantisation table out of range", tables + Patched(frame, 12, 200) + scan},
        {"undefined DC table", tables + frame + Patched(scan, 6, 0x30)},
        {"AC table out of range", tables + frame + Patched(scan, 6, 0x0F)},
        {"a scan of one component", tables + frame + SyntheticJpeg{8, 8, {{}}}.Scan()},
        {"16-bit steps", tables + Segment(0xDB, Bytes{0x10} + Bytes(128, 1)) + frame + scan},
        {"quantisation slot 4", tables + Patched(quant, 4, 4) + frame + scan},
        {"Huffman slot 4", tables + Patched(huffman, 4, 4) + frame + scan},
        {"three codes of one bit", tables + Segment(0xC4, Bytes{0, 3} + Bytes(15) + Bytes{0, 1, 2}) + frame + scan},
        {"over-full DC table in a spare slot", tables + Segment(0xC4, Bytes{0x03} + OverFull(9)) + frame + scan},
        {"over-full AC table in a spare slot", tables + Segment(0xC4, Bytes{0x13} + OverFull(12)) + frame + scan},
        {"a header too long", tables + Segment(0xE2, Bytes(9000)) + Segment(0xE2, Bytes(9000)) + frame + scan},
        {"compact, no components", kSoi + Compact(8, 0, 0x1000, 0x1000)},
        {"compact, five components", kSoi + Compact(8, 5, 0x1111, 0x1111)},
        {"compact, factor 0", kSoi + Compact(8, 3, 0x2100, 0x2110)},
        {"compact, factor 9", kSoi + Compact(8, 1, 0x1009, 0x1000)},
        {"RGB", kSoi + Adobe(0) + quant + huffman + frame + scan},
        {"RGB, told after the frame", tables + frame + Adobe(0) + scan},
    };
    // Sound data follow each header, so a failure can only come from the header.
    const Bytes rest = Image().Data() + kEoi;
    // Proves that these parts, joined in this order, do decode, and that the extended sequential
    // type 0xC1 is accepted. Otherwise the cases below could fail for a reason other than the one
    // they name.
    ASSERT_EQ(Decode(tables + Patched(frame, 1, 0xC1) + scan + rest).status, IP_DONE);
    // A lone component is grey, however it is coded.
    const SyntheticJpeg grey = SyntheticJpeg{8, 8, {{1, 1}}}.Randomize();
    ASSERT_EQ(Decode(grey.Stream(Adobe(0))).status, IP_DONE);
    for (const auto& [name, header] : cases) {
        SCOPED_TRACE(name);
        const PipeResult result = Decode(header + rest);
        EXPECT_EQ(result.status, IP_ERROR);
        EXPECT_TRUE(result.pixels.empty());
    }
}

// Three components are YCbCr unless an Adobe segment says that they are not, or, where there is none, their
// identifiers are those of red, green and blue. A JFIF segment says YCbCr, whatever the identifiers.
TEST(JPEGHeader, RefusesThreeComponentsCodedAsRgb)
{
    // Changes the identifiers in the frame, at offsets 10, 13 and 16. The scan stays the same for
    // every set of names, so the streams that decode also show that its identifiers need not match
    // the frame's.
    const auto named = [](const char* ids) {
        Bytes frame = Image().Frame(10);
        for (std::size_t c = 0; c < 3; ++c)
            frame = Patched(frame, 10 + 3 * c, static_cast<BYTE>(ids[c]));
        return frame;
    };
    // Puts the extra segments before the frame, so what they say about colour is known before the
    // component names are.
    const auto stream = [&](const Bytes& extra, const Bytes& frame) {
        return kSoi + extra + Image().QuantTables() + frame + Image().HuffmanTables() + Image().Scan() +
               Image().Data() + kEoi;
    };
    // The names count as RGB only as capitals, in this order and all three together, which the
    // last three cases check one by one.
    const struct {
        const char* name;
        Bytes stream;
        bool rgb;
    } cases[] = {
        {"R, G, B", stream({}, named("RGB")), true},
        {"R, G, B with JFIF", stream(Jfif("JFIF", 1), named("RGB")), false},
        {"R, G, B with JFIF, and an Adobe segment of RGB", stream(Jfif("JFIF", 1) + Adobe(0), named("RGB")), true},
        {"R, G, B, and an Adobe segment of RGB", stream(Adobe(0), named("RGB")), true},
        {"R, G, B, and an Adobe segment of YCbCr", stream(Adobe(1), named("RGB")), false},
        {"1, 2, 3, and an Adobe segment of RGB", stream(Adobe(0), named("\1\2\3")), true},
        {"1, 2, 3", stream({}, named("\1\2\3")), false},
        {"r, g, b", stream({}, named("rgb")), false},
        {"B, G, R", stream({}, named("BGR")), false},
        {"R, G, C", stream({}, named("RGC")), false},
    };
    const Bytes pixels = Model::Pixels(Image());
    for (const auto& [name, bytes, rgb] : cases) {
        SCOPED_TRACE(name);
        const PipeResult result = Decode(bytes);
        EXPECT_EQ(result.status, rgb ? IP_ERROR : IP_DONE);
        EXPECT_EQ(result.pixels, rgb ? Bytes() : pixels);
    }
    // A lone component is grey, whatever its name.
    const SyntheticJpeg grey = SyntheticJpeg{8, 8, {{1, 1}}}.Randomize();
    const Bytes frame = Patched(grey.Frame(8), 10, 'R');
    EXPECT_EQ(
        Decode(kSoi + grey.QuantTables() + frame + grey.HuffmanTables() + grey.Scan() + grey.Data() + kEoi).status,
        IP_DONE);
}

// A segment is passed over by its length when it leaves at most 15000 bytes to skip, and nothing in it is then taken
// for a marker. A longer one is searched for the next marker, and the EOI in it ends the header. What is left to skip
// depends on how much of the segment was read to know its kind.
TEST(JPEGHeader, PassesOverASegmentOfTheLongestBelievedLengthOnly)
{
    const Bytes trap = kEoi + Bytes(20);
    // The third value is the largest length still skipped. A length includes its own two bytes, so
    // 15002 for 0xFE means a body of exactly 15000.
    const std::tuple<BYTE, Bytes, std::size_t> kinds[] = {
        {0xE2, {}, 15000},
        {0xFE, {}, 15002},
        {0xE0, {'J', 'F', 'I', 'F', 0}, 15003},
        {0xE1, {'G', '3', 'F', 'A', 'X', 0}, 15002},
    };
    const Bytes pixels = Model::Pixels(Image());
    for (const auto& [marker, identifier, longest] : kinds) {
        for (const std::size_t length : {longest, longest + 1}) {
            SCOPED_TRACE(testing::Message() << std::hex << int{marker} << std::dec << ' ' << length);
            // The EOI comes right after the identifier and zeros fill the rest. One byte more in
            // the length and the search finds that EOI, so the header ends without a frame.
            const Bytes body = identifier + trap + Bytes(length - 2 - identifier.size() - trap.size());
            const PipeResult result = Decode(Image().Stream(Segment(marker, body)));
            EXPECT_EQ(result.status, length == longest ? IP_DONE : IP_ERROR);
            EXPECT_EQ(result.pixels, length == longest ? pixels : Bytes());
        }
    }
}

// The header, up to the end of the scan's, is read from the first 17000 bytes.
TEST(JPEGHeader, MayTakeUpTo17000Bytes)
{
    const std::size_t bare = Image().Header(10).size();
    const Bytes pixels = Model::Pixels(Image());
    for (const std::size_t size : {17000, 17001}) {
        SCOPED_TRACE(size);
        // Two segments, because a single one of this size would be too long to be skipped by its
        // length. Each has four bytes of marker and length besides its body, so together they add
        // exactly size - bare bytes.
        const Bytes padding = Segment(0xE2, Bytes(10000)) + Segment(0xE3, Bytes(size - bare - 10004 - 4));
        ASSERT_EQ(Image().Header(10, padding).size(), size);
        const PipeResult result = Decode(Image().Stream(padding));
        EXPECT_EQ(result.status, size <= 17000 ? IP_DONE : IP_ERROR);
        EXPECT_EQ(result.pixels, size <= 17000 ? pixels : Bytes());
    }
}

TEST(JPEGHeader, FailsWhereverItBreaksOff)
{
    // Every shorter beginning is tried, from no bytes at all to all but the last, for an ordinary
    // and a compact header. A break in the header is an error, whereas one in the coded data is
    // reported as an input overrun.
    for (const Bytes& header : {Image().Header(10, Jfif("JFIF", 1)), kSoi + Compact(8, 1, 0x1000, 0x1000)}) {
        for (std::size_t length = 0; length < header.size(); ++length)
            EXPECT_EQ(Decode(std::span(header).first(length)).status, IP_ERROR) << length;
    }
}
