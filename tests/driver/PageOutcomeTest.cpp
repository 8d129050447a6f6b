// How a page ended, through the whole driver: the driver core, the scan session and the scan job, over the simulated
// scanner on the simulated computer's USB port and on the network, and through the exported scan job as another
// program calls it.

#include "driver/RestScan2.h"
#include "driver/RestStiHandler.h"
#include "driver/VorelRest.h"
#include "rig/frontend/FrontEnd.h"
#include "tests/devicemodel/ScannerBench.h"
#include "tests/support/Outcome.h"

#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <thread>

using namespace TestSupport;
using namespace XVDeviceModel;
using Rig::ScanSource;

namespace {

constexpr Outcome kCancelled = Failure(TERR_CANCEL_PRESSED);
constexpr Outcome kEndOfPage = Failure(TERR_SCANNER_END_OF_PAGE);
constexpr Outcome kFailed = Failure(TERR_UNKNOWN);
constexpr Outcome kPlatenEnd{S_FALSE, TERR_NONE};
// The next page of a feeder job whose device has cancelled it, at its start.
constexpr Outcome kJobCancelled{E_SCAN_CANCELLED, TERR_CANCEL_PRESSED};

// What the exported job's StopScan gives: its result, and whether the job was cancelled at the device.
struct JobStop {
    HRESULT result = S_OK;
    bool fpCancel = false;
    bool operator==(const JobStop&) const = default;
};

std::ostream& operator<<(std::ostream& out, const JobStop& stop)
{
    return out << "0x" << std::hex << stop.result << std::dec << (stop.fpCancel ? " with" : " without") << " bFPCancel";
}

constexpr JobStop kJobDone{S_OK, false};
constexpr JobStop kJobFailed{E_FAIL, false};
constexpr JobStop kJobHostsCancel{E_SCAN_CANCELLED_HOST, false};
constexpr JobStop kJobCancel{E_SCAN_CANCELLED, true};

// The real driver core and scan session, which find the bench's device by its name.
class CDriver final : public CVorelRestScanner {
public:
    CDriver() : m_handler(nullptr, &session) { SetDriverObjects(nullptr, &session, &m_handler); }
    ~CDriver() override { CloseOwnSessions(); }

    STDMETHODIMP QueryInterface(REFIID, void**) override { return E_NOTIMPL; }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    XVRestScan::CRestScan2 session;

private:
    XVRestScan::CRestStiHandler m_handler;
};

// Who ends the page, and when.
enum class Who {
    NoOne,  // the page is read to its end
    Caller, // stops the page at its half
    Host,   // cancels at the page's half, and the next read ends it
    // Likewise, and the front end then starts the next page without stopping this one: the start clears the host's
    // flag before it stops the page. Through the exported job, the host's flag is cleared and the page stopped.
    HostThenStart,
    // The device sends on behind a feeder page's lines, and the driver gives up the rest. Through the exported job,
    // the caller stops the page once it has read all the lines that the job states.
    Driver,
    Panel, // the user cancels at the device once the page has been read to its end
};

enum class Exchange {
    Whole,
    Cut,    // at half the body, just after the user has cancelled at the panel
    Silent, // likewise, but the device falls silent
    // At half the body; the user cancels at the panel once the driver has seen the failure, and the job, even one that
    // had ended, reads as cancelled at the device.
    CutThenPanel,
    // At half the body, which the caller has not read to when it stops the page; nobody cancels at the panel.
    CutAhead,
    AnswerLost, // the device cancels the job, and its answer to the cancel is lost
    LostAtEnd,  // the device reports the page cancelled by its client at its end, though nobody cancelled it
    LostAtStart,
    LostAtNext, // the device reports the feeder job cancelled by its client at the next page's start
    // The device has sent all of a page that fits in what the driver reads ahead before the host's cancel or the
    // caller's stop, however slow the link.
    SentWhole,
};

// What the device's job documents say of a cancel, once there is one.
enum class Report {
    AsItIs,      // the job Canceled, the page cancelled by whoever did it
    Processing,  // the page cancelled, the job still Processing
    AtTheDevice, // the job Canceled, and the page cancelled at the device, whoever did it
    JobCanceled, // a page cancelled by its client in a job that reads Canceled, whatever state the job is in
};

struct Row {
    const char* name;
    ScanSource source;
    Who who;
    Exchange exchange;
    Outcome end;      // of the read that ends the page; for a back side, of its start, which reads it whole
    Outcome stop;     // of the call that stops the page
    unsigned cancels; // that reached the device
    std::optional<Outcome> next = {}; // of the next page's start in the feeder job
    Report report = Report::AsItIs;
    // Of the exported job's stop, where the page is run through the exported job. Its next page's start is the
    // driver's to tell.
    std::optional<JobStop> job = {};
};

const Row kRows[] = {
    {"platen, nobody", ScanSource::Platen, Who::NoOne, Exchange::Whole, kPlatenEnd, kSuccess, 0, std::nullopt,
     Report::AsItIs, kJobDone},
    {"platen, the caller's stop", ScanSource::Platen, Who::Caller, Exchange::Whole, kSuccess, kCancelled, 1,
     std::nullopt, Report::AsItIs, kJobCancel},
    {"platen, the caller's stop, its answer lost", ScanSource::Platen, Who::Caller, Exchange::AnswerLost, kSuccess,
     kCancelled, 1, std::nullopt, Report::AsItIs, kJobCancel},
    {"platen, the host's cancel", ScanSource::Platen, Who::Host, Exchange::Whole, kCancelled, kCancelled, 1,
     std::nullopt, Report::AsItIs, kJobHostsCancel},
    {"platen, the panel, then cut", ScanSource::Platen, Who::Panel, Exchange::Cut, kCancelled, kCancelled, 0,
     std::nullopt, Report::AsItIs, kJobCancel},
    // The device falls silent for as long as the page's read waits, by the real clock.
    {"platen, the panel, then silent", ScanSource::Platen, Who::Panel, Exchange::Silent, kCancelled, kCancelled, 0,
     std::nullopt, Report::AsItIs, kJobCancel},
    {"platen, nobody's cancel at its end", ScanSource::Platen, Who::NoOne, Exchange::LostAtEnd, kFailed, kFailed, 0,
     std::nullopt, Report::AsItIs, kJobFailed},
    {"platen, nobody's cancel at its start", ScanSource::Platen, Who::NoOne, Exchange::LostAtStart, kFailed, kSuccess,
     1, std::nullopt, Report::AsItIs, kJobDone},

    {"feeder, nobody", ScanSource::Feeder, Who::NoOne, Exchange::Whole, kEndOfPage, kSuccess, 0, kSuccess,
     Report::AsItIs, kJobDone},
    {"feeder, the panel behind its last line", ScanSource::Feeder, Who::Panel, Exchange::Whole, kEndOfPage, kCancelled,
     0, kJobCancelled, Report::AsItIs, kJobCancel},
    {"feeder, the driver's own", ScanSource::Feeder, Who::Driver, Exchange::Whole, kEndOfPage, kFailed, 1, kSuccess,
     Report::AsItIs, kJobFailed},
    {"feeder, the driver's own, its answer lost", ScanSource::Feeder, Who::Driver, Exchange::AnswerLost, kEndOfPage,
     kFailed, 1, kSuccess, Report::AsItIs, kJobFailed},
    {"feeder, the caller's stop", ScanSource::Feeder, Who::Caller, Exchange::Whole, kSuccess, kCancelled, 1,
     kJobCancelled, Report::AsItIs, kJobCancel},
    {"feeder, the caller's stop, its answer lost", ScanSource::Feeder, Who::Caller, Exchange::AnswerLost, kSuccess,
     kCancelled, 1, kJobCancelled, Report::AsItIs, kJobCancel},
    {"feeder, the host's cancel", ScanSource::Feeder, Who::Host, Exchange::Whole, kCancelled, kCancelled, 1,
     std::nullopt, Report::AsItIs, kJobHostsCancel},
    {"feeder, the panel, then cut", ScanSource::Feeder, Who::Panel, Exchange::Cut, kCancelled, kCancelled, 0,
     kJobCancelled, Report::AsItIs, kJobCancel},
    // The feeder's page ends at its length, before the device has told how it ended.
    {"feeder, nobody's cancel at its end", ScanSource::Feeder, Who::NoOne, Exchange::LostAtEnd, kEndOfPage, kFailed, 0,
     std::nullopt, Report::AsItIs, kJobFailed},
    {"feeder, nobody's cancel at its start", ScanSource::Feeder, Who::NoOne, Exchange::LostAtStart, kFailed, kSuccess,
     1, std::nullopt, Report::AsItIs, kJobDone},
    {"feeder, nobody's cancel at the next page's start", ScanSource::Feeder, Who::NoOne, Exchange::LostAtNext,
     kEndOfPage, kSuccess, 0, kFailed, Report::AsItIs, kJobDone},

    {"back side, nobody", ScanSource::Duplex, Who::NoOne, Exchange::Whole, kSuccess, kSuccess, 0, kSuccess,
     Report::AsItIs, kJobDone},
    {"back side, the panel behind its last line", ScanSource::Duplex, Who::Panel, Exchange::Whole, kSuccess, kCancelled,
     0, kJobCancelled, Report::AsItIs, kJobCancel},
    {"back side, the panel, then cut", ScanSource::Duplex, Who::Panel, Exchange::Cut, kCancelled, kCancelled, 0,
     kJobCancelled, Report::AsItIs, kJobCancel},
    {"back side, nobody's cancel at its end", ScanSource::Duplex, Who::NoOne, Exchange::LostAtEnd, kFailed, kFailed, 0,
     std::nullopt, Report::AsItIs, kJobFailed},
    // The driver has read the back side whole at its start, which tells nothing of the lines that the caller has had.
    {"back side, the caller's stop", ScanSource::Duplex, Who::Caller, Exchange::SentWhole, kSuccess, kCancelled, 1,
     kJobCancelled, Report::AsItIs, kJobCancel},

    // Each canceller once more, with a job that still reads Processing when the page reads cancelled, and nobody's
    // cancel in a job that reads Canceled.
    {"platen, the caller's stop, its job Processing", ScanSource::Platen, Who::Caller, Exchange::Whole, kSuccess,
     kCancelled, 1, std::nullopt, Report::Processing, kJobCancel},
    {"platen, the host's cancel, its job Processing", ScanSource::Platen, Who::Host, Exchange::Whole, kCancelled,
     kCancelled, 1, std::nullopt, Report::Processing, kJobHostsCancel},
    {"feeder, the driver's own, its job Processing", ScanSource::Feeder, Who::Driver, Exchange::Whole, kEndOfPage,
     kFailed, 1, std::nullopt, Report::Processing, kJobFailed},
    {"feeder, the panel behind its last line, its job Processing", ScanSource::Feeder, Who::Panel, Exchange::Whole,
     kEndOfPage, kCancelled, 0, std::nullopt, Report::Processing, kJobCancel},
    {"platen, nobody's cancel at its end, its job Canceled", ScanSource::Platen, Who::NoOne, Exchange::LostAtEnd,
     kFailed, kFailed, 0, std::nullopt, Report::JobCanceled, kJobFailed},

    // A page that the driver failed or gave up, which the device then reports cancelled at the device, is the driver's.
    {"platen, cut, then the panel", ScanSource::Platen, Who::NoOne, Exchange::CutThenPanel, kFailed, kFailed, 0,
     std::nullopt, Report::AsItIs, kJobFailed},
    // A failed page whose job still reads Processing has the job cancelled.
    {"platen, cut, then the panel, its job Processing", ScanSource::Platen, Who::NoOne, Exchange::CutThenPanel, kFailed,
     kFailed, 1, std::nullopt, Report::Processing, kJobFailed},
    {"feeder, cut, then the panel", ScanSource::Feeder, Who::NoOne, Exchange::CutThenPanel, kFailed, kFailed, 0,
     std::nullopt, Report::AsItIs, kJobFailed},
    {"feeder, the driver's own, then reported at the device", ScanSource::Feeder, Who::Driver, Exchange::Whole,
     kEndOfPage, kFailed, 1, kSuccess, Report::AtTheDevice, kJobFailed},
    // The host's cancel stays the host's once the next start has cleared the host's flag, and the next page starts.
    {"platen, the host's cancel, then the next start", ScanSource::Platen, Who::HostThenStart, Exchange::Whole,
     kCancelled, kSuccess, 1, std::nullopt, Report::AsItIs, kJobHostsCancel},
    {"feeder, the host's cancel, then the next start", ScanSource::Feeder, Who::HostThenStart, Exchange::Whole,
     kCancelled, kSuccess, 1, std::nullopt, Report::AsItIs, kJobHostsCancel},
    {"feeder, the host's cancel, then the next start, its job Processing", ScanSource::Feeder, Who::HostThenStart,
     Exchange::Whole, kCancelled, kSuccess, 1, std::nullopt, Report::Processing, kJobHostsCancel},
    // A stop short of the last line reads the same whether or not the device has sent the rest, and the job that goes
    // on to its next sheet is cancelled.
    {"feeder, the caller's stop, the page sent whole", ScanSource::Feeder, Who::Caller, Exchange::SentWhole, kSuccess,
     kCancelled, 1, kJobCancelled, Report::AsItIs, kJobCancel},
    // A page whose exchange failed before the caller's stop is the driver's failure, though the caller had not seen it.
    {"feeder, the caller's stop, then cut", ScanSource::Feeder, Who::Caller, Exchange::CutAhead, kSuccess, kFailed, 1,
     std::nullopt, Report::AsItIs, kJobFailed},
    {"feeder, the host's cancel, the page sent whole", ScanSource::Feeder, Who::Host, Exchange::SentWhole, kCancelled,
     kCancelled, 1, std::nullopt, Report::AsItIs, kJobHostsCancel},
};

// Who runs the page: the front end through the driver, or another program through the exported scan job.
enum class Front { Driver, ExportedJob };

using Case = std::tuple<Row, Link, Front>;

// The device sends a feeder page taller than the caller asked for, and states more lines than that in its job.
constexpr DWORD kStatedLines = 600;

class PageOutcome : public testing::TestWithParam<Case> {
protected:
    const Row& row = std::get<Row>(GetParam());
    const Link link = std::get<Link>(GetParam());
    const Front front = std::get<Front>(GetParam());

    template <typename Method, typename... Arguments>
    Outcome Call(Method method, Arguments... arguments)
    {
        return Invoke(*driver, method, handle, arguments...);
    }

    void Open(const Rig::ScanRequest& request)
    {
        const DWORD ioType = link == Link::Network ? T_DEVICE_IO_NETWORK : T_DEVICE_IO_USB;
        std::wstring stiIndex = bench.StiIndex();
        ASSERT_EQ(Invoke(*driver, &IScanner::OpenScannerSession, stiIndex.data(), ioType, &handle), kSuccess);
        ASSERT_EQ(Call(&IScanner::LockScanner, T_LOCK_PROCESS, 0), kSuccess);
        SCANNER_CAPABILITIES platen{};
        ASSERT_EQ(Call(&IScanner::GetScannerCapabilities, &platen), kSuccess);
        if (request.source != ScanSource::Platen) {
            ADF3_CAPABILITIES feeder{};
            ASSERT_EQ(Call(&IADF3::GetADF3Capabilities, &feeder), kSuccess);
            const DWORD duplex = request.source == ScanSource::Duplex ? T_ADF_DUPLEX : 0;
            ASSERT_EQ(Call(&IADF2::SetADFOptions, DWORD{T_ADF_MULTIPAGE_FLOW} | duplex), kSuccess);
        }
        SCANNER_PARAMETERS parameters = Rig::ParametersFor(request);
        ASSERT_EQ(Call(&IScanner::SetScannerParameters, &parameters), kSuccess);
        ASSERT_EQ(Call(&IScanner::GetBufferInfo, &parameters, &shape), kSuccess);
        if (request.source != ScanSource::Platen) {
            ASSERT_EQ(Call(&IADF3::ADFStartJob), kSuccess);
        }
    }

    Outcome Read(DWORD lines)
    {
        Rig::Bytes buffer(size_t{lines} * shape.dwBytesPerLine);
        return Call(&IScanner::ReadScan, buffer.data(), static_cast<DWORD>(buffer.size()));
    }

    // All of the page that is left, and one line more. Behind a platen page's good lines its failure is told by the
    // next read.
    Outcome ReadToTheEnd()
    {
        const Outcome outcome = Read(shape.dwPixelHeight + 1);
        return outcome == kSuccess ? Read(1) : outcome;
    }

    // One interceptor does all that the row asks of the device, since a second would take the first one's place.
    void SetUpDevice(unsigned pageNumber)
    {
        std::vector<std::pair<std::regex, std::string>> rewrites;
        const auto rewrite = [&](const char* pattern, const char* replacement) {
            rewrites.emplace_back(std::regex(pattern), replacement);
        };
        // Once the user has cancelled at the panel, which comes before any other rewrite.
        std::vector<std::pair<std::regex, std::string>> afterThePanel;
        bool pressAtThePage = false;
        unsigned lostAnswers = 0;
        switch (row.exchange) {
        case Exchange::Whole:
        case Exchange::LostAtNext:
        case Exchange::SentWhole:
            // The device holds the rest of a page that must still be coming until the job's cancel, however fast the
            // link.
            if (IsStillComing())
                bench.scanner.Inject(Rig::Fault::Stall, {.page = pageNumber});
            break;
        case Exchange::Cut:
        case Exchange::Silent:
        case Exchange::CutThenPanel:
            bench.scanner.Inject(row.exchange == Exchange::Silent ? Rig::Fault::SilentInBody : Rig::Fault::Cut,
                                 {.page = pageNumber});
            pressAtThePage = row.exchange != Exchange::CutThenPanel;
            if (row.exchange == Exchange::CutThenPanel) {
                afterThePanel.emplace_back(std::regex("UploadCompleted"), "CanceledByDevice");
                afterThePanel.emplace_back(std::regex("<([a-z]+:)?JobState>Completed<"), "<$1JobState>Canceled<");
            }
            break;
        case Exchange::CutAhead:
            bench.scanner.Inject(Rig::Fault::Cut, {.page = pageNumber});
            break;
        case Exchange::AnswerLost:
            if (IsStillComing())
                bench.scanner.Inject(Rig::Fault::Stall, {.page = pageNumber});
            lostAnswers = 1;
            break;
        case Exchange::LostAtEnd:
            rewrite("UploadCompleted", "CanceledByClient");
            break;
        case Exchange::LostAtStart:
            rewrite("ReadyToUpload", "CanceledByClient");
            break;
        }
        // Only the job's state before the page's is rewritten, so that the job's own JobStateUpdate stays.
        switch (row.report) {
        case Report::AsItIs:
            break;
        case Report::Processing:
            rewrite("<([a-z]+:)?JobState>Canceled<", "<$1JobState>Processing<");
            break;
        case Report::AtTheDevice:
            rewrite("CanceledByClient", "CanceledByDevice");
            break;
        case Report::JobCanceled:
            rewrite("<([a-z]+:)?JobState>[A-Za-z]+<(?=[\\s\\S]*CanceledByClient)", "<$1JobState>Canceled<");
            break;
        }
        // The device sends a page taller than the caller asked for, whose rest is more than the driver reads ahead.
        // Only the driver core knows that it has given the caller all the lines it asked for: the job states more.
        if (row.who == Who::Driver) {
            bench.scanner.SendInstead(Rig::NoisePage(Rig::ColorMode::Color, SmallPage().width, 4000, 9),
                                      {.page = pageNumber});
            rewrite("<ImageHeight>300<", "<ImageHeight>600<");
        }

        const auto answered = std::make_shared<std::atomic<unsigned>>(0);
        bench.scanner.SetInterceptor([=, this](const Rig::ScannerRequest& request, Rig::ScannerResponse& response) {
            if (pressAtThePage && request.method == "GET" && request.target.starts_with(kPagePath))
                bench.scanner.PressCancel();
            if (request.method == "PUT" && request.target.starts_with(kJobPath) && (*answered)++ < lostAnswers)
                response = {500};
            if (request.target.starts_with(kJobPath) && panelPressed) {
                for (const auto& [pattern, replacement] : afterThePanel)
                    response.body = std::regex_replace(response.body, pattern, replacement);
            }
            if (request.target.starts_with(kJobPath)) {
                for (const auto& [pattern, replacement] : rewrites)
                    response.body = std::regex_replace(response.body, pattern, replacement);
            }
        });
    }

    void ThroughTheDriver(const Rig::Page& page, const std::vector<Rig::Page>& sheets);
    void ThroughTheExportedJob(const Rig::Page& page, const std::vector<Rig::Page>& sheets);

    // At a quarter of the page.
    bool StopsEarly() const { return row.who == Who::Caller || row.who == Who::Host || row.who == Who::HostThenStart; }
    // The device holds the page at its half.
    bool IsStillComing() const
    {
        return StopsEarly() && row.exchange != Exchange::SentWhole && row.exchange != Exchange::CutAhead;
    }

    // The caller stops the page only once the device has broken its connection.
    void WaitUntilCut() const
    {
        if (row.exchange == Exchange::CutAhead) {
            EXPECT_TRUE(bench.scanner.WaitForFault(std::chrono::minutes(1)));
        }
    }

    void WaitUntilSentWhole(const Rig::Page& page) const
    {
        while (row.exchange == Exchange::SentWhole && bench.scanner.PageBytesSent() < page.data->size())
            std::this_thread::yield();
    }

    void PressCancelAtThePanel()
    {
        bench.scanner.PressCancel();
        panelPressed = true;
    }

    bool PanelPressedBeforeTheStop() const
    {
        return (row.who == Who::Panel && row.exchange == Exchange::Whole) || row.exchange == Exchange::CutThenPanel;
    }

    std::atomic<bool> panelPressed = false; // read by the device's threads, so it outlives the bench
    CScannerBench bench{{}, {}, link};
    std::optional<CDriver> driver{std::in_place};
    DWORD handle = 0xDEAD;
    BUFFER_INFO shape{};
};

void PageOutcome::ThroughTheDriver(const Rig::Page& page, const std::vector<Rig::Page>& sheets)
{
    if (row.source == ScanSource::Platen)
        bench.scanner.LoadPlaten(page);
    else
        bench.scanner.LoadFeeder(sheets);
    const Rig::ScanRequest request = Rig::RequestFor(page, row.source);
    unsigned pageNumber = 1;
    Open(request);
    if (row.source == ScanSource::Duplex) {
        ASSERT_EQ(Call(&IScanner::StartScan), kSuccess);
        ASSERT_EQ(ReadToTheEnd(), kEndOfPage);
        ASSERT_EQ(Call(&IScanner::StopScan), kSuccess);
        pageNumber = 2;
    }
    SetUpDevice(pageNumber);

    const Outcome started = Call(&IScanner::StartScan);
    if (row.source == ScanSource::Duplex) {
        EXPECT_EQ(started, row.end);
        if (started == kSuccess && row.who == Who::Caller) {
            ASSERT_EQ(Read(shape.dwPixelHeight / 4), kSuccess);
        } else if (started == kSuccess) {
            EXPECT_EQ(ReadToTheEnd(), kEndOfPage);
        }
    } else {
        ASSERT_EQ(started, kSuccess);
        const bool hostCancels = row.who == Who::Host || row.who == Who::HostThenStart;
        if (StopsEarly()) {
            ASSERT_EQ(Read(shape.dwPixelHeight / 4), kSuccess);
            WaitUntilSentWhole(page);
            WaitUntilCut();
        }
        if (hostCancels) {
            ASSERT_EQ(Call(&IEventNotify::SendAppEvent, T_EVENT_SW_CANCEL), kSuccess);
        }
        if (row.who != Who::Caller) {
            EXPECT_EQ(ReadToTheEnd(), row.end);
        }
    }
    if (PanelPressedBeforeTheStop())
        PressCancelAtThePanel();

    EXPECT_EQ(Call(row.who == Who::HostThenStart ? &IScanner::StartScan : &IScanner::StopScan), row.stop);
    EXPECT_EQ(bench.scanner.CountRequests("PUT", kJobPath), row.cancels);
    if (row.who == Who::HostThenStart)
        Call(&IScanner::StopScan);
    if (row.next) {
        bench.scanner.SetInterceptor({});
        if (row.exchange == Exchange::LostAtNext)
            bench.RewriteDocuments(
                {{kJobPath, ">Processing<", ">Canceled<"}, {kJobPath, "UploadCompleted", "CanceledByClient"}});
        EXPECT_EQ(Call(&IScanner::StartScan), *row.next);
        Call(&IScanner::StopScan);
    }
    if (row.source != ScanSource::Platen)
        Call(&IADF3::ADFEndJob);
    Call(&IScanner::UnlockScanner);
    driver.reset();
}

// The exported job has no driver core around it: its caller reads bytes, and says nothing of the lines it wants.
void PageOutcome::ThroughTheExportedJob(const Rig::Page& page, const std::vector<Rig::Page>& sheets)
{
    driver.reset();
    IScanJob& job = bench.Job();
    if (row.source == ScanSource::Platen)
        bench.LoadPlaten(page);
    else
        bench.LoadFeeder(sheets, row.source == ScanSource::Duplex);
    unsigned pageNumber = 1;
    if (row.source == ScanSource::Duplex) {
        ASSERT_EQ(job.StartScan(), S_OK);
        ASSERT_EQ(bench.ReadPage().result, S_FALSE);
        ASSERT_EQ(bench.Stop(), S_OK);
        pageNumber = 2;
    }
    SetUpDevice(pageNumber);

    ASSERT_EQ(job.StartScan(), S_OK);
    DWORD bytesPerLine = 0;
    ASSERT_EQ(job.get_BytesPerLine(bytesPerLine), S_OK);
    const auto readLines = [&](DWORD lines) {
        Rig::Bytes buffer(size_t{lines} * bytesPerLine);
        DWORD bytesRead = 0;
        return job.ReadScan(buffer.data(), static_cast<DWORD>(buffer.size()), bytesRead);
    };
    const bool hostCancels = row.who == Who::Host || row.who == Who::HostThenStart;
    if (StopsEarly()) {
        ASSERT_EQ(readLines(page.height / 4), S_OK);
        WaitUntilSentWhole(page);
        WaitUntilCut();
    }
    if (hostCancels) {
        job.SetCancel(true);
        EXPECT_EQ(readLines(page.height / 4), E_SCAN_CANCELLED_HOST);
    }
    if (row.who == Who::HostThenStart)
        job.SetCancel(false);
    if (row.who == Who::Driver) {
        ASSERT_EQ(readLines(kStatedLines), S_OK);
    }
    if (row.who == Who::NoOne || row.who == Who::Panel) {
        EXPECT_NE(bench.ReadPage().result, S_OK);
    }
    if (PanelPressedBeforeTheStop())
        PressCancelAtThePanel();

    JobStop stopped{.fpCancel = !row.job->fpCancel};
    stopped.result = job.StopScan(stopped.fpCancel, false);
    EXPECT_EQ(stopped, *row.job);
    EXPECT_EQ(bench.scanner.CountRequests("PUT", kJobPath), row.cancels);
    job.SetCancel(false);
    job.AbortScan();
}

// The page is larger than the driver reads ahead where it must still be coming when the page ends.
TEST_P(PageOutcome, IsTheOneThatTheDriverAndTheDeviceTellTogether)
{
    if (front == Front::ExportedJob && !row.job)
        GTEST_SKIP() << "the row has no outcome of the exported job's stop";
    const Rig::Page page = IsStillComing() ? LargePage() : SmallPage();

    const Rig::Page nextSheet = Rig::NoisePage(page.mode, page.width, 20, 7);
    const std::vector<Rig::Page> sheets = row.source == ScanSource::Duplex
                                              ? std::vector<Rig::Page>{SmallPage(2), page, nextSheet, nextSheet}
                                              : std::vector<Rig::Page>{page, nextSheet};
    if (front == Front::Driver)
        ThroughTheDriver(page, sheets);
    else
        ThroughTheExportedJob(page, sheets);
    bench.ExpectRecovery();
}

std::string CaseName(const testing::TestParamInfo<Case>& test)
{
    std::string name = std::get<Row>(test.param).name;
    name += std::get<Link>(test.param) == Link::Network ? ", network" : ", USB";
    if (std::get<Front>(test.param) == Front::ExportedJob)
        name += ", the exported job";
    for (char& character : name) {
        if (!std::isalnum(static_cast<unsigned char>(character)))
            character = '_';
    }
    return name;
}

// The page's road differs by the link: over the network the communicator frames the body itself and hands the status
// and the header back only with the body's end. So every row runs over both.
INSTANTIATE_TEST_SUITE_P(, PageOutcome,
                         testing::Combine(testing::ValuesIn(kRows), testing::Values(Link::Usb, Link::Network),
                                          testing::Values(Front::Driver, Front::ExportedJob)),
                         CaseName);

} // namespace
