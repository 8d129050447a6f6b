// How a page ended, through the whole driver: the driver core, the scan session and the scan job, over the simulated
// scanner on the simulated computer's USB port.

#include "driver/RestScan2.h"
#include "driver/RestStiHandler.h"
#include "driver/VorelRest.h"
#include "rig/frontend/FrontEnd.h"
#include "tests/devicemodel/ScannerBench.h"
#include "tests/support/Outcome.h"

#include <gtest/gtest.h>

#include <optional>

using namespace TestSupport;
using Rig::ScanSource;

namespace {

constexpr Outcome kCancelled = Failure(TERR_CANCEL_PRESSED);
constexpr Outcome kEndOfPage = Failure(TERR_SCANNER_END_OF_PAGE);
constexpr Outcome kFailed = Failure(TERR_UNKNOWN);
constexpr Outcome kPlatenEnd{S_FALSE, TERR_NONE};
// The next page of a feeder job whose device has cancelled it, at its start.
constexpr Outcome kJobCancelled{XVDeviceModel::E_SCAN_CANCELLED, TERR_CANCEL_PRESSED};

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
    Driver, // the device sends on behind a feeder page's lines, and the driver gives up the rest
    Panel,  // the user cancels at the device once the page has been read to its end
};

enum class Exchange {
    Whole,
    Cut,        // at half the body, just after the user has cancelled at the panel
    Silent,     // likewise, but the device falls silent
    AnswerLost, // the device cancels the job, and its answer to the cancel is lost
    LostAtEnd,  // the device reports the page cancelled by its client at its end, though nobody cancelled it
    LostAtStart,
    LostAtNext, // the device reports the feeder job cancelled by its client at the next page's start
};

struct Row {
    const char* name;
    ScanSource source;
    Who who;
    Exchange exchange;
    Outcome end; // of the read that ends the page; for a back side, of its start, which reads it whole
    Outcome stop;
    unsigned cancels;                 // that reached the device
    std::optional<Outcome> next = {}; // of the next page's start in the feeder job
};

const Row kRows[] = {
    {"platen, nobody", ScanSource::Platen, Who::NoOne, Exchange::Whole, kPlatenEnd, kSuccess, 0},
    {"platen, the caller's stop", ScanSource::Platen, Who::Caller, Exchange::Whole, kSuccess, kCancelled, 1},
    {"platen, the caller's stop, its answer lost", ScanSource::Platen, Who::Caller, Exchange::AnswerLost, kSuccess,
     kCancelled, 1},
    {"platen, the host's cancel", ScanSource::Platen, Who::Host, Exchange::Whole, kCancelled, kCancelled, 1},
    {"platen, the panel, then cut", ScanSource::Platen, Who::Panel, Exchange::Cut, kCancelled, kCancelled, 0},
    // The device falls silent for as long as the page's read waits, by the real clock.
    {"platen, the panel, then silent", ScanSource::Platen, Who::Panel, Exchange::Silent, kCancelled, kCancelled, 0},
    {"platen, nobody's cancel at its end", ScanSource::Platen, Who::NoOne, Exchange::LostAtEnd, kFailed, kFailed, 0},
    {"platen, nobody's cancel at its start", ScanSource::Platen, Who::NoOne, Exchange::LostAtStart, kFailed, kSuccess,
     1},

    {"feeder, nobody", ScanSource::Feeder, Who::NoOne, Exchange::Whole, kEndOfPage, kSuccess, 0, kSuccess},
    {"feeder, the panel behind its last line", ScanSource::Feeder, Who::Panel, Exchange::Whole, kEndOfPage, kCancelled,
     0, kJobCancelled},
    {"feeder, the driver's own", ScanSource::Feeder, Who::Driver, Exchange::Whole, kEndOfPage, kFailed, 1, kSuccess},
    {"feeder, the driver's own, its answer lost", ScanSource::Feeder, Who::Driver, Exchange::AnswerLost, kEndOfPage,
     kFailed, 1, kSuccess},
    {"feeder, the caller's stop", ScanSource::Feeder, Who::Caller, Exchange::Whole, kSuccess, kCancelled, 1,
     kJobCancelled},
    {"feeder, the caller's stop, its answer lost", ScanSource::Feeder, Who::Caller, Exchange::AnswerLost, kSuccess,
     kCancelled, 1, kJobCancelled},
    {"feeder, the host's cancel", ScanSource::Feeder, Who::Host, Exchange::Whole, kCancelled, kCancelled, 1},
    {"feeder, the panel, then cut", ScanSource::Feeder, Who::Panel, Exchange::Cut, kCancelled, kCancelled, 0,
     kJobCancelled},
    // The feeder's page ends at its length, before the device has told how it ended.
    {"feeder, nobody's cancel at its end", ScanSource::Feeder, Who::NoOne, Exchange::LostAtEnd, kEndOfPage, kFailed, 0},
    {"feeder, nobody's cancel at its start", ScanSource::Feeder, Who::NoOne, Exchange::LostAtStart, kFailed, kSuccess,
     1},
    {"feeder, nobody's cancel at the next page's start", ScanSource::Feeder, Who::NoOne, Exchange::LostAtNext,
     kEndOfPage, kSuccess, 0, kFailed},

    {"back side, nobody", ScanSource::Duplex, Who::NoOne, Exchange::Whole, kSuccess, kSuccess, 0, kSuccess},
    {"back side, the panel behind its last line", ScanSource::Duplex, Who::Panel, Exchange::Whole, kSuccess, kCancelled,
     0, kJobCancelled},
    {"back side, the panel, then cut", ScanSource::Duplex, Who::Panel, Exchange::Cut, kCancelled, kCancelled, 0,
     kJobCancelled},
    {"back side, nobody's cancel at its end", ScanSource::Duplex, Who::NoOne, Exchange::LostAtEnd, kFailed, kFailed, 0},
};

class PageOutcome : public testing::TestWithParam<Row> {
protected:
    template <typename Method, typename... Arguments>
    Outcome Call(Method method, Arguments... arguments)
    {
        return Invoke(*driver, method, handle, arguments...);
    }

    void Open(const Rig::ScanRequest& request)
    {
        ASSERT_EQ(Invoke(*driver, &IScanner::OpenScannerSession, bench.printer.stiIndex.data(), DWORD{T_DEVICE_IO_USB},
                         &handle),
                  kSuccess);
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

    void SetUpExchange(const Row& row, unsigned pageNumber)
    {
        switch (row.exchange) {
        case Exchange::Whole:
        case Exchange::LostAtNext:
            break;
        case Exchange::Cut:
        case Exchange::Silent:
            bench.scanner.Inject(row.exchange == Exchange::Cut ? Rig::Fault::Cut : Rig::Fault::SilentInBody,
                                 {.page = pageNumber});
            bench.scanner.SetInterceptor([this](const Rig::ScannerRequest& request, Rig::ScannerResponse&) {
                if (request.method == "GET" && request.target.starts_with(kPagePath))
                    bench.scanner.PressCancel();
            });
            break;
        case Exchange::AnswerLost:
            bench.AnswerWith("PUT", kJobPath, 500, 1);
            break;
        case Exchange::LostAtEnd:
            bench.RewriteDocuments({{kJobPath, "UploadCompleted", "CanceledByClient"}});
            break;
        case Exchange::LostAtStart:
            bench.RewriteDocuments({{kJobPath, "ReadyToUpload", "CanceledByClient"}});
            break;
        }
    }

    CScannerBench bench;
    std::optional<CDriver> driver{std::in_place};
    DWORD handle = 0xDEAD;
    BUFFER_INFO shape{};
};

// The page is larger than the driver reads ahead where it must still be coming when the page ends.
TEST_P(PageOutcome, IsTheOneThatTheDriverAndTheDeviceTellTogether)
{
    const Row& row = GetParam();
    const bool stillComing = row.who == Who::Caller || row.who == Who::Host;
    const Rig::Page page = stillComing ? LargePage() : SmallPage();
    const Rig::ScanRequest request = Rig::RequestFor(page, row.source);

    unsigned pageNumber = 1;
    const Rig::Page nextSheet = Rig::NoisePage(page.mode, page.width, 20, 7);
    if (row.source == ScanSource::Platen)
        bench.scanner.LoadPlaten(page);
    else if (row.source == ScanSource::Feeder)
        bench.scanner.LoadFeeder({page, nextSheet});
    else
        bench.scanner.LoadFeeder({SmallPage(2), page, nextSheet, nextSheet});
    Open(request);
    if (row.source == ScanSource::Duplex) {
        ASSERT_EQ(Call(&IScanner::StartScan), kSuccess);
        ASSERT_EQ(ReadToTheEnd(), kEndOfPage);
        ASSERT_EQ(Call(&IScanner::StopScan), kSuccess);
        pageNumber = 2;
    }
    SetUpExchange(row, pageNumber);
    // The device sends a page taller than the caller asked for, whose rest is more than the driver reads ahead. Only
    // the driver core knows that it has given the caller all the lines it asked for: the job states more.
    if (row.who == Who::Driver) {
        bench.scanner.SendInstead(Rig::NoisePage(page.mode, page.width, 4000, 9), {.page = pageNumber});
        bench.RewriteDocuments({{kJobPath, "<ImageHeight>300<", "<ImageHeight>600<"}});
    }

    const Outcome started = Call(&IScanner::StartScan);
    if (row.source == ScanSource::Duplex) {
        EXPECT_EQ(started, row.end);
        if (started == kSuccess) {
            EXPECT_EQ(ReadToTheEnd(), kEndOfPage);
        }
    } else {
        ASSERT_EQ(started, kSuccess);
        const bool stopsAtHalf = row.who == Who::Caller || row.who == Who::Host;
        if (stopsAtHalf) {
            ASSERT_EQ(Read(shape.dwPixelHeight / 2), kSuccess);
        }
        if (row.who == Who::Host) {
            ASSERT_EQ(Call(&IEventNotify::SendAppEvent, T_EVENT_SW_CANCEL), kSuccess);
        }
        if (row.who != Who::Caller) {
            EXPECT_EQ(ReadToTheEnd(), row.end);
        }
    }
    if (row.who == Who::Panel && row.exchange == Exchange::Whole)
        bench.scanner.PressCancel();

    EXPECT_EQ(Call(&IScanner::StopScan), row.stop);
    EXPECT_EQ(bench.scanner.CountRequests("PUT", kJobPath), row.cancels);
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
    bench.ExpectRecovery();
}

INSTANTIATE_TEST_SUITE_P(, PageOutcome, testing::ValuesIn(kRows), [](const auto& test) {
    std::string name = test.param.name;
    for (char& character : name) {
        if (!std::isalnum(static_cast<unsigned char>(character)))
            character = '_';
    }
    return name;
});

} // namespace
