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
    EXPECT_EQ(scanner.CountRequests("GET", "/Scan/ScanCaps.xml"), 1u);
}

TEST_P(Pictures, ComeBackFromBothSidesOfASheetInEachKind)
{
    const std::vector<Page> fronts = OneOfEachKind(144, 1);
    const std::vector<Page> backs = OneOfEachKind(144, 2);
    CFrontEnd frontEnd = OpenFrontEnd();
    for (size_t kind = 0; kind < fronts.size(); ++kind) {
        SCOPED_TRACE(kind);
        const std::vector<Page> sides = Scan(frontEnd, ScanSource::Duplex, {fronts[kind], backs[kind]});
        ASSERT_EQ(sides.size(), 2u);
        EXPECT_TRUE(SamePicture(sides[0], fronts[kind], ToleranceFor(fronts[kind])));
        EXPECT_TRUE(SamePicture(sides[1], Turned(LinesOf(backs[kind])), ToleranceFor(backs[kind])));
    }
}

} // namespace
