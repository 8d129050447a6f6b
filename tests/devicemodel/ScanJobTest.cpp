/*
 * Runs scan jobs against a simulated scanner and checks both what the caller gets back and what
 * the device was asked to do. A test loads the platen or the feeder, starts the job, reads some or
 * all of a page and ends it by a stop, an abort or the host's cancel. Result codes are then
 * compared with the device's own job state and its request log, where a POST creates a device job
 * and a PUT cancels it. Tests that cancel from a second thread wait for a fault or a count of
 * clock pauses first, so that the cancel lands at a known point. Many finish with ExpectRecovery,
 * because a broken-off page must not spoil the next scan.
 */
#include "tests/devicemodel/ScannerBench.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <iostream>
#include <regex>
#include <span>
#include <thread>

using namespace TestSupport;
using namespace XVDeviceModel;

namespace {

// The values of a document in their order, as "Name=text Name=text ", and "Name " for an element that has children.
std::string Outline(const std::string& document)
{
    // A name must follow '<' directly, so closing tags and the XML declaration do not match.
    // Prefix and attributes are dropped, and the text ends at the first space or '<':
    // <scan:Format>Raw</scan:Format> gives "Format=Raw ". An element followed by a child, or by
    // nothing, has an empty second group and gives just its name.
    const std::regex element(R"(<(?:\w+:)?(\w+)[^<>]*>\s*([^<\s]*))");
    std::string outline;
    for (std::sregex_iterator match(document.begin(), document.end(), element), end; match != end; ++match)
        outline += match->str(1) + (match->length(2) ? "=" : "") + match->str(2) + ' ';
    return outline;
}

// Drops the data and the count and hands back only the result. The default of 1000 bytes ends
// inside the first line of a SmallPage, which has 1200 bytes a line, so the page is then surely in
// mid-course for the caller.
HRESULT ReadSome(IScanJob& job, DWORD size = 1000)
{
    Rig::Bytes buffer(size);
    DWORD bytesRead = 0;
    return job.ReadScan(buffer.data(), size, bytesRead);
}

} // namespace

TEST(ScanJob, DeliversAPlatenPageToItsLastByte)
{
    for (const Rig::Framing framing : {Rig::Framing::FixedLength, Rig::Framing::Chunked}) {
        CScannerBench bench({.framing = framing});
        const Rig::Page oneBuffer = Rig::NoisePage(Rig::ColorMode::Gray, 1016, 129); // 131064 bytes
        // At one bit a pixel, 203 pixels take 25 bytes and 3 bits, so the lines do not end on a
        // byte boundary.
        const Rig::Page ragged = Rig::NoisePage(Rig::ColorMode::BlackAndWhite, 203, 64);
        // The pages share one bench, so each also starts from the state that the page before it
        // left behind.
        for (const Rig::Page& page : {SmallPage(), LargePage(), AsJpeg(SmallPage()), oneBuffer, ragged}) {
            SCOPED_TRACE(testing::Message() << "width " << page.width << ", framing " << static_cast<int>(framing));
            bench.LoadPlaten(page);
            bench.ExpectPage(page);
            EXPECT_EQ(bench.scanner.JobState(), "Completed");
        }
        // A page read to its end must leave the device to complete the job by itself.
        EXPECT_TRUE(bench.Sent("PUT").empty());
    }
}

TEST(ScanJob, MakesOnlyTheRequestsThatAPageNeeds)
{
    CScannerBench bench({.preparingReads = 3});
    const Rig::Page page = SmallPage();
    bench.LoadPlaten(page);
    // Drops the requests of the set-up, because the whole log is compared below.
    bench.scanner.ClearLog();
    bench.ExpectPage(page);

    std::vector<std::string> requests;
    for (const Rig::ScannerExchange& exchange : bench.scanner.Log())
        requests.push_back(exchange.request.method + ' ' + exchange.request.target);
    const std::string job = "GET /Jobs/JobList/1";
    // The device needs three reads of the job to prepare the page, and the fourth finds it ready,
    // which makes four before the image is asked for. Two more follow the page. An extra poll or
    // another order fails the comparison.
    EXPECT_EQ(requests, (std::vector<std::string>{"GET /Scan/Status", "POST /Scan/Jobs", job, job, job, job,
                                                  "GET /Scan/Jobs/1/Pages/1", job, job}));
    EXPECT_EQ(bench.clock.Pauses(), 0U);
    EXPECT_EQ(bench.Connection().GetReadTimeout(), 60000U);

    DWORD width = 0;
    DWORD height = 0;
    DWORD bytesPerLine = 0;
    bool cooked = false;
    // The results go unchecked, but a getter that failed to write would leave its 0 or false and
    // miss the tuple. The line length is 400 pixels of 3 bytes, 1200.
    bench.Job().get_ImageWidth(width);
    bench.Job().get_ImageHeight(height);
    bench.Job().get_BytesPerLine(bytesPerLine);
    bench.Job().get_CanCookData(cooked);
    EXPECT_EQ(std::tuple(width, height, bytesPerLine, cooked), std::tuple(400U, 300U, 1200U, true));
}

TEST(ScanJob, ScansThreeDuplexSheetsAsOneDeviceJob)
{
    CScannerBench bench;
    std::vector<Rig::Page> sides;
    // Another seed for each side makes a repeated or swapped side show up in the data.
    for (unsigned seed = 1; seed <= 6; ++seed)
        sides.push_back(SmallPage(seed));
    bench.LoadFeeder(sides, /*duplex=*/true);
    IScanJob& job = bench.Job();

    for (DWORD number = 1; number <= 6; ++number) {
        SCOPED_TRACE(number);
        bool ready = false;
        const size_t statusReads = bench.scanner.CountRequests("GET", kStatusPath);
        EXPECT_EQ(job.IsAdfReady(ready), S_OK);
        EXPECT_TRUE(ready);
        // Only the first side needs the device's status. For sides 2 to 6 the running job answers
        // that the feeder is ready, without a request.
        EXPECT_EQ(bench.scanner.CountRequests("GET", kStatusPath) - statusReads, number == 1 ? 1U : 0U);

        bench.ExpectPage(sides[number - 1]);
        // The number counts sides, not sheets. After the sixth it falls back to 0, in step with
        // the job no longer being in progress.
        EXPECT_EQ(job.GetPageNumber(), number < 6 ? number : 0);
        EXPECT_EQ(job.IsADFScanJobInProgress(), number < 6);
    }
    // The feeder is empty now, and this start fails before it posts anything: the count of one
    // below covers it as well as the six sides.
    EXPECT_EQ(job.StartScan(), E_SCAN_ADF_EMPTY);
    EXPECT_EQ(bench.Sent("POST").size(), 1U);
    EXPECT_TRUE(bench.Sent("PUT").empty());
}

TEST(ScanJob, PostsEverySettingInTheDevicesOrder)
{
    CScannerBench bench;
    bench.LoadFeeder({Rig::NoisePage(Rig::ColorMode::Gray, 400, 300)});
    IScanJob& job = bench.Job();
    // Neighbouring settings get different values, such as 3 and 4 for the start or 801 and 802 for
    // brightness and contrast, so that two swapped elements cannot pass.
    job.set_YResolution(600);
    job.set_XStart(3);
    job.set_YStart(4);
    job.set_CompressionQFactor(15);
    job.set_GrayRendering(eGrayRendering_GrayCcdEmulated);
    job.set_ToneMapGamma(1000);
    job.set_ToneMapBrightness(801);
    job.set_ToneMapContrast(802);
    job.set_ToneMapHighlite(179);
    job.set_ToneMapShadow(25);
    job.set_ToneMapThreshold(127);
    job.set_SharpeningLevel(128);
    job.set_NoiseRemoval(2);
    job.set_ContentType(eContentType_Document);
    job.set_AdfOptions(true, true);
    ASSERT_EQ(job.StartScan(), S_OK);

    // The outline is compared as one string, so order counts as much as content. The two feeder
    // options come out as two AdfOptions elements with one AdfOption each. Width, height, colour
    // space and input source are not set in this test and come from the bench.
    EXPECT_EQ(Outline(bench.Sent("POST").at(0)),
              "ScanSettings XResolution=300 YResolution=600 XStart=3 YStart=4 Width=400 Height=300 Format=Raw "
              "CompressionQFactor=15 ColorSpace=Gray BitDepth=8 InputSource=Adf GrayRendering=GrayCcdEmulated ToneMap "
              "Gamma=1000 Brightness=801 Contrast=802 Highlite=179 Shadow=25 Threshold=127 SharpeningLevel=128 "
              "NoiseRemoval=2 ContentType=Document AdfOptions AdfOption=Duplex AdfOptions AdfOption=SelectSinglePage ");
}

TEST(ScanJob, ReplacesSettingsThatHaveNoTextAndKeepsFeederOptionsOffThePlaten)
{
    CScannerBench bench;
    bench.LoadPlaten(SmallPage());
    IScanJob& job = bench.Job();
    // None of these four values has a text that could be sent. The job still starts, with Raw,
    // Color, 8 and Platen in their places.
    job.set_Format(static_cast<EFormat>(9));
    job.set_ColorSpace(eColorSpace_Unknown);
    job.set_BitDepth(eBitDepth_Unknown);
    job.set_InputSourceType(eInputSource_Unknown);
    job.set_AdfOptions(true, true);
    ASSERT_EQ(job.StartScan(), S_OK);

    const std::string outline = Outline(bench.Sent("POST").at(0));
    for (const char* expected : {"Format=Raw", "ColorSpace=Color BitDepth=8 InputSource=Platen GrayRendering=NTSC"})
        EXPECT_NE(outline.find(expected), std::string::npos) << outline;
    // Ending at ContentType shows that both feeder options were left out, although they were set,
    // since they would come last.
    EXPECT_TRUE(outline.ends_with("ContentType=Photo ")) << outline;
}

TEST(ScanJob, HostCancelEndsThePageAndTheDeviceJob)
{
    for (const Rig::Framing framing : {Rig::Framing::FixedLength, Rig::Framing::Chunked}) {
        CScannerBench bench({.framing = framing});
        bench.LoadPlaten(LargePage());
        IScanJob& job = bench.Job();
        ASSERT_EQ(job.StartScan(), S_OK);
        ASSERT_EQ(ReadSome(job), S_OK);

        job.SetCancel(true);
        // SetCancel by itself returns nothing; the next read reports it, with a code of its own
        // that differs from the E_SCAN_CANCELLED of a caller's stop.
        EXPECT_EQ(ReadSome(job), E_SCAN_CANCELLED_HOST);
        bench.Stop();
        // The read and the stop both meet the cancel, yet the device must be told once.
        EXPECT_EQ(bench.Sent("PUT").size(), 1U);
        // The host's cancel outlasts the stop: a new start is refused, and no second job is
        // posted.
        EXPECT_EQ(job.StartScan(), E_SCAN_CANCELLED_HOST);
        EXPECT_EQ(bench.Sent("POST").size(), 1U);
        bench.ExpectRecovery();
    }
}

// The device hears of the cancel at once, on the handle that carries the page, and ends a chunked page soon. Started
// anew, the channel would first have to drain the page to its end on such a device.
TEST(ScanJob, HostCancelOfAPageThatIsStillComingIsToldToTheDeviceAtOnce)
{
    CScannerBench bench({.framing = Rig::Framing::Chunked, .pageOutlivesUsbHandle = true});
    // 2550 by 3500 pixels of 3 bytes make 26775000 bytes, enough for a page read to its end to be
    // told from one cut short: the check below allows less than half.
    const Rig::Page page = Rig::NoisePage(Rig::ColorMode::Color, 2550, 3500);
    bench.LoadPlaten(page);
    IScanJob& job = bench.Job();
    ASSERT_EQ(job.StartScan(), S_OK);
    ASSERT_EQ(ReadSome(job), S_OK);

    job.SetCancel(true);
    const auto cancelled = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadSome(job), E_SCAN_CANCELLED_HOST);
    EXPECT_EQ(bench.Stop(), E_SCAN_CANCELLED_HOST);
    // The time is only printed. The test judges by the bytes that the device has sent, which do
    // not depend on the speed of the machine.
    const auto stopped = std::chrono::steady_clock::now() - cancelled;
    std::cout << "The stop took " << std::chrono::duration_cast<std::chrono::milliseconds>(stopped).count() << " ms\n";

    EXPECT_EQ(bench.Sent("PUT").size(), 1U);
    EXPECT_EQ(bench.scanner.JobState(), "Canceled");
    EXPECT_LT(bench.scanner.PageBytesSent(), page.data->size() / 2) << "the rest of the page was read first";
    bench.ExpectRecovery();
}

TEST(ScanJob, HostCancelBeforeTheFirstReadAsksForNoImage)
{
    // With 0 the page is ready at the first look, with 5 it is still being prepared when the
    // cancel comes.
    for (const unsigned preparingReads : {0, 5}) {
        CScannerBench bench({.preparingReads = preparingReads});
        bench.LoadPlaten(SmallPage());
        ASSERT_EQ(bench.Job().StartScan(), S_OK);
        bench.Job().SetCancel(true);

        EXPECT_EQ(ReadSome(bench.Job()), E_SCAN_CANCELLED_HOST);
        EXPECT_EQ(bench.scanner.JobState(), "Canceled");
        // StartScan only creates the job. The image is requested by the first read, which here
        // finds the cancel before it.
        EXPECT_EQ(bench.scanner.CountRequests("GET", kPagePath), 0U);
        bench.ExpectRecovery();
    }
}

// The reader waits for a page that has stopped coming, far less long than the read time-out.
TEST(ScanJob, HostCancelFromAnotherThreadEndsAPageThatHasStoppedComing)
{
    constexpr auto kPatience = std::chrono::seconds(5);
    for (const Rig::Framing framing : {Rig::Framing::FixedLength, Rig::Framing::Chunked}) {
        for (const Rig::Page& page : {LargePage(), AsJpeg(LargePage())}) {
            SCOPED_TRACE(testing::Message()
                         << "framing " << static_cast<int>(framing) << ", format " << static_cast<int>(page.format));
            CScannerBench bench({.framing = framing});
            bench.LoadPlaten(page);
            bench.scanner.Inject(Rig::Fault::Stall);
            IScanJob& job = bench.Job();
            ASSERT_EQ(job.StartScan(), S_OK);

            // Written by the second thread and read by this one only after join(), which orders
            // the two accesses. It is declared before the thread, so it also outlives it.
            std::chrono::steady_clock::time_point cancelled;
            std::jthread user([&] {
                // The cancel must not come before the page has stalled, or the read would not be
                // waiting yet. The limit of a minute turns a fault that fails to occur into a test
                // failure instead of a hang.
                EXPECT_TRUE(bench.scanner.WaitForFault(std::chrono::minutes(1)));
                cancelled = std::chrono::steady_clock::now();
                job.SetCancel(true);
            });
            EXPECT_EQ(bench.ReadPage().result, E_SCAN_CANCELLED_HOST);
            user.join();
            EXPECT_LT(std::chrono::steady_clock::now() - cancelled, kPatience) << "the read waited for its time-out";

            // The job that the driver cancelled itself reads as the host's cancel, and is cancelled once.
            EXPECT_EQ(bench.Stop(), E_SCAN_CANCELLED_HOST);
            EXPECT_EQ(bench.scanner.JobState(), "Canceled");
            EXPECT_EQ(bench.Sent("PUT").size(), 1U);
            // Measured from the same moment as the check after the read, so the read and the stop
            // together have to fit into the five seconds.
            EXPECT_LT(std::chrono::steady_clock::now() - cancelled, kPatience) << "the stop waited for the transfer";
            bench.ExpectRecovery();
        }
    }
}

// The device has not yet written down how the page ended when the stop asks, and still shows the job as processing.
TEST(ScanJob, HostCancelOfAPageThatHasStoppedComingCancelsTheJobOnce)
{
    CScannerBench bench;
    bench.LoadPlaten(LargePage());
    // With these rewrites the job document shows neither the end of the page nor the state
    // Canceled. The stop cannot learn from the device that the cancel has already been sent, so a
    // second PUT would give away a driver that relies on the document alone.
    bench.RewriteDocuments({{kJobPath, "PostScanPage", "Other"}, {kJobPath, ">Canceled<", ">Processing<"}});
    bench.scanner.Inject(Rig::Fault::Stall);
    IScanJob& job = bench.Job();
    ASSERT_EQ(job.StartScan(), S_OK);

    std::jthread user([&] {
        EXPECT_TRUE(bench.scanner.WaitForFault(std::chrono::minutes(1)));
        job.SetCancel(true);
    });
    EXPECT_EQ(bench.ReadPage().result, E_SCAN_CANCELLED_HOST);
    user.join();
    EXPECT_EQ(bench.Stop(), E_SCAN_CANCELLED_HOST);
    EXPECT_EQ(bench.Sent("PUT").size(), 1U);
    // The driver regards the job as over although the device's document still says Processing.
    EXPECT_FALSE(job.IsADFScanJobInProgress());
    bench.ExpectRecovery();
}

// The caller's stop of a page before its end cancels the device job, and the job then reads as cancelled.
TEST(ScanJob, StoppingInMidPageCancelsTheDeviceJob)
{
    for (const bool abort : {false, true}) {
        CScannerBench bench;
        // The second sheet keeps the device from ending the job with the first page.
        bench.LoadFeeder({SmallPage(), SmallPage()});
        // Without the stall, a page this small could arrive completely before the stop, which is
        // the case of the next test.
        bench.scanner.Inject(Rig::Fault::Stall);
        IScanJob& job = bench.Job();
        ASSERT_EQ(job.StartScan(), S_OK);
        ASSERT_EQ(ReadSome(job), S_OK);

        // AbortScan is judged only by its effect on the device and the job, while StopScan must
        // also report the cancel through its result and its flag.
        if (abort) {
            job.AbortScan();
        } else {
            bool cancelled = false;
            EXPECT_EQ(job.StopScan(cancelled, false), E_SCAN_CANCELLED);
            EXPECT_TRUE(cancelled);
        }
        EXPECT_EQ(bench.scanner.JobState(), "Canceled");
        EXPECT_EQ(bench.Sent("PUT").size(), 1U);
        EXPECT_FALSE(job.IsADFScanJobInProgress());
        bench.ExpectRecovery();
    }
}

// The device has sent the whole page before the caller stops it short of its last line, and may have ended the job. The
// stop is the caller's cancel all the same, as it is when the page is still coming; a job that goes on to the next
// sheet is cancelled, one that the device has ended is not. The stop may come while the driver still takes the page's
// last bytes in, or once its answer has ended, as it has on a fast link.
TEST(ScanJob, StoppingInMidPageIsACancelThoughThePageHasAllCome)
{
    // Four rounds: platen or feeder, each stopped with the page's answer possibly still open and
    // again after it has ended.
    for (const auto& [feeder, answerEnded] : {std::pair(false, false), {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(testing::Message() << (feeder ? "the feeder, with a sheet to come" : "the platen")
                                        << (answerEnded ? ", its answer ended" : ""));
        CScannerBench bench;
        const auto capabilities = bench.NewCapabilities();
        const Rig::Page page = SmallPage();
        if (feeder)
            bench.LoadFeeder({page, SmallPage(2)});
        else
            bench.LoadPlaten(page);
        IScanJob& job = bench.Job();
        ASSERT_EQ(job.StartScan(), S_OK);
        ASSERT_EQ(ReadSome(job), S_OK);
        // The page fits in what the driver reads ahead.
        while (bench.scanner.PageBytesSent() < page.data->size())
            std::this_thread::yield();
        // Another request on the device's channel waits for the page's answer to end.
        std::wstring model;
        if (answerEnded) {
            // Success here means that the answer has ended, as the request shares the channel with
            // the page. It can succeed in mid-page only because the driver can take in the whole
            // page without the caller reading on.
            ASSERT_EQ(capabilities->GetModelName(model), S_OK);
        }

        bool cancelled = false;
        EXPECT_EQ(job.StopScan(cancelled, false), E_SCAN_CANCELLED);
        EXPECT_TRUE(cancelled);
        // The feeder has a second sheet, so its job is still alive and gets cancelled. The
        // platen's job has nothing left to do and completes.
        EXPECT_EQ(bench.scanner.JobState(), feeder ? "Canceled" : "Completed");
        // Whether the platen's job is over by the time of the stop depends on timing, so one PUT
        // or none is accepted. For the feeder exactly one is required below.
        EXPECT_LE(bench.Sent("PUT").size(), 1U);
        if (feeder) {
            EXPECT_EQ(bench.Sent("PUT").size(), 1U);
        }
        EXPECT_FALSE(job.IsADFScanJobInProgress());
        bench.ExpectRecovery();
    }
}

// A feeder page's length may be unknown before it has passed, and its job then states no lines: until its data ends,
// the caller's stop is before its last line.
TEST(ScanJob, StoppingAFeederPageThatStatesNoLinesIsACancelUntilItsDataEnds)
{
    for (const bool readToItsEnd : {false, true}) {
        SCOPED_TRACE(readToItsEnd ? "read to its end" : "in mid-page");
        CScannerBench bench;
        // The large page still has data to come after 1000 bytes, while the small one is read to
        // its end.
        const Rig::Page page = readToItsEnd ? SmallPage() : LargePage();
        bench.LoadFeeder({page});
        bench.RewriteDocuments({{kJobPath, "<ImageHeight>" + std::to_string(page.height) + "<", "<ImageHeight>0<"}});
        ASSERT_EQ(bench.Job().StartScan(), S_OK);
        if (readToItsEnd) {
            // S_FALSE marks the end of the page's data, whereas S_OK means that the read may go
            // on.
            EXPECT_EQ(bench.ReadPage().result, S_FALSE);
        } else {
            ASSERT_EQ(ReadSome(bench.Job()), S_OK);
        }

        // Starts as the opposite of what is expected, so the stop has to write the flag in both
        // rounds.
        bool cancelled = readToItsEnd;
        EXPECT_EQ(bench.Job().StopScan(cancelled, false), readToItsEnd ? S_OK : E_SCAN_CANCELLED);
        EXPECT_EQ(cancelled, !readToItsEnd);
        EXPECT_EQ(bench.scanner.JobState(), readToItsEnd ? "Completed" : "Canceled");
        EXPECT_EQ(bench.Sent("PUT").size(), readToItsEnd ? 0U : 1U);
        bench.ExpectRecovery();
    }
}

// The device sends on behind the page's last line. The driver gives the rest up and cancels the job itself, which is no
// cancel of the caller's.
// A page that goes on behind the lines that its job states is given up by the caller's stop before its last line, a
// cancel, and by the driver from its last line on, a failure. The rest is more than the driver reads ahead.
TEST(ScanJob, StoppingBehindTheLastLineOfAPageThatGoesOnFailsIt)
{
    const Rig::Page page = LargePage();
    constexpr DWORD kStatedLines = 400;
    // Three bytes a pixel, as the page is in colour. Asking for 399, 400 or 401 times this places
    // the stop before, at or behind the stated end.
    const DWORD lineBytes = 3 * page.width;
    const struct {
        const char* name;
        // The page really has 1400 lines while its job states 400. After 399 the stop is the
        // caller's cancel; from 400 on the caller has had what was stated, and the surplus counts
        // as a failure.
        DWORD lines;
        HRESULT stop;
    } cases[] = {
        {"a line short", kStatedLines - 1, E_SCAN_CANCELLED},
        {"at its last line", kStatedLines, E_FAIL},
        {"a line more", kStatedLines + 1, E_FAIL},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CScannerBench bench;
        bench.LoadPlaten(page);
        bench.RewriteDocuments(
            {{kJobPath, "<ImageHeight>1400<", "<ImageHeight>" + std::to_string(kStatedLines) + "<"}});
        IScanJob& job = bench.Job();
        ASSERT_EQ(job.StartScan(), S_OK);
        EXPECT_EQ(ReadSome(job, test.lines * lineBytes), S_OK);

        bool cancelled = test.stop == E_FAIL;
        EXPECT_EQ(job.StopScan(cancelled, false), test.stop);
        // The device job ends as Canceled in all three cases. The flag tells whose decision it
        // was: true for the caller, false when the driver gave the page up.
        EXPECT_EQ(cancelled, test.stop != E_FAIL);
        EXPECT_EQ(bench.scanner.JobState(), "Canceled");
        bench.ExpectRecovery();
    }
}

TEST(ScanJob, KeepingTheDeviceJobDiscardsTheRestOfThePage)
{
    CScannerBench bench;
    // As wide as the front but only 10 lines long, with data of its own, so remains of the front
    // cannot pass for it.
    const Rig::Page back = Rig::NoisePage(Rig::ColorMode::Color, LargePage().width, 10);
    bench.LoadFeeder({LargePage(), back}, /*duplex=*/true);
    ASSERT_EQ(bench.Job().StartScan(), S_OK);
    ASSERT_EQ(ReadSome(bench.Job()), S_OK);

    // Keeping the job means that the rest of the front is taken in and thrown away, so that the
    // back can follow on the same job. S_OK and the missing PUT show that this is no cancel.
    EXPECT_EQ(bench.Stop(/*keepDeviceJob=*/true), S_OK);
    bench.ExpectPage(back);
    EXPECT_TRUE(bench.Sent("PUT").empty());
}

TEST(ScanJob, HostCancelFromAnotherThreadEndsTheWaitForAKeptPage)
{
    CScannerBench bench;
    bench.LoadFeeder({SmallPage(), SmallPage()}, /*duplex=*/true);
    bench.scanner.Inject(Rig::Fault::Stall);
    IScanJob& job = bench.Job();
    ASSERT_EQ(job.StartScan(), S_OK);
    ASSERT_EQ(ReadSome(job), S_OK);

    // The count is captured before the thread starts, and thus before Stop can pause. The future
    // needs a name: the destructor of one from std::async waits for its task, so a discarded one
    // would block here for pauses that only the Stop below brings about.
    const auto canceller = std::async(std::launch::async, [&, before = bench.clock.Pauses()] {
        // Three further pauses show that Stop is already waiting for the stalled page.
        while (bench.clock.Pauses() < before + 3)
            std::this_thread::yield();
        job.SetCancel(true);
    });
    EXPECT_EQ(bench.Stop(/*keepDeviceJob=*/true), E_SCAN_CANCELLED_HOST);
    EXPECT_EQ(bench.scanner.JobState(), "Canceled");
    EXPECT_EQ(bench.Sent("PUT").size(), 1U);
}

// The device never writes down how the page ended, so both waits would take their whole time.
TEST(ScanJob, HostCancelFromAnotherThreadEndsTheWaitsForHowAPageEnded)
{
    CScannerBench bench;
    bench.LoadFeeder({SmallPage(), SmallPage()});
    bench.RewriteDocuments({{kJobPath, "PostScanPage", "Other"}});
    IScanJob& job = bench.Job();
    ASSERT_EQ(job.StartScan(), S_OK);

    const unsigned before = bench.clock.Pauses();
    // Set before the second thread exists, so that the third pause from here cannot slip by. The
    // driver is held in it until GoOn.
    bench.clock.HoldInPause(before + 3);
    const auto canceller = std::async(std::launch::async, [&] {
        while (bench.clock.Pauses() < before + 3)
            std::this_thread::yield();
        job.SetCancel(true);
        // Only after SetCancel, so that the driver finds the cancel as soon as the pause ends.
        bench.clock.GoOn();
    });
    const PageRead page = bench.ReadPage();
    // The cancel arrives while the driver waits to learn how the page ended. The data is already
    // complete, so the read still succeeds, and the cancel is reported by the stop.
    EXPECT_EQ(page.result, S_FALSE);
    EXPECT_TRUE(page.data == *SmallPage().data);
    EXPECT_EQ(bench.Stop(), E_SCAN_CANCELLED_HOST);
    // The held pause is the third; one more is tolerated.
    EXPECT_LE(bench.clock.Pauses(), before + 4) << "a wait went on after the cancel";
    EXPECT_EQ(bench.scanner.JobState(), "Canceled");
    EXPECT_FALSE(job.IsADFScanJobInProgress());
}

TEST(ScanJob, AbortBetweenPagesCancelsTheRestOfTheStack)
{
    CScannerBench bench;
    bench.LoadFeeder({SmallPage(), SmallPage()});
    bench.ExpectPage(SmallPage());
    // No page is open at this point, but the device job still has the second sheet to come, and
    // that is what gets cancelled.
    bench.Job().AbortScan();
    EXPECT_EQ(bench.scanner.JobState(), "Canceled");
    EXPECT_EQ(bench.Job().GetPageNumber(), 0U);
}

TEST(ScanJob, SurvivesCallsOutOfOrder)
{
    CScannerBench bench;
    bench.LoadPlaten(LargePage());
    IScanJob& job = bench.Job();
    bench.scanner.ClearLog();
    // Reading without a start is an error, while stopping without one is harmless and gives S_OK.
    // Neither sends a request, as the empty log shows.
    EXPECT_EQ(ReadSome(job), E_SCAN_INVALID_STATE);
    EXPECT_EQ(bench.Stop(), S_OK);
    EXPECT_TRUE(bench.scanner.Log().empty());

    // The next start finds a page that was never stopped.
    ASSERT_EQ(job.StartScan(), S_OK);
    ASSERT_EQ(ReadSome(job), S_OK);
    bench.ExpectRecovery();
}

TEST(ScanJob, RequestsOfItsReaderInMidPageFailAndSpareThePage)
{
    CScannerBench bench;
    const auto capabilities = bench.NewCapabilities();
    const auto walkup = bench.NewWalkupScan();
    // Subscribed before the page starts, so that Unsubscribe has something to undo, both in
    // mid-page and afterwards.
    ASSERT_EQ(walkup->Subscribe(nullptr), S_OK);
    const Rig::Page page = LargePage();
    bench.LoadPlaten(page);
    bench.clock.SetImpatient(true);
    ASSERT_EQ(bench.Job().StartScan(), S_OK);
    ASSERT_EQ(ReadSome(bench.Job(), 1000), S_OK);

    bench.scanner.ClearLog();
    // Starts as true to show that IsAdfReady clears it when it reports E_SCAN_BUSY.
    bool answer = true;
    DWORD eventType = 0;
    std::wstring model;
    WalkupScanSettings settings;
    EXPECT_EQ(bench.Job().IsAdfReady(answer), E_SCAN_BUSY);
    EXPECT_FALSE(answer);
    EXPECT_EQ(capabilities->GetModelName(model), E_FAIL);
    EXPECT_EQ(walkup->IsScanEventReceived(&answer, &eventType), E_FAIL);
    EXPECT_EQ(walkup->GetWalkupScanSettings(&settings, nullptr), E_FAIL);
    EXPECT_EQ(walkup->Unsubscribe(nullptr), E_FAIL);
    EXPECT_EQ(bench.Service().OpenSession(nullptr, 0), S_OK);
    EXPECT_EQ(bench.Service().CloseSession(), S_OK);
    // The failed calls were turned away before anything was sent, and opening and closing a
    // session needs no request either. That is why the page below is still whole.
    EXPECT_TRUE(bench.scanner.Log().empty());

    const PageRead rest = bench.ReadPage();
    EXPECT_EQ(rest.result, S_FALSE);
    // ReadSome has taken the first 1000 bytes, so the comparison starts behind them.
    EXPECT_TRUE(std::ranges::equal(rest.data, std::span(*page.data).subspan(1000)));
    EXPECT_EQ(bench.Stop(), S_OK);
    // The same calls succeed once the page has been stopped, so the failures above leave nothing
    // behind.
    EXPECT_EQ(capabilities->GetModelName(model), S_OK);
    EXPECT_EQ(walkup->Unsubscribe(nullptr), S_OK);
}

TEST(ScanJob, ARequestInMidPageWaitsForAPageThatFitsTheRing)
{
    CScannerBench bench;
    bench.LoadPlaten(SmallPage());
    bench.clock.SetImpatient(true);
    ASSERT_EQ(bench.Job().StartScan(), S_OK);
    ASSERT_EQ(ReadSome(bench.Job()), S_OK);

    bool ready = true;
    // The request gets the device's real answer instead of E_SCAN_BUSY: the page of 360000 bytes
    // can be taken in completely, which frees the channel. The feeder is empty because the page
    // lies on the platen.
    EXPECT_EQ(bench.Job().IsAdfReady(ready), E_SCAN_ADF_EMPTY);
    EXPECT_EQ(bench.ReadPage().result, S_FALSE);
}

TEST(ScanJob, ReleasedInMidPageLeavesTheDeviceUsable)
{
    CScannerBench bench;
    bench.LoadPlaten(LargePage());
    ASSERT_EQ(bench.Job().StartScan(), S_OK);
    ASSERT_EQ(ReadSome(bench.Job()), S_OK);
    // Neither StopScan nor AbortScan comes first, so the release itself has to deal with the open
    // page.
    bench.Disconnect();
    bench.ExpectRecovery();
}

TEST(ScanJob, FromAFactoryWithoutAServiceCannotStart)
{
    const auto factory = XVUtils::DisposablePtr<IScanJobFactory>::Adopt(Create_KOSM_Scan_JobFactory(nullptr));
    XVUtils::DisposablePtr<IScanJob> job;
    // The job can be created without a service; the lack shows only when it is used. The walk-up
    // interface below is refused at its creation, and its pointer stays null.
    ASSERT_EQ(factory->CreateScanJob(job.put()), S_OK);
    bool ready = true;
    EXPECT_EQ(job->StartScan(), E_FAIL);
    EXPECT_EQ(job->IsAdfReady(ready), E_SCAN_UNKNOWN);

    XVUtils::DisposablePtr<IWalkupScan> walkupScan;
    EXPECT_EQ(factory->CreateWalkupScanInterface(walkupScan.put()), E_INVALIDARG);
    EXPECT_FALSE(walkupScan);
}
