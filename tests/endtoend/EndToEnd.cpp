/*
 * Puts pages into the simulated scanner, scans them through a front end and compares the result
 * with what was loaded. Raw pages and JPEGs meet in LinesOf, which turns either into raw lines, so
 * that SamePicture can compare them sample by sample. Each test ends in the destructor's check
 * that the scanner refused nothing.
 */
#include "tests/endtoend/EndToEnd.h"

#include "rig/frontend/Imaging.h"

#include <algorithm>
#include <cmath>

namespace TestSupport {

using namespace Rig;

namespace {

Bytes SamplesOf(const Page& page)
{
    // The samples are copied because the page that LinesOf returns is gone after this statement,
    // and because whitening must not change the caller's page.
    Bytes samples = *LinesOf(page).data;
    if (page.mode == ColorMode::BlackAndWhite)
        WhitenPadding(samples, page.width);
    return samples;
}

} // namespace

CEndToEndTest::CEndToEndTest(const WorkstationOptions& options) : CWorkstation(options) {}

CEndToEndTest::~CEndToEndTest()
{
    // The scanner belongs to a base class, so it is still alive while this body runs.
    EXPECT_EQ(scanner.Refusals(), std::vector<std::string>());
}

std::vector<Page> CEndToEndTest::Scan(CFrontEnd& frontEnd, ScanSource source, const std::vector<Page>& pages)
{
    Load(source, pages);
    // The first page alone shapes the request, and at() throws if the list is empty.
    return frontEnd.Scan(RequestFor(pages.at(0), source));
}

void CEndToEndTest::ExpectAGoodScan(CFrontEnd& frontEnd, ScanSource source)
{
    // The seed goes 1001, 1002 and so on, so a page left over from an earlier call does not match.
    const Page page = NoisePage(ColorMode::Color, 64, 64, 1000 + ++m_goodScans);
    const std::vector<Page> scanned = Scan(frontEnd, source, {page});
    // Leaves the function on a wrong count, before scanned[0] could be read from an empty list.
    ASSERT_EQ(scanned.size(), 1u);
    EXPECT_TRUE(SamePicture(scanned[0], page));
}

// Brightness changes quickly, so that a shift of one pixel shows. Hue changes slowly, for JPEG keeps half of it.
Page PatternJpeg(ColorMode mode, unsigned width, unsigned height, unsigned seed)
{
    const Page noise = NoisePage(ColorMode::Gray, width, height, seed);
    Bytes lines;
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            // Halved noise gives 64 to 191, and a hue of at most 40 either way keeps every sample
            // within 24 to 231, so the casts to a byte never wrap.
            const double brightness = 64 + (*noise.data)[y * width + x] / 2;
            const double hue = 40 * std::sin(seed + x / 30.0 + y / 45.0);
            if (mode == ColorMode::Color)
                lines.push_back(static_cast<std::uint8_t>(brightness + hue));
            lines.push_back(static_cast<std::uint8_t>(brightness));
            if (mode == ColorMode::Color)
                lines.push_back(static_cast<std::uint8_t>(brightness - hue));
        }
    }
    return EncodeJpeg(RawPage(mode, width, std::move(lines)));
}

Page LinesOf(const Page& page, unsigned first, unsigned count)
{
    const Page raw = page.format == PageFormat::Jpeg ? DecodeImage(*page.data, page.mode) : page;
    const size_t lineSize = BytesPerLine(raw.mode, raw.width);
    const std::uint8_t* const start = raw.data->data() + first * lineSize;
    // With 160 lines, a `first` of 150 and the default count, 10 lines are copied. `first` must
    // not exceed the height, or the unsigned difference wraps.
    return RawPage(raw.mode, raw.width, Bytes(start, start + std::min(count, raw.height - first) * lineSize));
}

testing::AssertionResult SamePicture(const Page& scanned, const Page& expected, int tolerance)
{
    // Comes before the samples are compared, as the loop below indexes both pages by the size of
    // the expected one.
    if (scanned.mode != expected.mode || scanned.width != expected.width || scanned.height != expected.height) {
        return testing::AssertionFailure()
               << "the page has " << scanned.width << " x " << scanned.height << " in mode " << int(scanned.mode)
               << ", not " << expected.width << " x " << expected.height << " in mode " << int(expected.mode);
    }
    const Bytes got = SamplesOf(scanned);
    const Bytes wanted = SamplesOf(expected);
    const size_t lineSize = BytesPerLine(expected.mode, expected.width);
    for (size_t at = 0; at < wanted.size(); ++at) {
        // Both bytes are widened to int, so the difference may be negative. At a tolerance of 12,
        // 100 against 112 passes and 100 against 113 fails.
        if (std::abs(got[at] - wanted[at]) > tolerance) {
            return testing::AssertionFailure() << "byte " << at % lineSize << " of line " << at / lineSize << " is "
                                               << int(got[at]) << ", not " << int(wanted[at]);
        }
    }
    return testing::AssertionSuccess();
}

} // namespace TestSupport
