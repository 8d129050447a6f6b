#include "iostack/HTTPStatus.h"
#include "tests/devicemodel/ScannerBench.h"

#include <regex>

using namespace TestSupport;
using namespace XVDeviceModel;

namespace {

// Whichever failure the transport has for a body that breaks off.
constexpr HRESULT kTransportFailure = E_PENDING;
// What the job reads ahead of its caller.
constexpr DWORD kTransferRing = 25 * 0x1FFF8;

struct PageFault {
    const char* name;
    Rig::Fault fault;
    bool feeder;
    HRESULT read;
    HRESULT stop;
};

constexpr PageFault kPageFaults[] = {
    {"Jam", Rig::Fault::Jam, true, E_SCAN_ADF_JAM, E_SCAN_ADF_JAM},
    {"StuckMotor", Rig::Fault::Jam, false, E_SCAN_MOTOR_FAILURE, E_SCAN_MOTOR_FAILURE},
    {"Mispick", Rig::Fault::Mispick, true, E_SCAN_ADF_PICK_FAILURE, E_SCAN_ADF_PICK_FAILURE},
    {"PanelCancel", Rig::Fault::PanelCancel, false, E_SCAN_CANCELLED, E_SCAN_CANCELLED},
    {"PanelCancelOfLastSheet", Rig::Fault::PanelCancel, true, E_SCAN_CANCELLED, E_SCAN_CANCELLED},
    {"ErrorStatus", Rig::Fault::ErrorStatus, false, XVIOStack::ResultFromStatus(500), E_FAIL},
    {"Cut", Rig::Fault::Cut, false, kTransportFailure, E_FAIL},
    {"Unplug", Rig::Fault::Unplug, false, kTransportFailure, E_FAIL},
};

class ScanPageFault : public testing::TestWithParam<PageFault> {};

void ExpectFault(CScannerBench& bench, const PageFault& test, const Rig::Page& page)
{
    if (test.feeder)
        bench.LoadFeeder({page});
    else
        bench.LoadPlaten(page);
    bench.scanner.Inject(test.fault);
    ASSERT_EQ(bench.Job().StartScan(), S_OK);

    const PageRead read = bench.ReadPage();
    if (test.read == kTransportFailure)
        EXPECT_HRESULT_FAILED(read.result);
    else
        EXPECT_EQ(read.result, test.read);
    ASSERT_LT(read.data.size(), page.data->size());
    EXPECT_TRUE(std::equal(read.data.begin(), read.data.end(), page.data->begin()));

    const PageRead again = bench.ReadPage();
    EXPECT_EQ(again.result, read.result);
    EXPECT_TRUE(again.data.empty());

    EXPECT_EQ(bench.Stop(), test.stop);
    bench.ExpectRecovery();
}

// The page reads as cancelled at the device, whose job the driver does not cancel again, and the next scan works.
void ExpectTheUsersCancelAtThePanel(CScannerBench& bench)
{
    EXPECT_EQ(bench.ReadPage().result, E_SCAN_CANCELLED);
    bool cancelled = false;
    EXPECT_EQ(bench.Job().StopScan(cancelled, false), E_SCAN_CANCELLED);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(bench.Sent("PUT").empty());
    bench.ExpectRecovery();
}

} // namespace

TEST_P(ScanPageFault, FailsEveryReadOfThePageAndSparesTheNextJob)
{
    for (const auto& [framing, page] :
         {std::pair(Rig::Framing::FixedLength, SmallPage()), {Rig::Framing::Chunked, AsJpeg(SmallPage())}}) {
        SCOPED_TRACE(framing == Rig::Framing::Chunked ? "chunked JPEG" : "raw of fixed length");
        CScannerBench bench({.framing = framing});
        ExpectFault(bench, GetParam(), page);
    }
}

INSTANTIATE_TEST_SUITE_P(, ScanPageFault, testing::ValuesIn(kPageFaults),
                         [](const auto& test) { return test.param.name; });

TEST(ScanPage, ThatIsNotOfferedIsNeverAskedFor)
{
    const struct {
        const char* state;
        HRESULT result;
        const char* jobState;
    } cases[] = {
        {"Uploading", E_SCAN_BUSY, "Canceled"},
        {"UploadCompleted", E_SCAN_INVALID_STATE, "Canceled"},
        // Nobody here cancelled it: the device has lost it, as it would at the page's end.
        {"CanceledByClient", E_FAIL, "Canceled"},
        {"Folded", E_SCAN_INVALID_STATE, "Canceled"},
        {"CanceledByDevice", E_SCAN_CANCELLED, "Processing"},
    };

    CScannerBench bench;
    bench.LoadPlaten(SmallPage());
    for (const auto& test : cases) {
        SCOPED_TRACE(test.state);
        bench.RewriteDocuments({{kJobPath, "ReadyToUpload", test.state}});
        ASSERT_EQ(bench.Job().StartScan(), S_OK);
        EXPECT_EQ(bench.ReadPage().result, test.result);
        EXPECT_EQ(bench.scanner.JobState(), test.jobState);
    }
    EXPECT_EQ(bench.scanner.CountRequests("GET", kPagePath), 0U);
}

// The scanner is idle again by then, so the states are the only reason to be had.
TEST(ScanPage, CancelledByTheDeviceBeforeItIsOfferedSaysWhy)
{
    const struct {
        const char* scanner;
        const char* feeder;
        HRESULT result;
    } cases[] = {
        {"Idle", "Loaded", E_SCAN_CANCELLED},
        {"Idle", "Jammed", E_SCAN_ADF_JAM},
        {"Idle", "PickFailure", E_SCAN_ADF_PICK_FAILURE},
        {"Idle", "Empty", E_SCAN_ADF_EMPTY},
        {"Idle", "CoverOpen", E_SCAN_ADF_COVER_OPEN},
        {"CalibrationFailure", "Loaded", E_SCAN_CALIBRATION_FAILURE},
        {"MotorFailure", "Loaded", E_SCAN_MOTOR_FAILURE},
        {"Sleeping", "Loaded", E_SCAN_UNKNOWN},
    };

    CScannerBench bench;
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.scanner << ' ' << test.feeder);
        bench.LoadFeeder({SmallPage()});
        bench.RewriteDocuments({{kJobPath, "ReadyToUpload", "CanceledByDevice"}});
        ASSERT_EQ(bench.Job().StartScan(), S_OK);
        bench.scanner.SetStatus(test.scanner, test.feeder);
        EXPECT_EQ(bench.ReadPage().result, test.result);
        bench.Job().AbortScan();
        bench.ExpectRecovery();
    }
}

// A feeder that has given its last sheet is empty by then, and that is no reason of its own.
TEST(ScanPage, CancelledAtThePanelWhileItIsPreparedIsNotCancelledAgain)
{
    for (const bool feeder : {false, true}) {
        SCOPED_TRACE(feeder ? "the feeder's last sheet" : "the platen");
        CScannerBench bench({.preparingReads = 5});
        if (feeder)
            bench.LoadFeeder({SmallPage()});
        else
            bench.LoadPlaten(SmallPage());
        ASSERT_EQ(bench.Job().StartScan(), S_OK);
        bench.scanner.PressCancel();
        if (feeder)
            bench.scanner.SetStatus("", "Empty");

        ExpectTheUsersCancelAtThePanel(bench);
    }
}

// The user cancels at the panel just as the page's answer begins, and its exchange then breaks off or falls silent. The
// job tells the cancel, which the driver has not made.
TEST(ScanPage, CancelledAtThePanelBeforeItsExchangeFailsIsTheUsersCancel)
{
    for (const Rig::Fault fault : {Rig::Fault::Cut, Rig::Fault::SilentInBody}) {
        SCOPED_TRACE(fault == Rig::Fault::Cut ? "cut" : "silent");
        CScannerBench bench;
        bench.LoadPlaten(SmallPage());
        bench.scanner.Inject(fault);
        bench.scanner.SetInterceptor([&](const Rig::ScannerRequest& request, Rig::ScannerResponse&) {
            if (request.target.starts_with(kPagePath))
                bench.scanner.PressCancel();
        });
        ASSERT_EQ(bench.Job().StartScan(), S_OK);

        ExpectTheUsersCancelAtThePanel(bench);
    }
}

// A device that has lost the job to a connection that ended reports its page as cancelled by the client, which neither
// the host nor the driver cancelled: no user's cancel, at the page's end or at its stop.
TEST(ScanPage, CancelledByItsClientWhenNobodyCancelledItFails)
{
    const Rewrite lost[] = {{kJobPath, ">Completed<", ">Canceled<"}, {kJobPath, "UploadCompleted", "CanceledByClient"}};
    for (const bool atItsEnd : {true, false}) {
        SCOPED_TRACE(atItsEnd ? "lost by the page's end" : "lost by its stop");
        CScannerBench bench;
        bench.LoadPlaten(SmallPage());
        if (atItsEnd)
            bench.RewriteDocuments({std::begin(lost), std::end(lost)});
        ASSERT_EQ(bench.Job().StartScan(), S_OK);
        EXPECT_EQ(bench.ReadPage().result, atItsEnd ? E_FAIL : S_FALSE);

        bench.RewriteDocuments({std::begin(lost), std::end(lost)});
        bool cancelled = true;
        EXPECT_EQ(bench.Job().StopScan(cancelled, false), E_FAIL);
        EXPECT_FALSE(cancelled);
        bench.ExpectRecovery();
    }
}

// The job is still processing here, and already shows the next sheet as the page to come. Nobody has cancelled: a page
// that the device reports as cancelled by its client has failed.
TEST(ScanPage, EndsAsTheDeviceSaysAfterItsLastByte)
{
    const struct {
        Rewrite rewrite;
        HRESULT read;
        HRESULT stop;
        bool cancelled;
    } cases[] = {
        {{kJobPath, "UploadCompleted", "CanceledByClient"}, E_FAIL, E_FAIL, false},
        {{kJobPath, "UploadCompleted", "CanceledByDevice"}, E_SCAN_CANCELLED, E_SCAN_CANCELLED, true},
        {{kJobPath, "UploadCompleted", "Uploading"}, S_FALSE, E_SCAN_INVALID_STATE, false},
        {{kJobPath, "PostScanPage", "Other"}, S_FALSE, E_FAIL, false},
    };

    for (const auto& test : cases) {
        SCOPED_TRACE(test.rewrite.replacement);
        CScannerBench bench;
        bench.LoadFeeder({SmallPage(), SmallPage()});
        bench.RewriteDocuments({test.rewrite});
        ASSERT_EQ(bench.Job().StartScan(), S_OK);
        EXPECT_EQ(bench.ReadPage().result, test.read);

        bool cancelled = false;
        EXPECT_EQ(bench.Job().StopScan(cancelled, false), test.stop);
        EXPECT_EQ(cancelled, test.cancelled);
        EXPECT_TRUE(bench.Job().IsADFScanJobInProgress());
    }
}

TEST(ScanPage, WithoutASuccessorEndsAFeederJobThatIsStillProcessing)
{
    CScannerBench bench;
    bench.LoadFeeder({SmallPage()});
    bench.RewriteDocuments({{kJobPath, ">Completed<", ">Processing<"}});
    bench.ExpectPage(SmallPage());
    EXPECT_FALSE(bench.Job().IsADFScanJobInProgress());
}

namespace {

std::string Text(const Rig::Bytes& bytes, size_t count)
{
    return {reinterpret_cast<const char*>(bytes.data()), std::min(count, bytes.size())};
}

// Answers the page's request with this status and body, and rewrites its job's documents.
void AnswerPage(CScannerBench& bench, Rig::ScannerResponse answer, std::vector<Rewrite> rewrites = {})
{
    bench.scanner.SetInterceptor([=](const Rig::ScannerRequest& request, Rig::ScannerResponse& response) {
        if (request.method == "GET" && request.target.starts_with(kPagePath))
            response = answer;
        for (const Rewrite& rewrite : rewrites) {
            if (request.target.starts_with(rewrite.path))
                response.body = std::regex_replace(response.body, std::regex(rewrite.pattern), rewrite.replacement);
        }
    });
}

} // namespace

// A device may answer with the page's bytes behind another status; they are no picture, whatever the job says.
TEST(ScanPage, AnsweredOutsideSuccessFailsWithoutAByteOfItsBody)
{
    for (const unsigned status : {199U, 404U, 500U}) {
        SCOPED_TRACE(status);
        CScannerBench bench;
        const Rig::Page page = SmallPage();
        bench.LoadPlaten(page);
        AnswerPage(bench, {status, {}, Text(*page.data, page.data->size())});
        ASSERT_EQ(bench.Job().StartScan(), S_OK);

        const PageRead read = bench.ReadPage();
        EXPECT_HRESULT_FAILED(read.result);
        EXPECT_EQ(read.data.size(), 0U);
        EXPECT_EQ(bench.Stop(), E_FAIL);
        bench.ExpectRecovery();
    }
}

// The page's exchange breaks off after many of its lines were read, and the device goes on with the job without having
// written how the page ended, as one may whose answer was no page. The job is cancelled at once, so that the next scan
// need not wait for the device to give it up.
TEST(ScanPage, WhoseExchangeFailsAfterItsLinesEndsAJobThatGoesOn)
{
    for (const Rig::Framing framing : {Rig::Framing::FixedLength, Rig::Framing::Chunked}) {
        SCOPED_TRACE(framing == Rig::Framing::Chunked ? "chunked" : "of fixed length");
        CScannerBench bench({.framing = framing});
        const Rig::Page page = LargePage();
        bench.LoadFeeder({page, Rig::NoisePage(page.mode, page.width, 20, 2)});
        bench.scanner.Inject(Rig::Fault::Cut);
        bench.RewriteDocuments({{kJobPath, R"(<PostScanPage>[\s\S]*</PostScanPage>)", ""}});
        ASSERT_EQ(bench.Job().StartScan(), S_OK);

        const PageRead read = bench.ReadPage();
        EXPECT_HRESULT_FAILED(read.result);
        EXPECT_GT(read.data.size(), size_t{kTransferRing});

        const DWORD stopped = bench.clock.GetTickCount();
        bool cancelled = true;
        EXPECT_EQ(bench.Job().StopScan(cancelled, false), E_FAIL);
        EXPECT_FALSE(cancelled);
        EXPECT_LT(bench.clock.GetTickCount() - stopped, 1000U);
        EXPECT_EQ(bench.Sent("PUT").size(), 1U);
        EXPECT_EQ(bench.scanner.JobState(), "Canceled");
        EXPECT_FALSE(bench.Job().IsADFScanJobInProgress());
        bench.ExpectRecovery();

        // The failure was that page's: the next feeder job goes from sheet to sheet, and nobody cancels it.
        SCOPED_TRACE("a feeder job after it");
        const Rig::Page sheets[] = {SmallPage(3), SmallPage(4)};
        bench.LoadFeeder({std::begin(sheets), std::end(sheets)});
        bench.ExpectPage(sheets[0]);
        EXPECT_TRUE(bench.Job().IsADFScanJobInProgress());
        bench.ExpectPage(sheets[1]);
        EXPECT_EQ(bench.Sent("PUT").size(), 1U);
        EXPECT_EQ(bench.scanner.JobState(), "Completed");
    }
}

TEST(ScanPage, ThatEndsBeforeTheLinesThatItsJobStatesFails)
{
    constexpr size_t kLineBytes = 400 * 3; // of SmallPage
    const Rewrite kSaysHalf{kJobPath, "<TotalLines>300<", "<TotalLines>150<"};
    const Rewrite kSaysNothing{kJobPath, "<TotalLines>300</TotalLines>", ""};
    const struct {
        const char* name;
        unsigned status;
        size_t bytes;
        std::vector<Rewrite> rewrites;
        HRESULT result;
        bool jpeg = false;
    } cases[] = {
        // The simulated device would fill an empty body of 200 with the page.
        {"empty", 204, 0, {}, E_FAIL},
        {"one byte", 200, 1, {}, E_FAIL},
        {"half", 200, 150 * kLineBytes, {}, E_FAIL},
        {"a byte short", 200, 300 * kLineBytes - 1, {}, E_FAIL},
        {"half that says so", 200, 150 * kLineBytes, {kSaysHalf}, S_FALSE},
        {"half that states no length", 200, 150 * kLineBytes, {kSaysNothing}, S_FALSE},
        // Its size tells nothing about its lines; the decoder knows.
        {"half of a JPEG", 200, 150 * kLineBytes, {}, S_FALSE, true},
    };

    for (const bool feeder : {false, true}) {
        for (const auto& test : cases) {
            SCOPED_TRACE(testing::Message() << test.name << (feeder ? " from the feeder" : " from the platen"));
            CScannerBench bench;
            const Rig::Page page = test.jpeg ? AsJpeg(SmallPage()) : SmallPage();
            if (feeder) {
                // The short page is the second, whose end must not pass for the end of the feeder.
                const Rig::Page first = test.jpeg ? AsJpeg(SmallPage(2)) : SmallPage(2);
                bench.LoadFeeder({first, page});
                bench.ExpectPage(first);
            } else {
                bench.LoadPlaten(page);
            }
            AnswerPage(bench, {test.status, {}, Text(*page.data, test.bytes)}, test.rewrites);
            ASSERT_EQ(bench.Job().StartScan(), S_OK);

            const PageRead read = bench.ReadPage();
            EXPECT_EQ(read.result, test.result);
            if (test.result == S_FALSE) {
                EXPECT_EQ(read.data.size(), test.bytes);
            }
            EXPECT_EQ(bench.Stop(), SUCCEEDED(test.result) ? S_OK : E_FAIL);
            bench.ExpectRecovery();
        }
    }
}

// A device may write how a page ended a moment after its last byte: the body's end tells nothing yet, its outcome does.
TEST(ScanPage, ThatEndsBeforeTheLinesThatItsJobStatesLaterFailsAtItsStop)
{
    constexpr size_t kLineBytes = 400 * 3; // of SmallPage
    const Rewrite kSaysHalf{kJobPath, "<TotalLines>300<", "<TotalLines>150<"};
    const struct {
        const char* name;
        size_t bytes;
        std::vector<Rewrite> rewrites;
        HRESULT stop;
        bool jpeg = false;
    } cases[] = {
        {"half", 150 * kLineBytes, {}, E_FAIL},
        {"whole", 300 * kLineBytes, {}, S_OK},
        {"half that says so", 150 * kLineBytes, {kSaysHalf}, S_OK},
        {"half of a JPEG", 150 * kLineBytes, {}, S_OK, true},
    };

    for (const bool feeder : {false, true}) {
        for (const auto& test : cases) {
            SCOPED_TRACE(testing::Message() << test.name << (feeder ? " from the feeder" : " from the platen"));
            CScannerBench bench({.uploadingReads = 3});
            const Rig::Page page = test.jpeg ? AsJpeg(SmallPage()) : SmallPage();
            // From the feeder, the page lies between two others: the job goes on behind a good page and not behind a
            // failed one.
            const auto other = [&](unsigned seed) { return test.jpeg ? AsJpeg(SmallPage(seed)) : SmallPage(seed); };
            if (feeder) {
                bench.LoadFeeder({other(2), page, other(3)});
                bench.ExpectPage(other(2));
            } else {
                bench.LoadPlaten(page);
            }
            AnswerPage(bench, {200, {}, Text(*page.data, test.bytes)}, test.rewrites);
            ASSERT_EQ(bench.Job().StartScan(), S_OK);

            const PageRead read = bench.ReadPage();
            EXPECT_EQ(read.result, S_FALSE);
            EXPECT_EQ(read.data.size(), test.bytes);
            EXPECT_EQ(bench.Stop(), test.stop);
            bench.scanner.SetInterceptor({});
            if (feeder && SUCCEEDED(test.stop))
                bench.ExpectPage(other(3));
            bench.ExpectRecovery();
        }
    }
}

// The device writes how a page ended only once it has sent it.
TEST(ScanPage, ThatFailedBeforeItsFirstByteStopsWithoutWaitingForItsOutcome)
{
    const struct {
        const char* name;
        std::vector<Rewrite> rewrites;
        bool read;
    } cases[] = {
        {"at an unusable address", {{kJobPath, "<BinaryURL>[^<]*<", "<BinaryURL>/Nowhere<"}}, true},
        {"never asked for, as when the driver refuses its line length", {}, false},
    };

    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CScannerBench bench;
        bench.refusalsExpected = test.read;
        bench.LoadPlaten(SmallPage());
        bench.RewriteDocuments(test.rewrites);
        ASSERT_EQ(bench.Job().StartScan(), S_OK);
        if (test.read) {
            const PageRead read = bench.ReadPage();
            EXPECT_HRESULT_FAILED(read.result);
            EXPECT_EQ(read.data.size(), 0U);
        }

        const DWORD stopped = bench.clock.GetTickCount();
        EXPECT_EQ(bench.Stop(), E_FAIL);
        EXPECT_LT(bench.clock.GetTickCount() - stopped, 1000U);
        EXPECT_EQ(bench.scanner.JobState(), "Canceled");
        bench.ExpectRecovery();
    }
}
