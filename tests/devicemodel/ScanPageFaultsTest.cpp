#include "iostack/HTTPStatus.h"
#include "tests/devicemodel/ScannerBench.h"

using namespace TestSupport;
using namespace XVDeviceModel;

namespace {

// Whichever failure the transport has for a body that breaks off.
constexpr HRESULT kTransportFailure = E_PENDING;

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
    {"ErrorStatus", Rig::Fault::ErrorStatus, false, XVIOStack::ResultFromStatus(500), S_OK},
    {"Cut", Rig::Fault::Cut, false, kTransportFailure, S_OK},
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
        {"CanceledByClient", E_SCAN_CANCELLED_HOST, "Canceled"},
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

TEST(ScanPage, CancelledAtThePanelWhileItIsPreparedIsNotCancelledAgain)
{
    CScannerBench bench({.preparingReads = 5});
    bench.LoadPlaten(SmallPage());
    ASSERT_EQ(bench.Job().StartScan(), S_OK);
    bench.scanner.PressCancel();

    EXPECT_EQ(bench.ReadPage().result, E_SCAN_CANCELLED);
    bool cancelled = false;
    EXPECT_EQ(bench.Job().StopScan(cancelled, false), E_SCAN_CANCELLED);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(bench.Sent("PUT").empty());
    bench.ExpectRecovery();
}

// The job is still processing here, and already shows the next sheet as the page to come.
TEST(ScanPage, EndsAsTheDeviceSaysAfterItsLastByte)
{
    const struct {
        Rewrite rewrite;
        HRESULT read;
        HRESULT stop;
        bool cancelled;
    } cases[] = {
        {{kJobPath, "UploadCompleted", "CanceledByClient"}, E_SCAN_CANCELLED_HOST, E_SCAN_CANCELLED_HOST, true},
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
