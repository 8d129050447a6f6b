/*
 * Repeats scans within one loaded DLL, and whole reloads of it, and expects neither growth after
 * the first round nor live objects at the final unload.
 */
#include "tests/endtoend/Endurance.h"

using namespace Rig;
using namespace TestSupport;

namespace {

// What either link leaks in an exchange shows in the test that uses it.
using ManyPages = CEnduranceTest;
INSTANTIATE_TEST_SUITE_P(, ManyPages, testing::Values(Link::Usb), testing::PrintToStringParamName());

using ManyLoads = CEnduranceTest;
INSTANTIATE_TEST_SUITE_P(, ManyLoads, testing::Values(Link::Network), testing::PrintToStringParamName());

} // namespace

TEST_P(ManyPages, TwoHundredLeaveNothingBehind)
{
    {
        // The inner block closes the front end before the DLL is unloaded.
        CFrontEnd frontEnd = OpenFrontEnd();
        // One platen page and two duplex sheets; 40 rounds make 200.
        const auto fivePages = [&] {
            ScanRawPage(frontEnd);
            ScanJpegSheets(frontEnd, 2);
        };
        EXPECT_EQ(GrowthOver(40, fivePages), "");
    }
    EXPECT_FALSE(UnloadingReportsLiveObjects());
}

TEST_P(ManyLoads, FiftyLeaveNothingBehind)
{
    EXPECT_EQ(GrowthOver(50, [&] { ReloadAndScan(); }), "");
    EXPECT_FALSE(UnloadingReportsLiveObjects());
}
