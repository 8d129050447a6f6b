// How a page that the caller stops ended, through the DLL over each link: whose a cancel was is what the driver did,
// whether or not the device's answer to it came.

#include "tests/endtoend/EndToEnd.h"
#include "tests/support/Outcome.h"

#include <chrono>
#include <thread>

using namespace Rig;
using namespace TestSupport;
using namespace XVWinApi;

namespace {

constexpr Outcome kCancelled = Failure(TERR_CANCEL_PRESSED);

class PageStop : public CEachLinkSessionTest {
protected:
    void BeginJob(ScanSource source, const Page& page, std::vector<Page> pages = {})
    {
        Load(source, pages.empty() ? std::vector<Page>{page, NoisePage(page.mode, page.width, 20, 2)} : pages);
        const ScanRequest request = RequestFor(page, source);
        SCANNER_PARAMETERS parameters = ParametersFor(request);
        ASSERT_EQ(Invoke(*object, &IScanner::OpenScannerSession, deviceId.data(), ioType, &session), kSuccess);
        ASSERT_EQ(Call(&IScanner::LockScanner, T_LOCK_PROCESS, 0), kSuccess);
        SCANNER_CAPABILITIES platen{};
        ASSERT_EQ(Call(&IScanner::GetScannerCapabilities, &platen), kSuccess);
        if (source == ScanSource::Feeder) {
            ADF3_CAPABILITIES feeder{};
            ASSERT_EQ(Call(&IADF3::GetADF3Capabilities, &feeder), kSuccess);
            ASSERT_EQ(Call(&IADF2::SetADFOptions, DWORD{T_ADF_MULTIPAGE_FLOW}), kSuccess);
        }
        if (source == ScanSource::Duplex) {
            ADF3_CAPABILITIES feeder{};
            ASSERT_EQ(Call(&IADF3::GetADF3Capabilities, &feeder), kSuccess);
            ASSERT_EQ(Call(&IADF2::SetADFOptions, DWORD{T_ADF_MULTIPAGE_FLOW | T_ADF_DUPLEX}), kSuccess);
        }
        COMPRESSION_CAPABILITIES compression{};
        ASSERT_EQ(Call(&ICompression::GetCompressionCapabilities, &compression), kSuccess);
        ASSERT_EQ(Call(&ICompression::SetCompressionType,
                       DWORD{page.format == PageFormat::Jpeg ? T_COMPRESS_JPEG : T_COMPRESS_NONE}),
                  kSuccess);
        ASSERT_EQ(Call(&IScanner::SetScannerParameters, &parameters), kSuccess);
        ASSERT_EQ(Call(&IScanner::GetBufferInfo, &parameters, &shape), kSuccess);
        if (source != ScanSource::Platen) {
            ASSERT_EQ(Call(&IADF3::ADFStartJob), kSuccess);
        }
        ASSERT_EQ(Call(&IScanner::StartScan), kSuccess);
    }

    Outcome Read(DWORD lines)
    {
        Bytes buffer(size_t{lines} * shape.dwBytesPerLine);
        return Call(&IScanner::ReadScan, buffer.data(), static_cast<DWORD>(buffer.size()));
    }

    void ExpectAGoodScanByAnotherObject()
    {
        Call(&IScanner::UnlockScanner);
        Call(&IScanner::CloseScannerSession);
        CFrontEnd frontEnd = OpenFrontEnd();
        ExpectAGoodScan(frontEnd);
    }

    BUFFER_INFO shape{};
};

INSTANTIATE_TEST_SUITE_P(, PageStop, EachLink(), testing::PrintToStringParamName());

} // namespace

// A simplex feeder page that has ended at its length, after which the user cancels at the panel: the driver made no
// cancel, so the stop and the next page's start tell the user's.
TEST_P(PageStop, BehindAFeederPagesLastLineACancelAtThePanelIsTheUsers)
{
    const Page page = NoisePage(ColorMode::Gray, 200, 100);
    ASSERT_NO_FATAL_FAILURE(BeginJob(ScanSource::Feeder, page));
    EXPECT_EQ(Read(shape.dwPixelHeight + 1), Failure(TERR_SCANNER_END_OF_PAGE));
    scanner.PressCancel();

    EXPECT_EQ(Call(&IScanner::StopScan), kCancelled);
    EXPECT_EQ(Call(&IScanner::StartScan), (Outcome{static_cast<HRESULT>(0x83E8EBFC), TERR_CANCEL_PRESSED}));
    Call(&IScanner::StopScan);
    Call(&IADF3::ADFEndJob);
    EXPECT_EQ(scanner.CountRequests("PUT", "/Jobs/JobList/"), 0U);
    ExpectAGoodScanByAnotherObject();
}

// The caller stops a page at a quarter of its lines, and the device holds the rest of it until the job is cancelled.
// The device cancels the job, and the connection breaks in place of its answer: the cancel is still the caller's.
TEST_P(PageStop, ACallersStopWhoseCancelIsNotAnsweredIsACancel)
{
    const Page page = NoisePage(ColorMode::Color, 2000, 1400);
    scanner.Inject(Fault::Stall, {.times = 1});
    ASSERT_NO_FATAL_FAILURE(BeginJob(ScanSource::Platen, page));
    ASSERT_EQ(Read(shape.dwPixelHeight / 4), kSuccess);
    // The job's cancel is the next request that the device reads.
    scanner.BreakExchange(1, Breakage::ConnectionLost);

    EXPECT_EQ(Call(&IScanner::StopScan), kCancelled);
    EXPECT_EQ(scanner.CountRequests("PUT", "/Jobs/JobList/"), 1U);
    EXPECT_EQ(scanner.JobState(), "Canceled");
    ExpectAGoodScanByAnotherObject();
}

// The device has sent the whole page, which fits in what the driver reads ahead, before the caller stops it at a
// quarter of its lines. The stop is the caller's cancel as above. The device has ended a platen job by then; a feeder
// job that goes on to its next sheet is cancelled. A JPEG page this small may come to the decoder in one read, so that
// its data has ended before the caller's first lines.
TEST_P(PageStop, ACallersStopOfAPageThatHasAllComeIsACancel)
{
    for (const auto& [source, format] : {std::pair{ScanSource::Platen, PageFormat::Raw},
                                         {ScanSource::Feeder, PageFormat::Raw},
                                         {ScanSource::Platen, PageFormat::Jpeg},
                                         {ScanSource::Feeder, PageFormat::Jpeg}}) {
        SCOPED_TRACE(std::string(source == ScanSource::Feeder ? "the feeder" : "the platen") +
                     (format == PageFormat::Jpeg ? ", JPEG" : ", raw"));
        scanner.ClearLog();
        const std::uint64_t sentBefore = scanner.PageBytesSent();
        const Page page = format == PageFormat::Jpeg ? PatternJpeg(ColorMode::Gray, 128, 400, 3)
                                                     : NoisePage(ColorMode::Color, 1000, 400, 3);
        ASSERT_NO_FATAL_FAILURE(BeginJob(source, page, {page, page}));
        ASSERT_EQ(Read(shape.dwPixelHeight / 4), kSuccess);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (scanner.PageBytesSent() < sentBefore + page.data->size() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
        ASSERT_EQ(scanner.PageBytesSent(), sentBefore + page.data->size());

        EXPECT_EQ(Call(&IScanner::StopScan), kCancelled);
        if (source == ScanSource::Feeder) {
            EXPECT_EQ(Call(&IScanner::StartScan), (Outcome{static_cast<HRESULT>(0x83E8EBFC), TERR_CANCEL_PRESSED}));
            Call(&IScanner::StopScan);
            Call(&IADF3::ADFEndJob);
        }
        EXPECT_EQ(scanner.JobState(), source == ScanSource::Feeder ? "Canceled" : "Completed");
        // A cancel may have gone out before the device's last byte reached the driver.
        EXPECT_LE(scanner.CountRequests("PUT", "/Jobs/JobList/"), 1U);
        if (source == ScanSource::Feeder) {
            EXPECT_EQ(scanner.CountRequests("PUT", "/Jobs/JobList/"), 1U);
        }
        ExpectAGoodScanByAnotherObject();
        object = CreateScannerObject();
    }
}

// The driver reads a back side whole at its start, to turn it, so that all of it has come before the caller stops it
// at a quarter of its lines: that is the caller's cancel as on a front side, raw or in JPEG, and the job that goes on
// to its next sheet is cancelled.
TEST_P(PageStop, ACallersStopShortOfABackSidesLastLineIsACancel)
{
    for (const PageFormat format : {PageFormat::Raw, PageFormat::Jpeg}) {
        SCOPED_TRACE(format == PageFormat::Jpeg ? "JPEG" : "raw");
        scanner.ClearLog();
        const auto side = [&](unsigned seed) {
            return format == PageFormat::Jpeg ? PatternJpeg(ColorMode::Color, 1000, 400, seed)
                                              : NoisePage(ColorMode::Color, 1000, 400, seed);
        };
        const Page front = side(3);
        ASSERT_NO_FATAL_FAILURE(BeginJob(ScanSource::Duplex, front, {front, side(4), front, side(4)}));
        ASSERT_EQ(Read(shape.dwPixelHeight + 1), Failure(TERR_SCANNER_END_OF_PAGE));
        ASSERT_EQ(Call(&IScanner::StopScan), kSuccess);
        ASSERT_EQ(Call(&IScanner::StartScan), kSuccess);
        ASSERT_EQ(Read(shape.dwPixelHeight / 4), kSuccess);

        EXPECT_EQ(Call(&IScanner::StopScan), kCancelled);
        EXPECT_EQ(Call(&IScanner::StartScan), (Outcome{static_cast<HRESULT>(0x83E8EBFC), TERR_CANCEL_PRESSED}));
        Call(&IScanner::StopScan);
        Call(&IADF3::ADFEndJob);
        EXPECT_EQ(scanner.JobState(), "Canceled");
        EXPECT_EQ(scanner.CountRequests("PUT", "/Jobs/JobList/"), 1U);
        ExpectAGoodScanByAnotherObject();
        object = CreateScannerObject();
    }
}
