/*
 * Runs one fault case over one link: the constructor configures the simulated scanner from the
 * case, and the test body injects the fault, checks how the scan fails, then expects the same
 * front end to scan well again.
 */
#include "tests/endtoend/FaultCase.h"

namespace TestSupport {

using namespace Rig;
using namespace std::chrono_literals;

std::string CFaultTest::NameOf(const testing::TestParamInfo<ParamType>& test)
{
    return std::get<FaultCase>(test.param).name + testing::PrintToString(std::get<Link>(test.param));
}

CFaultTest::CFaultTest()
    : CEndToEndTest(
          {std::get<Link>(GetParam()),
           {.framing = std::get<FaultCase>(GetParam()).framing, .preparingReads = 0, .abandonedJobTimeout = 2s}})
{}

void CFaultTest::ExpectTheFailureAndThenAGoodScan()
{
    const FaultCase& expected = std::get<FaultCase>(GetParam());
    const Page page = expected.format == PageFormat::Raw ? NoisePage(ColorMode::Color, 96, 160)
                                                         : PatternJpeg(ColorMode::Color, 96, 160);
    // Four copies let good pages come before the struck one.
    Load(expected.source, {page, page, page, page});
    scanner.Inject(expected.fault, {.page = expected.page});

    CFrontEnd frontEnd = OpenFrontEnd();
    unsigned goodPages = 0;
    try {
        frontEnd.Scan(RequestFor(page, expected.source), {nullptr, [&](const Page&) { ++goodPages; }});
        // Reached only if Scan did not throw; the checks below still run.
        ADD_FAILURE() << "the scan was reported as good";
    } catch (const CDriverFailure& failure) {
        EXPECT_EQ(failure.call, expected.call);
        EXPECT_EQ(failure.error, expected.error);
    }
    // A fault on page 2 must leave exactly one page delivered, and a fault on page 1 none.
    EXPECT_EQ(goodPages, expected.page - 1);
    // The driver may learn only from its next request that the connection has broken, and then forgets the job.
    if (expected.fault != Fault::Cut) {
        EXPECT_NE(scanner.JobState(), "Processing");
    }

    scanner.LiftFault();
    ExpectAGoodScan(frontEnd, expected.source);
}

} // namespace TestSupport
