#include "tests/endtoend/EndToEnd.h"

namespace {

using namespace Rig;
using namespace TestSupport;

// The height of the scan area in these tests, and a sheet that falls short of it and one that exceeds it.
constexpr unsigned kAskedFor = 112;
constexpr unsigned kShort = 80;
constexpr unsigned kLong = 176;

// These run against the slower device: chunked bodies, and pages that take a while to prepare.
class Feeder : public CEachLinkTest {
protected:
    Feeder() : CEachLinkTest({.framing = Framing::Chunked}) {}

    std::vector<Page> ScanArea(ScanSource source, const std::vector<Page>& pages)
    {
        scanner.ClearLog();
        ScanRequest request = RequestFor(pages.at(0), source);
        request.height = kAskedFor;
        Load(source, pages);
        std::vector<Page> scanned = OpenFrontEnd().Scan(request);
        EXPECT_EQ(scanned.size(), pages.size());
        EXPECT_EQ(scanner.CountRequests("POST", "/Scan/Jobs"), 1u);
        EXPECT_EQ(scanner.JobState(), "Completed");
        return scanned;
    }

    // Each sheet gives its own lines, up to those asked for, in simplex and in duplex.
    void ExpectEachSheetFromBothFeeds(const std::vector<Page>& sheets, int tolerance = 0);
};

INSTANTIATE_TEST_SUITE_P(, Feeder, EachLink(), testing::PrintToStringParamName());

// The lines that the front end is to get of one side: the back of a sheet passes the sensor turned.
Page Delivered(const std::vector<Page>& sides, size_t index, ScanSource source)
{
    const Page lines = LinesOf(sides.at(index));
    return LinesOf(source == ScanSource::Duplex && index % 2 == 1 ? Turned(lines) : lines, 0, kAskedFor);
}

// A short, a long and an exact sheet twice over, so that in duplex each length comes once as a front and once as a
// back.
std::vector<Page> SheetsOfEachLength(Page (*make)(ColorMode, unsigned, unsigned, unsigned))
{
    std::vector<Page> sheets;
    for (const unsigned height : {kShort, kLong, kAskedFor, kShort, kLong, kAskedFor})
        sheets.push_back(make(ColorMode::Color, 70, height, static_cast<unsigned>(sheets.size() + 1)));
    return sheets;
}

void Feeder::ExpectEachSheetFromBothFeeds(const std::vector<Page>& sheets, int tolerance)
{
    for (const ScanSource source : {ScanSource::Feeder, ScanSource::Duplex}) {
        SCOPED_TRACE(source == ScanSource::Duplex ? "duplex" : "simplex");
        const std::vector<Page> scanned = ScanArea(source, sheets);
        for (size_t i = 0; i < sheets.size(); ++i)
            EXPECT_TRUE(SamePicture(scanned.at(i), Delivered(sheets, i, source), tolerance)) << i;
    }
}

TEST_P(Feeder, GivesEachRawSheetItsOwnLinesUpToThoseAskedFor)
{
    ExpectEachSheetFromBothFeeds(SheetsOfEachLength(NoisePage));
}

TEST_P(Feeder, GivesEachJpegSheetItsOwnLinesUpToThoseAskedFor)
{
    ExpectEachSheetFromBothFeeds(SheetsOfEachLength(PatternJpeg), kJpegTolerance);
}

// The longest front is more than the driver reads ahead, so the rest of it has to be drained before its back can come.
TEST_P(Feeder, KeepsTheTopOfBothSidesOfSheetsOfAnyLength)
{
    std::vector<Page> sides;
    for (const unsigned height : {kShort, kShort, 4200u, kLong})
        sides.push_back(NoisePage(ColorMode::Color, 400, height, static_cast<unsigned>(sides.size())));
    const std::vector<Page> scanned = ScanArea(ScanSource::Duplex, sides);
    for (size_t i = 0; i < sides.size(); ++i)
        EXPECT_TRUE(SamePicture(scanned.at(i), LinesOf(i % 2 == 0 ? sides[i] : Turned(sides[i]), 0, kAskedFor))) << i;
}

// The driver reads a back side 128 lines at a time, and a finished JPEG goes on in white.
TEST_P(Feeder, EndsAJpegBackSideWhereItsImageEnds)
{
    const std::vector<Page> sides = {PatternJpeg(ColorMode::Gray, 64, 128, 1),
                                     PatternJpeg(ColorMode::Gray, 64, 128, 2)};
    EXPECT_TRUE(SamePicture(ScanArea(ScanSource::Duplex, sides).at(1), LinesOf(Turned(LinesOf(sides[1])), 0, kAskedFor),
                            kJpegTolerance));
}

} // namespace
