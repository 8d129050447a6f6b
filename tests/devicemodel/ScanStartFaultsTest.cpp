/*
 * Drives StartScan against a simulated scanner and checks its result, how long it polls and which
 * requests reach the device. A test loads the platen or the feeder, bends the device's answers by
 * a status, a fault, a broken exchange or a rewritten document, and then starts the job. Waits are
 * measured on the bench's clock through ExpectStart. The tests of a further page first read a page
 * of the same feeder job, because the next start then continues that job instead of posting a new
 * one. Where a start leaves the device with a job, the test has it ended before ExpectRecovery.
 */
#include "iostack/HTTPStatus.h"
#include "tests/devicemodel/ScannerBench.h"

#include <algorithm>
#include <regex>

using namespace TestSupport;
using namespace XVDeviceModel;

namespace {

// A start that polls at all must go on for its limit, give or take a last try.
void ExpectStart(CScannerBench& bench, HRESULT result, DWORD pollsForMs)
{
    const DWORD started = bench.clock.GetTickCount();
    const unsigned pauses = bench.clock.Pauses();
    EXPECT_EQ(bench.Job().StartScan(), result);

    // Time counts only if the clock has paused since the start, so a start that ends without
    // polling measures 0 however long its exchanges took. The unsigned difference stays right when
    // the tick count wraps.
    const DWORD took = bench.clock.Pauses() == pauses ? 0 : bench.clock.GetTickCount() - started;
    EXPECT_GE(took, pollsForMs);
    // With pollsForMs at 0 the start must not have spent any time in pauses; with 30000 it may
    // take from 30000 to 32000.
    EXPECT_LE(took, pollsForMs == 0 ? 0 : pollsForMs + 2000);
}

// The angle brackets tie the match to an element's whole content: JobState("Blocked") turns
// ">Processing<" into ">Blocked<" and leaves longer texts that contain the word alone.
Rewrite JobState(const std::string& state)
{
    return {kJobPath, ">Processing<", '>' + state + '<'};
}

// With the element renamed, the job is still readable but shows no page to come.
const Rewrite kNoPreScanPage{kJobPath, "PreScanPage", "Other"};

} // namespace

TEST(ScanStart, ReportsTheScannersStateWithoutPosting)
{
    // Only a scan job or a calibration in progress is waited for; the other states are reported at
    // once. The feeder's own state refines AdfError: PickFailure gives the pick failure, while
    // Loaded, which names no cause, is reported as a jam.
    const struct {
        const char* scanner;
        const char* feeder;
        HRESULT result;
        DWORD pollsForMs;
    } cases[] = {
        {"BusyWithScanJob", "", E_SCAN_BUSY, 30000},
        {"Calibrating", "", E_SCAN_CALIBRATING, 30000},
        {"BusyWithPrintJob", "", E_SCAN_BUSY, 0},
        {"BusyWithCopyJob", "", E_SCAN_BUSY, 0},
        {"BusyWithFaxJob", "", E_SCAN_BUSY, 0},
        {"BusyWithNonScanJob", "", E_SCAN_BUSY, 0},
        {"CalibrationFailure", "", E_SCAN_CALIBRATION_FAILURE, 0},
        {"MotorFailure", "", E_SCAN_MOTOR_FAILURE, 0},
        {"Sleeping", "", E_SCAN_UNKNOWN, 0},
        {"AdfError", "Loaded", E_SCAN_ADF_JAM, 0},
        {"AdfError", "PickFailure", E_SCAN_ADF_PICK_FAILURE, 0},
        {"Idle", "Empty", E_SCAN_ADF_EMPTY, 0},
        {"Idle", "CoverOpen", E_SCAN_ADF_COVER_OPEN, 0},
        {"Idle", "Jammed", E_SCAN_ADF_JAM, 0},
        {"Idle", "FeedingPaper", E_SCAN_BUSY, 0},
        {"Idle", "Scanning", E_SCAN_BUSY, 0},
        {"Idle", "Asleep", E_SCAN_UNKNOWN, 0},
    };

    // One bench can serve all the rows because no start gets as far as posting, so none leaves a
    // job behind for the next.
    CScannerBench bench;
    bench.LoadFeeder({SmallPage()});
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.scanner << ' ' << test.feeder);
        bench.scanner.SetStatus(test.scanner, test.feeder);
        ExpectStart(bench, test.result, test.pollsForMs);
    }
    EXPECT_TRUE(bench.Sent("POST").empty());
    bench.ExpectRecovery();
}

TEST(ScanStart, TakesAnAbsentStateForIdleAndForAnOpenCover)
{
    CScannerBench bench({.hasFeeder = false});
    bench.RewriteDocuments({{kStatusPath, "ScannerState", "Other"}});
    // Starts as true so that the check below proves that IsAdfReady has cleared it.
    bool ready = true;
    EXPECT_EQ(bench.Job().IsAdfReady(ready), E_SCAN_ADF_COVER_OPEN);
    EXPECT_FALSE(ready);
    bench.LoadPlaten(SmallPage());
    bench.ExpectPage(SmallPage());
}

TEST(ScanStart, OutlastsAShortBusySpellAndReportsALongOne)
{
    // The short rows reckon 500 ms for each refused try: 3 busy answers make 1500 and 2
    // unavailable ones 1000. The bound of 10500 lies beyond the sender's first 10 s, so success
    // there shows that the job has asked it a second time; 20500 lies beyond two such spells.
    const struct {
        Rig::Fault fault;
        unsigned times;
        HRESULT result;
        DWORD pollsForMs;
    } cases[] = {
        {Rig::Fault::Busy, 3, S_OK, 1500},
        {Rig::Fault::Busy, UINT_MAX, E_SCAN_BUSY, 30000},
        {Rig::Fault::ServiceUnavailable, 2, S_OK, 1000},
        // The sender tries for 10 s by itself, each time that the job asks it to.
        {Rig::Fault::ServiceUnavailable, 16, S_OK, 10500},
        {Rig::Fault::ServiceUnavailable, UINT_MAX, E_SCAN_BUSY, 20500},
    };

    CScannerBench bench;
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(test.fault) << " x " << test.times);
        bench.LoadPlaten(SmallPage());
        bench.scanner.Inject(test.fault, {.times = test.times});
        ExpectStart(bench, test.result, test.pollsForMs);
        // In the rows that succeed, the device holds a job whose page nobody has read; it has to
        // end before the next row loads the platen.
        bench.Job().AbortScan();
        bench.ExpectRecovery();
    }
}

TEST(ScanStart, MapsTheAnswerToItsSettings)
{
    // Server errors are tried again for 5 s, since they may pass. A conflict or a client error is
    // final at the first answer, and a status without a scan error of its own goes through
    // ResultFromStatus.
    const struct {
        unsigned status;
        HRESULT result;
        DWORD pollsForMs;
    } cases[] = {
        {409, E_SCAN_JOB_CONFLICT, 0},
        {500, E_SCAN_UNKNOWN, 5000},
        {507, E_SCAN_UNKNOWN, 5000}, // a server error that the client does not know is one all the same
        {404, XVIOStack::ResultFromStatus(404), 0},
        {418, XVIOStack::ResultFromStatus(418), 0},
        {201, E_FAIL, 0}, // without a location
    };

    for (const auto& test : cases) {
        SCOPED_TRACE(test.status);
        CScannerBench bench;
        bench.LoadPlaten(SmallPage());
        bench.AnswerWith("POST", kNewJobPath, test.status);
        ExpectStart(bench, test.result, test.pollsForMs);
        // No answer here tells the driver where a job is, so there is nothing that it could
        // cancel, not even after the 201.
        EXPECT_TRUE(bench.Sent("PUT").empty());
    }
}

TEST(ScanStart, PostsAgainAfterAServerError)
{
    CScannerBench bench;
    bench.LoadPlaten(SmallPage());
    // The status is read first, so exchange 2 is the POST of the settings. Its error makes the job
    // post once more, which gives the two POSTs counted below.
    bench.scanner.BreakExchange(2, Rig::Breakage::ErrorStatus);
    bench.ExpectPage(SmallPage());
    EXPECT_EQ(bench.Sent("POST").size(), 2U);
}

TEST(ScanStart, CancelsADeviceJobThatYieldsNoPage)
{
    // A state that may still change, or a page that is not there yet, is polled for up to its
    // limit. An ended job, an unknown state and a width that is no number fail at once, because
    // waiting would not mend them.
    const struct {
        Rewrite rewrite;
        HRESULT result;
        DWORD pollsForMs;
    } cases[] = {
        {JobState("Canceled"), E_SCAN_CANCELLED, 0},
        {JobState("Completed"), E_SCAN_INVALID_STATE, 0},
        {JobState("Blocked"), E_FAIL, 30000},
        {JobState("Dreaming"), E_FAIL, 0},
        {kNoPreScanPage, E_FAIL, 4000},
        {{kJobPath, "<j:JobStateUpdate>.*</j:JobStateUpdate>", ""}, E_FAIL, 4000}, // the scan record comes fourth
        {{kJobPath, "<ImageWidth>", "<ImageWidth>x"}, E_FAIL, 0},
    };

    CScannerBench bench;
    bench.LoadPlaten(SmallPage());
    for (const auto& test : cases) {
        SCOPED_TRACE(test.rewrite.pattern + " -> " + test.rewrite.replacement);
        bench.RewriteDocuments({test.rewrite});
        ExpectStart(bench, test.result, test.pollsForMs);
        // This is the device's own state, which the rewriting of its answers does not touch: even
        // the row that reads as Completed needs a real cancel to get here. A job left processing
        // would also make the next row's start find the scanner busy.
        EXPECT_EQ(bench.scanner.JobState(), "Canceled");
    }
    bench.ExpectRecovery();
}

TEST(ScanStart, FindsAScanRecordThatHasAPrefix)
{
    CScannerBench bench;
    bench.LoadPlaten(SmallPage());
    // $1 is the namespace with its quotes. It is bound both to the prefix s and as the default, so
    // that the child elements, which get no prefix, stay in the same namespace as before.
    bench.RewriteDocuments({{kJobPath, "<ScanJob xmlns=(\"[^\"]*\")", "<s:ScanJob xmlns:s=$1 xmlns=$1"},
                            {kJobPath, "</ScanJob", "</s:ScanJob"}});
    bench.ExpectPage(SmallPage());
}

TEST(ScanStart, HostCancelEndsEachWait)
{
    using Delay = void (*)(Rig::ScannerResponse&);
    // Each delay holds the start in another of its waits: for an idle scanner, for an accepted
    // POST, and for a job that is processing.
    const struct {
        const char* path;
        Delay delay;
    } waits[] = {
        {kStatusPath, [](auto& answer) { answer.body.replace(answer.body.find("Idle"), 4, "Calibrating"); }},
        {kNewJobPath, [](auto& answer) { answer = {500}; }},
        {kJobPath, [](auto& answer) { answer.body.replace(answer.body.find("Processing"), 10, "Suspended"); }},
    };

    for (const auto& wait : waits) {
        SCOPED_TRACE(wait.path);
        CScannerBench bench;
        bench.LoadPlaten(SmallPage());
        IScanJob& job = bench.Job();
        int answers = 0;
        bench.scanner.SetInterceptor([&](const Rig::ScannerRequest& request, Rig::ScannerResponse& response) {
            // The cancel at the end is a PUT to the job's own address, which the last path matches
            // too. It must keep its real answer and not count as one of the wait's.
            if (request.method == "PUT" || !request.target.starts_with(wait.path))
                return;
            wait.delay(response);
            // The first answer leaves the flag clear and the second sets it, so the cancel arrives
            // when the start is already repeating its request.
            job.SetCancel(++answers >= 2);
        });
        EXPECT_EQ(job.StartScan(), E_SCAN_CANCELLED_HOST);
        EXPECT_LE(answers, 22); // a device that has its job answers 503, which the sender repeats
    }
}

TEST(ScanStart, OfAFurtherPageTellsAnEmptyFeederFromAFault)
{
    // An open cover ends a running feeder job just as an empty feeder does, whereas the first
    // start of a job reports it as E_SCAN_ADF_COVER_OPEN. The host's cancel takes precedence over
    // the empty feeder.
    const struct {
        const char* feeder;
        bool hostCancel;
        HRESULT result;
    } cases[] = {
        {"Empty", false, E_SCAN_ADF_EMPTY},    {"CoverOpen", false, E_SCAN_ADF_EMPTY},
        {"Jammed", false, E_SCAN_ADF_JAM},     {"PickFailure", false, E_SCAN_ADF_PICK_FAILURE},
        {"Unreadable", false, E_SCAN_UNKNOWN}, {"Empty", true, E_SCAN_CANCELLED_HOST},
    };

    CScannerBench bench;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.feeder);
        bench.LoadFeeder({SmallPage(), SmallPage()});
        bench.ExpectPage(SmallPage());

        // Comes after the first page, whose own start still needs the element.
        bench.RewriteDocuments({kNoPreScanPage});
        bench.scanner.SetStatus("", test.feeder);
        bench.Job().SetCancel(test.hostCancel);
        EXPECT_EQ(bench.Job().StartScan(), test.result);
        EXPECT_EQ(bench.scanner.JobState(), "Canceled");
        EXPECT_FALSE(bench.Job().IsADFScanJobInProgress());
        bench.ExpectRecovery();
    }
}

TEST(ScanStart, OfAFurtherPageTakesAnUnreadableJobForTheEndOnlyWhenTheFeederIsEmpty)
{
    CScannerBench bench;
    // The first element has to spell out std::pair: the list's type is deduced from it, and bare
    // braces give nothing to deduce from.
    for (const auto& [feeder, result] : {std::pair{"Loaded", E_SCAN_UNKNOWN}, {"Empty", E_SCAN_ADF_EMPTY}}) {
        SCOPED_TRACE(feeder);
        bench.LoadFeeder({SmallPage(), SmallPage()});
        bench.ExpectPage(SmallPage());

        bench.scanner.SetStatus("", feeder);
        // The count begins with this call, so exchange 1 is the next request: the start's read of
        // the running job.
        bench.scanner.BreakExchange(1, Rig::Breakage::ErrorStatus);
        EXPECT_EQ(bench.Job().StartScan(), result);
        bench.ExpectRecovery();
    }
}

// The duplex twin: after the front of a sheet its back is still due, even with the feeder empty.
TEST(ScanStart, OfABackSideTakesAnUnreadableJobForAFailureAndAfterItForTheEnd)
{
    CScannerBench bench;
    // The feeder reads as empty in both rows, so only the number of sides read decides. After 1
    // side the back of the first sheet is missing, and the error is a failure; after 2 the sheet
    // is complete, and the same error passes for the end.
    for (const auto& [sidesRead, result] : {std::pair{1U, E_SCAN_UNKNOWN}, {2U, E_SCAN_ADF_EMPTY}}) {
        SCOPED_TRACE(sidesRead);
        // Different seeds make different pages, so a side delivered out of turn would not match.
        const std::vector<Rig::Page> sides = {SmallPage(1), SmallPage(2), SmallPage(3), SmallPage(4)};
        bench.LoadFeeder(sides, /*duplex=*/true);
        for (unsigned side = 0; side < sidesRead; ++side)
            bench.ExpectPage(sides[side]);

        bench.scanner.SetStatus("", "Empty");
        bench.scanner.BreakExchange(1, Rig::Breakage::ErrorStatus);
        EXPECT_EQ(bench.Job().StartScan(), result);
        EXPECT_FALSE(bench.Job().IsADFScanJobInProgress());
        bench.ExpectRecovery();
    }
}

TEST(ScanStart, OfAFurtherPageReportsACancelAtThePanel)
{
    CScannerBench bench;
    bench.LoadFeeder({SmallPage(), SmallPage()});
    bench.ExpectPage(SmallPage());
    // The second page is still due, so the start continues the cancelled job and must report the
    // user's cancel, not an empty feeder.
    bench.scanner.PressCancel();
    EXPECT_EQ(bench.Job().StartScan(), E_SCAN_CANCELLED);
    bench.ExpectRecovery();
}

TEST(ScanStart, GivesUpOnASilentOrUnpluggedDevice)
{
    CScannerBench bench;
    bench.LoadPlaten(SmallPage());
    // A silent device is given up only when the read times out, so the limit is cut to keep the
    // test short. It goes back up before the recovery, whose ordinary exchanges should not run
    // into it.
    bench.Connection().SetReadTimeout(200);
    bench.scanner.Inject(Rig::Fault::Silence);
    EXPECT_EQ(bench.Job().StartScan(), E_SCAN_UNKNOWN);
    bench.Connection().SetReadTimeout(60000);
    bench.ExpectRecovery();

    bench.scanner.Unplug();
    EXPECT_EQ(bench.Job().StartScan(), E_SCAN_UNKNOWN);
    bench.ExpectRecovery();
}

namespace {

struct ListedJob {
    unsigned id;
    const char* category;
    const char* state;
};

// The device's list of jobs shows these around its own scan job: those of other computers, or of its panel.
void ListAround(CScannerBench& bench, const std::vector<ListedJob>& before, const std::vector<ListedJob>& after)
{
    // Captures copies, because the interceptor runs long after this function's parameters are
    // gone.
    bench.scanner.SetInterceptor([=](const Rig::ScannerRequest& request, Rig::ScannerResponse& response) {
        if (request.method != "GET" || request.target != "/Jobs/JobList")
            return;
        std::smatch space;
        ASSERT_TRUE(std::regex_search(response.body, space, std::regex("xmlns:j=\"[^\"]*\"")));
        // The match points into the body, which the first insertion may move.
        const std::string declaration = space.str();
        const auto render = [&](const std::vector<ListedJob>& jobs) {
            std::string text;
            for (const ListedJob& job : jobs) {
                // The id also makes the address and the update mark: job 7 becomes /Jobs/JobList/7
                // with 7-1. Each element declares the prefix j itself, so it can be parsed
                // wherever the document has its own declaration.
                const std::string url = "/Jobs/JobList/" + std::to_string(job.id);
                text += "<j:Job " + declaration + "><j:JobUrl>" + url + "</j:JobUrl><j:JobCategory>" + job.category +
                        "</j:JobCategory><j:JobState>" + job.state + "</j:JobState><j:JobStateUpdate>" +
                        std::to_string(job.id) + "-1</j:JobStateUpdate></j:Job>";
            }
            return text;
        };
        const std::size_t first = response.body.find("<j:Job ");
        const std::size_t end = response.body.rfind("</j:JobList>");
        ASSERT_NE(first, std::string::npos);
        // The later position is filled first; inserting at the front would shift the text and make
        // end point to the wrong place.
        response.body.insert(end, render(after));
        response.body.insert(first, render(before));
    });
}

std::size_t JobListReads(const CScannerBench& bench)
{
    const std::vector<Rig::ScannerExchange> log = bench.scanner.Log();
    // The target must match exactly, so reads of a single job, such as /Jobs/JobList/1, do not
    // count as reads of the list.
    return std::count_if(log.begin(), log.end(), [](const Rig::ScannerExchange& exchange) {
        return exchange.request.method == "GET" && exchange.request.target == "/Jobs/JobList";
    });
}

// The ids keep clear of 1, which the bench's own job gets. None of these is a scan that is
// processing, so the own job is the only such entry in the list.
const std::vector<ListedJob> kOthersBefore = {{7, "Scan", "Completed"}, {8, "Copy", "Processing"}};
const std::vector<ListedJob> kOthersAfter = {{9, "Print", "Processing"}, {6, "Scan", "Canceled"}};

} // namespace

// The device has its new job, but the driver does not learn it whole. Where the answer to the settings was lost, no
// job list says which job is ours, so none is cancelled, nor is the list read: the device ends the job itself, and
// until then a start finds the scanner busy. A job whose place the driver knows is cancelled.
TEST(ScanStart, FailsAsAScanWhenTheConnectionBreaksInTheAnswerToANewJob)
{
    // Exchange 2 is the POST and exchange 3 the first read of the job. By the third the driver has
    // the job's address from the answer to the POST, so it can send its one PUT there.
    const struct {
        const char* name;
        unsigned brokenExchange;
        const char* jobState;
        std::size_t puts;
    } cases[] = {
        {"the answer to the settings", 2, "Processing", 0},
        {"the new job's page", 3, "Canceled", 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CScannerBench bench;
        bench.LoadPlaten(SmallPage());
        bench.scanner.BreakExchange(test.brokenExchange, Rig::Breakage::ConnectionLost);
        ListAround(bench, kOthersBefore, kOthersAfter);
        EXPECT_EQ(bench.Job().StartScan(), E_FAIL);
        EXPECT_EQ(bench.Sent("POST").size(), 1U);
        EXPECT_EQ(JobListReads(bench), 0U);
        EXPECT_EQ(bench.scanner.JobState(), test.jobState);
        EXPECT_EQ(bench.Sent("PUT").size(), test.puts);
        EXPECT_EQ(bench.scanner.CountRequests("PUT", "/Jobs/JobList/1"), test.puts);
        // The device still works on the job that the driver could not place. A new start therefore
        // polls for its whole limit without posting, and a cancel at the panel has to free the
        // scanner before the recovery.
        if (test.puts == 0) {
            ExpectStart(bench, E_SCAN_BUSY, 30000);
            EXPECT_EQ(bench.Sent("POST").size(), 1U);
            bench.scanner.PressCancel();
        }
        bench.ExpectRecovery();
    }
}

// The only processing scan job may be anyone's: neither it nor another is cancelled, wherever the list shows them.
TEST(ScanStart, CancelsNoJobOfALostAnswer)
{
    // Has the same category and state as the bench's own job, so the list alone cannot tell the
    // two apart.
    const std::vector<ListedJob> otherScan = {{8, "Scan", "Processing"}};
    const struct {
        const char* name;
        std::vector<ListedJob> before;
        std::vector<ListedJob> after;
    } cases[] = {
        {"ours alone", {}, {}},
        {"others, none of them a processing scan", kOthersBefore, kOthersAfter},
        {"another processing scan listed first", otherScan, kOthersAfter},
        {"another processing scan listed last", kOthersBefore, otherScan},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CScannerBench bench;
        bench.LoadPlaten(SmallPage());
        bench.scanner.BreakExchange(2, Rig::Breakage::ConnectionLost);
        ListAround(bench, test.before, test.after);
        EXPECT_EQ(bench.Job().StartScan(), E_FAIL);
        EXPECT_EQ(JobListReads(bench), 0U);
        EXPECT_TRUE(bench.Sent("PUT").empty());
        EXPECT_EQ(bench.scanner.JobState(), "Processing");

        bench.scanner.PressCancel();
        bench.ExpectRecovery();
    }
}

// The host cancels while the device makes the job. Whether the answer comes whole or not, that is the host's cancel,
// and the device's list of jobs is not read for a job whose answer was lost. Only the job whose place the driver knows
// is cancelled; the other stays until the device ends it, and keeps the scanner busy.
TEST(ScanStart, HostCancelWhileTheSettingsArePostedStaysTheHostsCancel)
{
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered" : "the answer lost");
        CScannerBench bench;
        bench.LoadPlaten(SmallPage());
        IScanJob& job = bench.Job();
        if (!answered)
            bench.scanner.BreakExchange(2, Rig::Breakage::GarbledBody);
        // The flag is set while the POST is being answered, so the device has made its job before
        // the driver can notice the cancel.
        bench.scanner.SetInterceptor([&](const Rig::ScannerRequest& request, Rig::ScannerResponse&) {
            if (request.method == "POST")
                job.SetCancel(true);
        });
        EXPECT_EQ(job.StartScan(), E_SCAN_CANCELLED_HOST);
        EXPECT_EQ(bench.Sent("POST").size(), 1U);
        EXPECT_EQ(JobListReads(bench), 0U);
        EXPECT_EQ(bench.Sent("PUT").size(), answered ? 1U : 0U);
        EXPECT_EQ(bench.scanner.JobState(), answered ? "Canceled" : "Processing");

        // Both must be undone before the next start: the interceptor would set the cancel again at
        // the recovery's POST, and a flag left set would end that start as cancelled by the host.
        bench.scanner.SetInterceptor(nullptr);
        job.SetCancel(false);
        if (!answered) {
            ExpectStart(bench, E_SCAN_BUSY, 30000);
            EXPECT_EQ(bench.Sent("POST").size(), 1U);
            bench.scanner.PressCancel();
        }
        bench.ExpectRecovery();
    }
}
