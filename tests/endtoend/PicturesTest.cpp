/*
 * Scans pages of known pixels through the driver over each link and compares the pictures that
 * come back with the pages that were laid in. Each test makes one front end and runs its scans
 * through it one after another. The platen and duplex tests take a page of each kind, and JPEG
 * pages may differ by a tolerance; the last test scans parts of one larger sheet and expects the
 * pixels cut out of that sheet.
 */
#include "tests/endtoend/EndToEnd.h"

namespace {

using namespace Rig;
using namespace TestSupport;

// 101 is no multiple of 8, or of a JPEG block.
std::vector<Page> OneOfEachKind(unsigned height, unsigned seed)
{
    return {NoisePage(ColorMode::Color, 101, height, seed), NoisePage(ColorMode::Gray, 101, height, seed),
            NoisePage(ColorMode::BlackAndWhite, 101, height, seed), PatternJpeg(ColorMode::Color, 101, height, seed),
            PatternJpeg(ColorMode::Gray, 101, height, seed)};
}

// Raw pixels must come back unchanged, while JPEG is lossy, so a decoded page can only be near its
// source.
int ToleranceFor(const Page& page)
{
    return page.format == PageFormat::Jpeg ? kJpegTolerance : 0;
}

using Pictures = CEachLinkTest;
INSTANTIATE_TEST_SUITE_P(, Pictures, EachLink(), testing::PrintToStringParamName());

TEST_P(Pictures, ComeBackFromThePlatenInEachKind)
{
    CFrontEnd frontEnd = OpenFrontEnd();
    for (const Page& page : OneOfEachKind(131, 1)) {
        SCOPED_TRACE(testing::Message() << "format " << int(page.format) << ", mode " << int(page.mode));
        EXPECT_TRUE(SamePicture(Scan(frontEnd, ScanSource::Platen, {page}).at(0), page, ToleranceFor(page)));
        EXPECT_EQ(scanner.JobState(), "Completed");
    }
    // Five scans by one front end make one request for the capabilities, so this fails if the
    // driver asks again for each page.
    EXPECT_EQ(scanner.CountRequests("GET", "/Scan/ScanCaps.xml"), 1u);
}

TEST_P(Pictures, ComeBackFromBothSidesOfASheetInEachKind)
{
    const std::vector<Page> fronts = OneOfEachKind(144, 1);
    // The seed differs from the fronts', so a front handed back in place of a back does not match.
    const std::vector<Page> backs = OneOfEachKind(144, 2);
    CFrontEnd frontEnd = OpenFrontEnd();
    for (size_t kind = 0; kind < fronts.size(); ++kind) {
        SCOPED_TRACE(kind);
        const std::vector<Page> sides = Scan(frontEnd, ScanSource::Duplex, {fronts[kind], backs[kind]});
        ASSERT_EQ(sides.size(), 2u);
        EXPECT_TRUE(SamePicture(sides[0], fronts[kind], ToleranceFor(fronts[kind])));
        // A back side is expected turned against the page that was loaded; the front is compared
        // as it is.
        EXPECT_TRUE(SamePicture(sides[1], Turned(LinesOf(backs[kind])), ToleranceFor(backs[kind])));
    }
}

// The pixels of a rectangle, taken straight from a colour sheet.
Page Rectangle(const Page& sheet, unsigned left, unsigned top, unsigned width, unsigned height)
{
    constexpr unsigned kPixelSize = 3;
    Bytes lines;
    for (unsigned y = top; y < top + height; ++y) {
        // For the 200 dpi case, the first row begins at pixel 5 * 320 + 7 = 1607, which is byte
        // 4821, and 61 * 3 = 183 bytes are taken.
        const auto line = sheet.data->begin() + (size_t{y} * sheet.width + left) * kPixelSize;
        lines.insert(lines.end(), line, line + size_t{width} * kPixelSize);
    }
    return RawPage(ColorMode::Color, width, std::move(lines));
}

// A pixel is half a unit of the device at 600 dpi, and a unit and a half at 200, so only some of the ways to round
// give the device an area of exactly these pixels.
TEST_P(Pictures, ComeFromTheRectangleGivenInPixels)
{
    const Page sheet = NoisePage(ColorMode::Color, 320, 280, 7);
    scanner.LaySheet(sheet);
    // At 200 dpi, left 7 lies at 10.5 units and width 61 spans 91.5, so both need rounding. At 300
    // dpi a pixel is one unit.
    const struct {
        WORD resolution;
        unsigned left, top, width, height;
    } cases[] = {{600, 34, 52, 120, 90}, {200, 7, 5, 61, 43}, {300, 1, 0, 3, 1}};

    CFrontEnd frontEnd = OpenFrontEnd();
    for (const auto& [resolution, left, top, width, height] : cases) {
        SCOPED_TRACE(testing::Message() << resolution << " dpi");
        const ScanRequest request{
            .width = width, .height = height, .resolution = resolution, .left = left, .top = top, .inPixels = true};
        const std::vector<Page> scanned = frontEnd.Scan(request);
        ASSERT_EQ(scanned.size(), 1u);
        EXPECT_TRUE(SamePicture(scanned[0], Rectangle(sheet, left, top, width, height)));
    }
}

} // namespace
