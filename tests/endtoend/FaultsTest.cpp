#include "tests/endtoend/EndToEnd.h"

#include <span>

namespace {

using namespace Rig;
using namespace TestSupport;
using namespace std::chrono_literals;
using enum ScanSource;
using enum PageFormat;
using enum Framing;

struct FaultCase {
    std::string name;
    Fault fault;
    ScanSource source;
    PageFormat format;
    Framing framing;
    unsigned page; // that it strikes
    const char* call;
    DWORD error;
};

const FaultCase kCases[] = {
    // The transfer breaks.
    {"Cut", Fault::Cut, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN},
    {"CutChunks", Fault::Cut, Feeder, Raw, Chunked, 1, "ReadScanEx", TERR_UNKNOWN},
    {"CutJpeg", Fault::Cut, Platen, Jpeg, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN},
    {"CutBackSide", Fault::Cut, Duplex, Jpeg, Chunked, 2, "StartScan", TERR_UNKNOWN},
    {"ErrorStatus", Fault::ErrorStatus, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN},
    {"ErrorStatusJpeg", Fault::ErrorStatus, Feeder, Jpeg, FixedLength, 2, "ReadScanEx", TERR_UNKNOWN},
    {"Garbled", Fault::Garbled, Platen, Raw, FixedLength, 1, "GetScannerCapabilities", TERR_NONE},
    {"Unplug", Fault::Unplug, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN},
    {"UnplugJpeg", Fault::Unplug, Feeder, Jpeg, Chunked, 1, "ReadScanEx", TERR_UNKNOWN},
    // The device stops the page, and says why.
    {"Jam", Fault::Jam, Feeder, Raw, FixedLength, 2, "ReadScanEx", TERR_ADF_JAMMED},
    {"JamBackSide", Fault::Jam, Duplex, Jpeg, Chunked, 2, "StartScan", TERR_ADF_JAMMED},
    {"JamPlaten", Fault::Jam, Platen, Raw, Chunked, 1, "ReadScanEx", TERR_CALIBRATION_FAILED},
    {"Mispick", Fault::Mispick, Feeder, Raw, FixedLength, 2, "ReadScanEx", TERR_ADF_PICK_FAILED},
    {"PanelCancel", Fault::PanelCancel, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_CANCEL_PRESSED},
    {"PanelCancelJpeg", Fault::PanelCancel, Feeder, Jpeg, Chunked, 1, "ReadScanEx", TERR_CANCEL_PRESSED},
    // The device never stops sending. The page's lines all come, and the stop behind them finds that the driver had to
    // give the exchange up: no cancel at the front panel.
    {"Babble", Fault::Babble, Platen, Raw, FixedLength, 1, "StopScan", TERR_UNKNOWN},
    {"BabbleChunks", Fault::Babble, Feeder, Jpeg, Chunked, 1, "StopScan", TERR_UNKNOWN},
};

void PrintTo(const FaultCase& test, std::ostream* out)
{
    *out << test.name;
}

// Each fault that strikes a sheet in the feeder strikes the front or the back of a duplex sheet too. A back side is
// read whole when its page starts.
std::vector<FaultCase> OverSides(std::span<const FaultCase> cases)
{
    std::vector<FaultCase> all;
    for (const FaultCase& simplex : cases) {
        all.push_back(simplex);
        if (simplex.source != Feeder)
            continue;
        FaultCase front = simplex;
        front.name += "OnFront";
        front.source = Duplex;
        front.page = 2 * simplex.page - 1;
        all.push_back(front);

        FaultCase back = front;
        back.name = simplex.name + "OnBack";
        back.page = 2 * simplex.page;
        back.call = "StartScan";
        all.push_back(back);
    }
    return all;
}

// Far beyond any time-out of the driver's, and beyond the gigabyte that a page without end takes to refuse in an
// emulated PC, which is ten to thirty times slower.
constexpr auto kLongestFailure = 600s;

class Faults : public testing::WithParamInterface<std::tuple<Link, FaultCase>>, public CEndToEndTest {
protected:
    Faults()
        : CEndToEndTest(
              {std::get<Link>(GetParam()),
               {.framing = std::get<FaultCase>(GetParam()).framing, .preparingReads = 0, .abandonedJobTimeout = 2s}})
    {}
};

std::string NameOf(const testing::TestParamInfo<Faults::ParamType>& test)
{
    return std::get<FaultCase>(test.param).name + testing::PrintToString(std::get<Link>(test.param));
}

INSTANTIATE_TEST_SUITE_P(, Faults, testing::Combine(EachLink(), testing::ValuesIn(OverSides(kCases))), NameOf);

TEST_P(Faults, FailTheScanAndSpareTheNext)
{
    const FaultCase& expected = std::get<FaultCase>(GetParam());
    const Page page = expected.format == PageFormat::Raw ? NoisePage(ColorMode::Color, 96, 160)
                                                         : PatternJpeg(ColorMode::Color, 96, 160);
    Load(expected.source, {page, page, page, page});
    scanner.Inject(expected.fault, {.page = expected.page});

    CFrontEnd frontEnd = OpenFrontEnd();
    unsigned goodPages = 0;
    const auto started = std::chrono::steady_clock::now();
    try {
        frontEnd.Scan(RequestFor(page, expected.source), {nullptr, [&](const Page&) { ++goodPages; }});
        ADD_FAILURE() << "the scan was reported as good";
    } catch (const CDriverFailure& failure) {
        EXPECT_EQ(failure.call, expected.call);
        EXPECT_EQ(failure.error, expected.error);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, kLongestFailure);
    EXPECT_EQ(goodPages, expected.page - 1);
    // The driver may learn only from its next request that the connection has broken, and then forgets the job.
    if (expected.fault != Fault::Cut) {
        EXPECT_NE(scanner.JobState(), "Processing");
    }

    scanner.LiftFault();
    ExpectAGoodScan(frontEnd, expected.source);
}

} // namespace

namespace {

class PagePreparation : public CEachLinkTest {
protected:
    PagePreparation() : CEachLinkTest({.preparingReads = 1}) {}
};

INSTANTIATE_TEST_SUITE_P(, PagePreparation, EachLink(), testing::PrintToStringParamName());

// The device has not cancelled a job that could not be read: the driver cancels it, and has no reason to wait until
// the scanner is no longer busy with it.
TEST_P(PagePreparation, AJobThatCannotBeReadFailsTheScanAndIsCancelled)
{
    const Page page = NoisePage(ColorMode::Color, 96, 160);
    Load(Platen, {page});
    // StartScan reads the job first; the second read is the first look at the page that is being prepared.
    constexpr unsigned kFailedRead = 2;
    const auto jobReads = std::make_shared<std::atomic<unsigned>>(0);
    scanner.SetInterceptor([jobReads](const ScannerRequest& request, ScannerResponse& response) {
        if (request.method == "GET" && request.target.starts_with("/Jobs/JobList/") && ++*jobReads == kFailedRead)
            response = {500};
    });

    CFrontEnd frontEnd = OpenFrontEnd();
    try {
        frontEnd.Scan(RequestFor(page));
        ADD_FAILURE() << "the scan was reported as good";
    } catch (const CDriverFailure& failure) {
        EXPECT_EQ(failure.call, "ReadScanEx");
        EXPECT_EQ(failure.result, E_FAIL);
        EXPECT_EQ(failure.error, TERR_UNKNOWN);
    }

    std::vector<std::string> afterIt;
    unsigned reads = 0;
    for (const ScannerExchange& exchange : scanner.Log()) {
        const ScannerRequest& request = exchange.request;
        if (reads >= kFailedRead)
            afterIt.push_back(request.method + ' ' + request.target);
        reads += request.method == "GET" && request.target.starts_with("/Jobs/JobList/");
    }
    EXPECT_EQ(afterIt, std::vector<std::string>{"PUT /Jobs/JobList/1"});
    EXPECT_EQ(scanner.JobState(), "Canceled");

    scanner.SetInterceptor(nullptr);
    ExpectAGoodScan(frontEnd);
}

} // namespace
