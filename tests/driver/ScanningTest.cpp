#include "rig/frontend/Imaging.h"
#include "tests/driver/CoreFixture.h"
#include "tests/support/FakeClock.h"
#include "tests/support/Watchdog.h"

#include <algorithm>
#include <future>
#include <map>
#include <numeric>
#include <thread>

using namespace std::chrono_literals;
using namespace TestSupport;
using namespace XVDeviceModel;
using Rig::Bytes;

namespace {

constexpr Outcome kEndOfPage = Failure(TERR_SCANNER_END_OF_PAGE);
constexpr Outcome kCancelled = Failure(TERR_CANCEL_PRESSED);
constexpr Outcome kRefused = Failure(TERR_INVALID_PARAMETER);
constexpr DWORD kWidth = 16; // grey, so bytes and pixels are the same

Bytes Noise(unsigned lines, unsigned seed = 1)
{
    return *Rig::NoisePage(Rig::ColorMode::Gray, kWidth, lines, seed).data;
}

Bytes Lines(const Bytes& page, size_t first, size_t count)
{
    return {page.begin() + first * kWidth, page.begin() + (first + count) * kWidth};
}

Bytes Turned(const Bytes& page)
{
    return {page.rbegin(), page.rend()};
}

// The lines asked for, the lines that the device has, the lines of each read and the reads before the end.
struct FeederEnd {
    DWORD length, onDevice, perRead, goodReads;
};
constexpr FeederEnd kFeederEnds[] = {{22, 30, 11, 2}, {22, 30, 15, 1}, {22, 12, 5, 2}, {22, 10, 5, 2}};

class Scanning : public CCoreTest {
protected:
    void SetUp() override
    {
        OpenAndLock();
        ReadCapabilities();
    }

    void Prepare(WORD method, DWORD length, DWORD options = 0, DWORD top = 0)
    {
        SCANNER_PARAMETERS parameters = Parameters(GREYSCALE, kWidth, length, method);
        parameters.dwTop = top;
        parameters.dwScanOptions = scanOptions;
        parameters.wYResolution = yResolution;
        ASSERT_EQ(Set(parameters), kSuccess);
        ASSERT_EQ(Call(&IADF2::SetADFOptions, options), kSuccess);
    }

    Outcome Start(Bytes data, HRESULT ending = S_FALSE, DWORD lineBytes = kWidth)
    {
        device.pages = {{std::move(data), lineBytes, ending}};
        return Call(&IScanner::StartScan);
    }

    Outcome StartPage(FakePage page)
    {
        device.pages = {std::move(page)};
        return Call(&IScanner::StartScan);
    }

    // Leaves a duplex job at the point where the next page is a back side.
    void PassAFrontSide(DWORD length, DWORD top = 0)
    {
        Call(&IADF3::ADFEndJob);
        Prepare(T_METHOD_ADF, length, T_ADF_DUPLEX, top);
        Call(&IADF3::ADFStartJob);
        ASSERT_EQ(Start({}), kSuccess);
        ASSERT_EQ(Call(&IScanner::StopScan), kSuccess);
    }

    // Appends to `received`, and checks that the rest of the buffer is white.
    Outcome Read(DWORD lines)
    {
        Bytes buffer(lines * kWidth, 0x55);
        DWORD size = 0xDEAD;
        const Outcome outcome = Call(&IScanner::ReadScanEx, buffer.data(), lines * kWidth, &size);
        EXPECT_EQ(Bytes(buffer.begin() + size, buffer.end()), Bytes(buffer.size() - size, 0xFF));
        received.insert(received.end(), buffer.begin(), buffer.begin() + size);
        return outcome;
    }

    Bytes ReadToTheEnd(Outcome expected = kEndOfPage, DWORD lines = 50)
    {
        received.clear();
        Outcome outcome;
        for (int reads = 0; reads < 1000 && outcome == kSuccess; ++reads)
            outcome = Read(lines);
        EXPECT_EQ(outcome, expected);
        return received;
    }

    // A feeder page ends at its length or with its data, whichever comes first.
    void ReadAFeederPage(const FeederEnd& test)
    {
        ASSERT_EQ(Start(Noise(test.onDevice)), kSuccess);
        received.clear();
        for (DWORD read = 0; read < test.goodReads; ++read)
            EXPECT_EQ(Read(test.perRead), kSuccess);
        EXPECT_EQ(Read(test.perRead), kEndOfPage);
        EXPECT_EQ(received, Lines(Noise(test.onDevice), 0, std::min(test.length, test.onDevice)));
    }

    Bytes received;
    // Of the pages that Prepare sets up.
    DWORD scanOptions = 0;
    WORD yResolution = 300;
};

class JpegScanning : public Scanning {
protected:
    void SetUp() override
    {
        Scanning::SetUp();
        Call(&ICompression::SetCompressionType, T_COMPRESS_JPEG);
    }

    static Bytes Jpeg(unsigned lines, Rig::ColorMode mode = Rig::ColorMode::Gray, unsigned width = kWidth)
    {
        return *Rig::EncodeJpeg(Rig::NoisePage(mode, width, lines)).data;
    }

    // The same data under a frame header that states another size.
    static Bytes WithFrame(Bytes jpeg, unsigned width, unsigned height)
    {
        const BYTE sof[] = {0xFF, 0xC0};
        const auto frame = std::ranges::search(jpeg, sof).begin();
        EXPECT_NE(frame, jpeg.end());
        const BYTE size[] = {static_cast<BYTE>(height >> 8), static_cast<BYTE>(height), static_cast<BYTE>(width >> 8),
                             static_cast<BYTE>(width)};
        std::ranges::copy(size, frame + 5);
        return jpeg;
    }

    static Bytes WithoutEoi(Bytes jpeg)
    {
        EXPECT_EQ(Bytes(jpeg.end() - 2, jpeg.end()), (Bytes{0xFF, 0xD9}));
        jpeg.resize(jpeg.size() - 2);
        return jpeg;
    }

    // The frame leaves the height to a DNL segment behind the data.
    static Bytes WithDnl(Bytes jpeg, unsigned lines)
    {
        jpeg = WithoutEoi(WithFrame(std::move(jpeg), kWidth, 0));
        const Bytes dnl = {0xFF, 0xDC, 0, 4, static_cast<BYTE>(lines >> 8), static_cast<BYTE>(lines), 0xFF, 0xD9};
        jpeg.insert(jpeg.end(), dnl.begin(), dnl.end());
        return jpeg;
    }

    // Reads until a read does not succeed.
    Outcome ReadAll(DWORD lines = 7)
    {
        received.clear();
        Outcome outcome;
        for (int reads = 0; reads < 1000 && outcome == kSuccess; ++reads)
            outcome = Read(lines);
        return outcome;
    }

    // What a page of this many lines decodes to.
    Bytes Decoded(unsigned lines)
    {
        Prepare(T_METHOD_FLATBED, lines);
        Start(Jpeg(lines));
        const Bytes page = ReadToTheEnd({S_FALSE}, lines + 1);
        Call(&IScanner::StopScan);
        EXPECT_EQ(page.size(), lines * kWidth);
        return page;
    }

    const XVWinApi::CComApartment apartment{COINIT_MULTITHREADED};
};

} // namespace

TEST_F(Scanning, AFlatbedPageEndsWithSFalseAndAPartialLineIsDropped)
{
    Prepare(T_METHOD_FLATBED, 30);
    Bytes page = Noise(26);
    page.pop_back();
    ASSERT_EQ(Start(page), kSuccess);
    EXPECT_EQ(ReadToTheEnd({S_FALSE}, 10), Lines(page, 0, 25));
    EXPECT_EQ(Call(&IScanner::StopScan), kSuccess);
    EXPECT_EQ(device.jobs, 0);
}

TEST_F(Scanning, AFeederPageEndsAtItsLengthOrWithItsData)
{
    for (const FeederEnd& test : kFeederEnds) {
        Prepare(T_METHOD_ADF, test.length);
        ReadAFeederPage(test);
        Call(&IScanner::StopScan);
    }

    SCANNER_PARAMETERS halfALine = Parameters(GREYSCALE, kWidth, 1, T_METHOD_ADF);
    halfALine.wYResolution = 150;
    Set(halfALine);
    Start(Noise(5));
    EXPECT_EQ(ReadToTheEnd().size(), 0u) << "GetBufferInfo promises no line";
}

TEST_F(Scanning, NoPageGivesMoreLinesThanGetBufferInfoPromised)
{
    Prepare(T_METHOD_FLATBED, 10);
    ASSERT_EQ(Start(Noise(26)), kSuccess);
    EXPECT_EQ(ReadToTheEnd({S_FALSE}, 4), Lines(Noise(26), 0, 10));
    received.clear();
    EXPECT_EQ(Read(1), Outcome{S_FALSE});
    EXPECT_EQ(received, Bytes());
    Call(&IScanner::StopScan);

    // 301/300 inch are 150.5 lines, of which GetBufferInfo promises 150.
    yResolution = 150;
    Prepare(T_METHOD_ADF, 301);
    ASSERT_EQ(Start(Noise(200)), kSuccess);
    EXPECT_EQ(ReadToTheEnd(), Lines(Noise(200), 0, 150));
    Call(&IScanner::StopScan);

    PassAFrontSide(301);
    ASSERT_EQ(Start(Noise(200)), kSuccess);
    EXPECT_EQ(ReadToTheEnd(), Lines(Turned(Noise(200)), 0, 150));
    Call(&IScanner::StopScan);
}

// The end of a platen page is read, though it has given all its lines: the page may fail there.
TEST_F(Scanning, APlatenPageThatFailsBehindItsLastLineFailsItsLastRead)
{
    for (const DWORD linesPerRead : {4ul, 5ul}) {
        SCOPED_TRACE(linesPerRead);
        Prepare(T_METHOD_FLATBED, 10);
        ASSERT_EQ(Start(Noise(10), E_FAIL), kSuccess);
        EXPECT_EQ(ReadToTheEnd(Failure(TERR_UNKNOWN), linesPerRead), Lines(Noise(10), 0, 10));
        Call(&IScanner::StopScan);
    }
}

// The duplex twin: the front of a sheet ends as a simplex page does, and only its back is read whole.
// Behind its promised lines a platen page may go on: however much of it is left, the rest is read and thrown away, and
// the job is kept to tell how the page ended. A page stopped before its lines costs its job, and so does a simplex
// feeder page, whose job would otherwise wait for the rest to be asked for.
TEST_F(Scanning, APlatenPageThatGoesOnBehindItsPromisedLinesKeepsItsJob)
{
    const struct {
        WORD method;
        DWORD onDevice, read;
        const char* stop;
    } cases[] = {{T_METHOD_FLATBED, 40, 10, "stop+keep"},
                 {T_METHOD_FLATBED, 10, 10, "stop+keep"},
                 {T_METHOD_FLATBED, 40, 9, "stop"},
                 {T_METHOD_ADF, 40, 10, "stop+driver"}};
    for (const auto& [method, onDevice, read, stop] : cases) {
        SCOPED_TRACE(testing::Message() << method << ": " << read << " of " << onDevice);
        Prepare(method, 10);
        ASSERT_EQ(Start(Noise(onDevice)), kSuccess);
        Read(read);
        device.TakeHistory();
        EXPECT_EQ(Call(&IScanner::StopScan), kSuccess);
        EXPECT_EQ(device.TakeHistory(), stop);
    }
}

// The side of a duplex sheet follows from its number, so that a page whose number is not the next of its job cannot be
// placed. Its job is ended.
TEST_F(Scanning, APageNumberedOutOfTurnFailsItsStart)
{
    const struct {
        const char* name;
        WORD method;
        DWORD options;
        bool backSide;
        DWORD number;
    } cases[] = {{"platen", T_METHOD_FLATBED, 0, false, 2},
                 {"feeder", T_METHOD_ADF, 0, false, 0},
                 {"front side as a back", T_METHOD_ADF, T_ADF_DUPLEX, false, 2},
                 {"back side as a front", T_METHOD_ADF, T_ADF_DUPLEX, true, 3},
                 {"back side numbered again", T_METHOD_ADF, T_ADF_DUPLEX, true, 1}};
    for (const auto& [name, method, options, backSide, number] : cases) {
        SCOPED_TRACE(name);
        Call(&IADF3::ADFEndJob);
        if (backSide)
            PassAFrontSide(10);
        else
            Prepare(method, 10, options);
        device.TakeHistory();
        EXPECT_EQ(StartPage({.data = Noise(10), .lineBytes = kWidth, .number = number}), Failure(TERR_UNKNOWN));
        EXPECT_EQ(device.TakeHistory(), "start abort");
        Call(&IScanner::StopScan);
    }
    Call(&IADF3::ADFEndJob);
    PassAFrontSide(10);
    EXPECT_EQ(StartPage({.data = Noise(10), .lineBytes = kWidth, .number = 2}), kSuccess);
    EXPECT_EQ(ReadToTheEnd(), Turned(Noise(10)));
}

TEST_F(Scanning, AFrontSideEndsAtItsLengthOrWithItsData)
{
    for (const FeederEnd& test : kFeederEnds) {
        SCOPED_TRACE(testing::Message() << test.onDevice << " lines read " << test.perRead << " at a time");
        Call(&IADF3::ADFEndJob);
        Prepare(T_METHOD_ADF, test.length, T_ADF_DUPLEX);
        Call(&IADF3::ADFStartJob);
        ReadAFeederPage(test);
        device.TakeHistory();
        Call(&IScanner::StopScan);
        EXPECT_EQ(device.TakeHistory(), test.length <= test.onDevice ? "stop+keep" : "stop");
    }
}

TEST_F(Scanning, ShortDeviceLinesArePaddedAndImpossibleOnesRefused)
{
    BYTE buffer[2 * kWidth];
    EXPECT_EQ(Call(&IScanner::ReadScan, buffer, kWidth), kRefused);

    Prepare(T_METHOD_FLATBED, 10);
    Start({1, 2, 3, 4}, S_FALSE, 2);
    EXPECT_EQ(Call(&IScanner::ReadScan, buffer, kWidth * 3 / 2), kRefused);
    EXPECT_EQ(Read(2), kSuccess);
    Bytes padded(2 * kWidth, 0xFF);
    std::iota(&padded[0], &padded[2], 1);
    std::iota(&padded[kWidth], &padded[kWidth + 2], 3);
    EXPECT_EQ(received, padded);

    for (const DWORD lineBytes : {0ul, kWidth + 1}) {
        Start(Noise(4), S_FALSE, lineBytes);
        EXPECT_EQ(Read(2), kRefused);
    }
}

TEST_F(Scanning, ABackSideIsTurnedAndCutToTheAreaAskedFor)
{
    const struct {
        DWORD length, top, onDevice, first, count; // the last two count in the turned side
    } cases[] = {{300, 0, 300, 0, 300}, {300, 0, 128, 0, 128}, {100, 20, 300, 20, 100}, {300, 250, 300, 250, 50},
                 {300, 0, 400, 0, 300}, {900, 0, 400, 0, 400}, {300, 5000, 300, 0, 0},  {300, MAXDWORD, 300, 0, 0}};
    for (const auto& [length, top, onDevice, first, count] : cases) {
        SCOPED_TRACE(testing::Message() << length << " " << top << " " << onDevice);
        PassAFrontSide(length, top);
        ASSERT_EQ(Start(Noise(onDevice)), kSuccess);
        EXPECT_EQ(ReadToTheEnd(), Lines(Turned(Noise(onDevice)), first, count));
        EXPECT_EQ(Call(&IScanner::StopScan), kSuccess);
    }
}

// In pixels, the length and the top of the area count lines already.
TEST_F(Scanning, AFeederAreaInPixelsGivesTheLinesAskedFor)
{
    scanOptions = T_PIXELCOORDINATES;
    for (const WORD resolution : {150, 600}) {
        SCOPED_TRACE(resolution);
        yResolution = resolution;
        Prepare(T_METHOD_ADF, 20);
        ASSERT_EQ(Start(Noise(150)), kSuccess);
        EXPECT_EQ(ReadToTheEnd(), Lines(Noise(150), 0, 20));
        Call(&IScanner::StopScan);

        PassAFrontSide(50, 10);
        ASSERT_EQ(Start(Noise(150)), kSuccess);
        EXPECT_EQ(ReadToTheEnd(), Lines(Turned(Noise(150)), 10, 50));
        Call(&IScanner::StopScan);
    }
}

TEST_F(Scanning, AShortBackSideNeitherCutsTheNextPageNorIsReadPastItsEnd)
{
    PassAFrontSide(300);
    Start(Noise(10));
    Prepare(T_METHOD_ADF, 300, T_ADF_DUPLEX);
    EXPECT_EQ(ReadToTheEnd(), Turned(Noise(10)));
    Call(&IScanner::StopScan);

    Start(Noise(300));
    Call(&IScanner::StopScan);
    Start(Noise(10));
    Call(&IScanner::StopScan);
    Start(Noise(400));
    EXPECT_EQ(ReadToTheEnd(), Lines(Noise(400), 0, 300));
    device.TakeHistory();
    Call(&IScanner::StopScan);
    EXPECT_EQ(device.TakeHistory(), "stop+keep");
}

TEST_F(Scanning, ABackSideThatCannotBeStoredFailsEveryRead)
{
    PassAFrontSide(300);
    EXPECT_EQ(Start(Noise(200), E_SCAN_ADF_JAM), Failure(TERR_ADF_JAMMED));
    EXPECT_EQ(ReadToTheEnd(Failure(TERR_ADF_JAMMED)), Bytes());
    Call(&IScanner::StopScan);
    EXPECT_EQ(device.jobs, 1) << "the feeder job holds it still";

    // Lines that no read could take are refused before the side takes its memory (4 GB for the largest).
    for (const DWORD lineBytes : std::initializer_list<DWORD>{0, kWidth + 1, MAXDWORD / 400, MAXDWORD / 400 + 1}) {
        PassAFrontSide(300);
        EXPECT_EQ(Start({}, S_FALSE, lineBytes), kRefused);
        EXPECT_EQ(Read(1), kRefused);
        Call(&IScanner::StopScan);
    }
}

TEST_F(Scanning, TheJobsFailuresBecomeErrorCodes)
{
    Prepare(T_METHOD_FLATBED, 10);
    const std::pair<HRESULT, DWORD> cases[] = {{E_SCAN_CANCELLED, TERR_CANCEL_PRESSED},
                                               {E_SCAN_UNKNOWN, TERR_UNKNOWN},
                                               {E_SCAN_BUSY, TERR_RESERVE_BUSY},
                                               {E_SCAN_ADF_EMPTY, TERR_ADF_EMPTY},
                                               {E_SCAN_ADF_JAM, TERR_ADF_JAMMED},
                                               {E_SCAN_ADF_PICK_FAILURE, TERR_ADF_PICK_FAILED},
                                               {E_SCAN_CALIBRATION_FAILURE, TERR_CALIBRATION_FAILED},
                                               {E_SCAN_MOTOR_FAILURE, TERR_CALIBRATION_FAILED},
                                               {E_SCAN_ADF_COVER_OPEN, TERR_ADF_HATCH_OPEN},
                                               {E_SCAN_CALIBRATING, TERR_UNKNOWN}};
    for (const auto& [result, error] : cases) {
        device.startResult = device.stopResult = result;
        EXPECT_EQ(Start({}), (Outcome{result, error}));
        EXPECT_EQ(device.jobs, 0);

        device.startResult = S_OK;
        ASSERT_EQ(Start(Noise(1), result), kSuccess);
        EXPECT_EQ(Read(2), Failure(error));
        EXPECT_EQ(Read(2), Failure(error));
        EXPECT_EQ(Call(&IScanner::StopScan), Failure(error));
    }
    EXPECT_EQ(received, Bytes());
}

// A job that reads as cancelled once its page was stopped was cancelled at the device, or by the caller's stop before
// the page's last line: a cancel. Behind the last line of a feeder page the driver gives up whatever still comes, and
// tells the job so; only the job knows whether it cancelled the rest, and a page whose rest it cancelled has failed.
TEST_F(Scanning, OnlyTheDriversOwnStopBehindAPagesLastLineIsNoCancel)
{
    const struct {
        WORD method;
        DWORD lines;
        std::optional<HRESULT> givenUp; // the job's answer where it has cancelled the rest itself
        const char* stop;
        Outcome outcome;
    } cases[] = {
        {T_METHOD_FLATBED, 5, {}, "stop", kCancelled},
        {T_METHOD_FLATBED, 10, {}, "stop+keep", kCancelled},
        {T_METHOD_ADF, 5, {}, "stop", kCancelled},
        {T_METHOD_ADF, 10, {}, "stop+driver", kCancelled},
        {T_METHOD_ADF, 10, E_FAIL, "stop+driver", Failure(TERR_UNKNOWN)},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << (test.method == T_METHOD_ADF ? "feeder, " : "platen, ") << test.lines
                                        << (test.givenUp ? ", its rest cancelled by the job" : ""));
        Prepare(test.method, 10);
        ASSERT_EQ(Start(Noise(20)), kSuccess);
        EXPECT_HRESULT_SUCCEEDED(Read(test.lines).result);
        device.TakeHistory();
        device.stopResult = E_SCAN_CANCELLED;
        device.givenUpResult = test.givenUp;
        EXPECT_EQ(Call(&IScanner::StopScan), test.outcome);
        EXPECT_EQ(device.TakeHistory(), test.stop);
        device.stopResult = S_OK;
        device.givenUpResult.reset();
        Call(&IADF3::ADFEndJob);
    }
}

TEST_F(Scanning, NoExceptionLeavesAMethod)
{
    Prepare(T_METHOD_FLATBED, 10);
    Start(Noise(10));
    device.onRead = [] { throw std::bad_alloc(); };
    EXPECT_EQ(Read(1), Failure(TERR_OUT_OF_MEMORY));
    device.onRead = [] { throw 1; };
    EXPECT_EQ(Read(1), Failure(TERR_UNKNOWN));
    Call(&IScanner::StopScan);

    PassAFrontSide(300);
    EXPECT_EQ(Start(Noise(300)), Failure(TERR_UNKNOWN));
    EXPECT_EQ(ReadToTheEnd(Failure(TERR_UNKNOWN)), Bytes());
}

TEST_F(Scanning, ASecondStartStopsThePageBeforeIt)
{
    Prepare(T_METHOD_FLATBED, 10);
    Start(Noise(10, 1));
    Read(1);
    ASSERT_EQ(Start(Noise(10, 2)), kSuccess);
    EXPECT_EQ(ReadToTheEnd({S_FALSE}), Noise(10, 2));
    Call(&IADF3::ADFEndJob);
    EXPECT_EQ(device.jobs, 1);
    Call(&IScanner::StopScan);
    EXPECT_EQ(device.TakeHistory(), "start stop start abort stop+keep");
    EXPECT_EQ(device.jobs, 0);
}

TEST_F(Scanning, ACancelAtTheDeviceEndsTheFeederJob)
{
    PassAFrontSide(10);
    Start(Noise(10));
    device.stopResult = E_SCAN_CANCELLED;
    EXPECT_EQ(Call(&IScanner::StopScan), kCancelled);
    device.TakeHistory();
    EXPECT_EQ(Start({}), (Outcome{E_SCAN_CANCELLED, TERR_CANCEL_PRESSED}));
    Call(&IADF3::ADFEndJob);
    EXPECT_EQ(Start({}), kSuccess);
    EXPECT_EQ(device.TakeHistory(), "abort start");
}

TEST_F(Scanning, ACancelReachesACallInProgressAndLastsUntilTheNextStart)
{
    const auto cancelFromAnotherThread = [this] {
        EXPECT_EQ(
            std::async(std::launch::async, [this] { return Call(&IEventNotify::SendAppEvent, T_EVENT_SW_CANCEL); })
                .get(),
            kSuccess);
    };
    Prepare(T_METHOD_FLATBED, 10);
    device.onNewJob = cancelFromAnotherThread;
    EXPECT_EQ(Start(Noise(10)), (Outcome{E_SCAN_CANCELLED, TERR_CANCEL_PRESSED}));
    device.onNewJob = nullptr;

    ASSERT_EQ(Start(Noise(10)), kSuccess);
    Call(&IEventNotify::SendAppEvent, T_EVENT_SW_PAUSE);
    EXPECT_EQ(Read(1), kSuccess);
    device.onRead = cancelFromAnotherThread;
    EXPECT_EQ(Read(1), kCancelled);
    EXPECT_EQ(Call(&IScanner::StopScan), kCancelled);

    device.onRead = nullptr;
    Start(Noise(10));
    EXPECT_EQ(ReadToTheEnd({S_FALSE}), Noise(10));
}

TEST_F(Scanning, AThreadThatLocksInOrderToCancelDoesNotWaitForTheRead)
{
    Call(&IScanner::CloseScannerSession);
    OpenAndLock(T_DEVICE_IO_NETWORK);
    ReadCapabilities();
    Prepare(T_METHOD_FLATBED, 10);
    Start(Noise(10));

    std::future<void> cancelling;
    device.onRead = [&] {
        cancelling = std::async(std::launch::async, [this] {
            EXPECT_EQ(Call(&IScanner::LockScanner, T_LOCK_PROCESS, 0), kSuccess);
            EXPECT_EQ(Call(&IEventNotify::SendAppEvent, T_EVENT_SW_CANCEL), kSuccess);
            EXPECT_EQ(Call(&IScanner::UnlockScanner), kSuccess);
        });
        EXPECT_EQ(cancelling.wait_for(20s), std::future_status::ready);
    };
    EXPECT_EQ(Read(1), kCancelled);
}

TEST_F(Scanning, CancelsMayRaceWithTheReleaseOfJobs)
{
    const std::jthread canceller([this](const std::stop_token& stop) {
        while (!stop.stop_requested())
            core->session.SetCancel(true);
    });
    for (int job = 0; job < 300; ++job)
        EXPECT_EQ(Get(&IADF::ADFIsReady), TRUE);
}

TEST_F(Scanning, ACloseWaitsForTheReadInProgressAndThenEndsTheJob)
{
    Prepare(T_METHOD_FLATBED, 10);
    Start(Noise(10));
    const CWatchdog watchdog("a close that waited for the read in progress");
    std::future<Outcome> closing;
    device.onRead = [&] {
        closing = std::async(std::launch::async, [this] { return Call(&IScanner::CloseScannerSession); });
        EXPECT_EQ(closing.wait_for(200ms), std::future_status::timeout);
    };
    EXPECT_EQ(Read(1), kSuccess);
    EXPECT_EQ(closing.get(), kSuccess);
    EXPECT_EQ(device.TakeHistory(), "start abort");
}

// Whether the image ends half-way through a read or with it, that read ends the page. An image whose frame leaves its
// height to the end of the data, of a job that states none, may end before the height promised.
TEST_F(JpegScanning, WhiteFollowsTheImage)
{
    const Bytes decoded = Decoded(24);
    Prepare(T_METHOD_FLATBED, 30);
    for (const DWORD linesPerRead : {5, 4, 24}) {
        SCOPED_TRACE(linesPerRead);
        const CFakeClock clock;
        device.emptyReads = 3;
        StartPage({.data = WithFrame(Jpeg(24), kWidth, 0), .lineBytes = kWidth, .imageHeight = 0});
        EXPECT_EQ(ReadToTheEnd({S_FALSE}, linesPerRead), decoded);
        EXPECT_EQ(clock.Slept(), 300u);
        EXPECT_EQ(Read(2), kSuccess);
        Bytes expected = decoded;
        expected.resize(26 * kWidth, 0xFF);
        EXPECT_EQ(received, expected);
        Call(&IScanner::StopScan);
    }
}

TEST_F(JpegScanning, ABackSideEndsWhereItsImageEnds)
{
    for (const unsigned lines : {120, 128, 256, 384}) {
        SCOPED_TRACE(lines);
        Call(&IADF3::ADFEndJob);
        const Bytes expected = Turned(Decoded(lines));
        PassAFrontSide(400);
        ASSERT_EQ(Start(Jpeg(lines)), kSuccess);
        EXPECT_EQ(ReadToTheEnd(), expected);
        Call(&IScanner::StopScan);
    }
}

TEST_F(JpegScanning, AFailureIsNeverFollowedByLines)
{
    Bytes half = Jpeg(200);
    half.resize(half.size() / 2);
    const struct {
        WORD method;
        Bytes data;
        HRESULT ending, stopResult;
        DWORD error;
    } cases[] = {{T_METHOD_ADF, half, E_ABORT, S_OK, TERR_UNKNOWN},
                 {T_METHOD_ADF, half, S_FALSE, E_SCAN_ADF_JAM, TERR_ADF_JAMMED},
                 {T_METHOD_FLATBED, half, S_FALSE, S_OK, TERR_UNKNOWN},
                 {T_METHOD_FLATBED, half, S_FALSE, E_SCAN_CANCELLED, TERR_CANCEL_PRESSED},
                 {T_METHOD_FLATBED, Noise(200), S_FALSE, S_OK, TERR_UNKNOWN}};
    for (const auto& [method, data, ending, stopResult, error] : cases) {
        Prepare(method, 200);
        device.stopResult = stopResult;
        Start(data, ending);
        EXPECT_LT(ReadToTheEnd(Failure(error)).size(), 200 * kWidth);
        EXPECT_EQ(ReadToTheEnd(Failure(error)), Bytes());
        Call(&IScanner::StopScan);
    }
}

TEST_F(JpegScanning, ACancelStopsTheJobAtOnce)
{
    Prepare(T_METHOD_FLATBED, 200);
    Start(Jpeg(200));
    EXPECT_EQ(Read(8), kSuccess);
    device.TakeHistory();
    Call(&IEventNotify::SendAppEvent, T_EVENT_SW_CANCEL);
    EXPECT_EQ(Read(8), kCancelled);
    EXPECT_EQ(device.TakeHistory(), "stop");
}

TEST_F(JpegScanning, AnImageOfAnotherShapeThanTheJobFailsThePage)
{
    using Rig::ColorMode;
    const struct {
        const char* name;
        WORD method;
        Bytes data;
    } cases[] = {
        {"half as wide", T_METHOD_FLATBED, Jpeg(24, ColorMode::Gray, kWidth / 2)},
        {"twice as wide", T_METHOD_ADF, Jpeg(24, ColorMode::Gray, kWidth * 2)},
        {"in colour", T_METHOD_FLATBED, Jpeg(24, ColorMode::Color)},
        {"in colour, from the feeder", T_METHOD_ADF, Jpeg(24, ColorMode::Color)},
        {"taller", T_METHOD_FLATBED, Jpeg(32)},
        {"shorter", T_METHOD_FLATBED, Jpeg(16)},
        {"of the largest frame", T_METHOD_FLATBED, WithFrame(Jpeg(24), 65535, 65535)},
        {"of the largest frame, from the feeder", T_METHOD_ADF, WithFrame(Jpeg(24), 65535, 65535)},
        {"ended before its frame's height", T_METHOD_FLATBED, WithFrame(Jpeg(8), kWidth, 24)},
    };
    for (const auto& [name, method, data] : cases) {
        SCOPED_TRACE(name);
        Prepare(method, 24);
        ASSERT_EQ(Start(data), kSuccess);
        EXPECT_EQ(ReadToTheEnd(Failure(TERR_UNKNOWN)), Bytes());
        EXPECT_EQ(Read(1), Failure(TERR_UNKNOWN));
        device.TakeHistory();
        EXPECT_EQ(Call(&IScanner::StopScan), Failure(TERR_UNKNOWN));
        EXPECT_EQ(device.TakeHistory(), "stop");
    }
}

TEST_F(JpegScanning, ABackSideOfAnotherShapeFailsItsStart)
{
    PassAFrontSide(400);
    EXPECT_EQ(Start(Jpeg(24, Rig::ColorMode::Gray, kWidth / 2)), Failure(TERR_UNKNOWN));
    EXPECT_EQ(ReadToTheEnd(Failure(TERR_UNKNOWN)), Bytes());
    EXPECT_EQ(Call(&IScanner::StopScan), Failure(TERR_UNKNOWN));
}

// The feeder learns the height of a page only as it passes, and the platen's may be left to the end of the data where
// its job states none.
TEST_F(JpegScanning, APageOfUnknownHeightEndsWithItsData)
{
    const Bytes decoded = Decoded(24);
    const struct {
        WORD method;
        Bytes data;
        Outcome end;
        std::optional<DWORD> jobHeight;
    } cases[] = {{T_METHOD_ADF, Jpeg(24), kEndOfPage},
                 {T_METHOD_ADF, WithFrame(Jpeg(24), kWidth, 300), kEndOfPage},
                 {T_METHOD_FLATBED, WithFrame(Jpeg(24), kWidth, 0), {S_FALSE}, 0}};
    for (const auto& [method, data, end, jobHeight] : cases) {
        Prepare(method, 30);
        ASSERT_EQ(StartPage({.data = data, .lineBytes = kWidth, .imageHeight = jobHeight}), kSuccess);
        EXPECT_EQ(ReadToTheEnd(end, 7), decoded);
        EXPECT_EQ(Call(&IScanner::StopScan), kSuccess);
    }
}

// A feeder page is as long as its job says at the page's end: a JPEG page with fewer rows fails, as a raw page with
// fewer bytes does, whatever its frame says, and so does one whose data ends without EOI, which may have ended
// anywhere. A job that describes a short sheet as short, or says nothing, leaves the page as its image is.
TEST_F(JpegScanning, AFeederPageIsAsLongAsItsJobSaysAtItsEnd)
{
    const Bytes whole = Jpeg(24);
    const struct {
        const char* name;
        Bytes data;
        DWORD totalLines, rows; // of a good page
        bool good;
    } cases[] = {
        {"whole", whole, 24, 24, true},
        {"a short sheet that the job describes", Jpeg(16), 16, 16, true},
        {"a short sheet of a job that says nothing", Jpeg(16), 0, 16, true},
        {"framed as the longest sheet", WithFrame(Jpeg(16), kWidth, 400), 16, 16, true},
        {"with its height in a DNL", WithDnl(whole, 24), 24, 24, true},
        {"shorter than the job says", Jpeg(16), 24, 0, false},
        {"half, with EOI", Rig::EndedEarly(whole), 24, 0, false},
        {"half, with EOI, its DNL to come", Rig::EndedEarly(WithDnl(whole, 24)), 24, 0, false},
        {"half, without EOI", WithoutEoi(Rig::EndedEarly(whole)), 0, 0, false},
        {"half, without EOI, its DNL to come", WithoutEoi(Rig::EndedEarly(WithDnl(whole, 24))), 0, 0, false},
        {"whole, without EOI", WithoutEoi(whole), 24, 0, false},
    };
    for (const bool backSide : {false, true}) {
        for (const auto& [name, data, totalLines, rows, good] : cases) {
            SCOPED_TRACE(testing::Message() << name << (backSide ? ", on a back side" : ""));
            Call(&IADF3::ADFEndJob);
            if (backSide)
                PassAFrontSide(40);
            else
                Prepare(T_METHOD_ADF, 40);
            StartPage({.data = data, .lineBytes = kWidth, .totalLines = totalLines});
            const Outcome end = ReadAll();
            if (good) {
                EXPECT_EQ(end, kEndOfPage);
                EXPECT_EQ(received.size(), rows * kWidth);
                EXPECT_EQ(Call(&IScanner::StopScan), kSuccess);
            } else {
                EXPECT_TRUE(end == kEndOfPage || end == Failure(TERR_UNKNOWN)) << end;
                EXPECT_LT(received.size(), 24 * kWidth);
                EXPECT_EQ(Call(&IScanner::StopScan), Failure(TERR_UNKNOWN));
            }
        }
    }
}

// On the platen the job's height holds also where the frame leaves the height to a DNL or the end of the data. A DNL
// below the rows already given out would take back what cannot be taken back.
TEST_F(JpegScanning, APlatenPageWhoseFrameLeavesItsHeightOpenIsHeldToItsJob)
{
    const Bytes decoded = Decoded(24);
    const struct {
        const char* name;
        Bytes data;
        bool good;
    } cases[] = {
        {"a DNL of the job's height", WithDnl(Jpeg(24), 24), true},
        {"EOI at the job's height", WithFrame(Jpeg(24), kWidth, 0), true},
        {"fewer rows, and a DNL that says so", WithDnl(Jpeg(16), 16), false},
        {"fewer rows, and EOI", WithFrame(Jpeg(16), kWidth, 0), false},
        {"a DNL of fewer rows than the data has", WithDnl(Jpeg(24), 20), false},
        {"a DNL below the rows given out", WithDnl(Jpeg(24), 8), false},
    };
    for (const auto& [name, data, good] : cases) {
        SCOPED_TRACE(name);
        Prepare(T_METHOD_FLATBED, 24);
        ASSERT_EQ(Start(data), kSuccess);
        const Outcome end = ReadAll();
        if (good) {
            EXPECT_EQ(end, Outcome{S_FALSE});
            EXPECT_EQ(received, decoded);
            EXPECT_EQ(Call(&IScanner::StopScan), kSuccess);
        } else {
            EXPECT_EQ(end, Failure(TERR_UNKNOWN));
            EXPECT_LT(received.size(), 24 * kWidth);
            EXPECT_EQ(Call(&IScanner::StopScan), Failure(TERR_UNKNOWN));
        }
    }
}

// A page whose job cannot tell the length of its lines, or the shape of its image, fails where the driver asks: at its
// start, or at the first read of a JPEG page, whose frame is then checked; a back side is read whole at its start. No
// line of it is given out, and the next page is good.
TEST_F(JpegScanning, APageWhoseJobCannotDescribeItFails)
{
    const Bytes decoded = Decoded(24);
    // A job that cannot tell its bytes per line fails the start with its own result, and no error code.
    constexpr Outcome kUnknownSize{E_FAIL, TERR_NONE};
    const struct {
        const char* query;
        bool backSide, atStart;
        Outcome started;
    } cases[] = {
        {"get_BytesPerLine", false, true, kUnknownSize}, {"get_BytesPerLine", true, true, kUnknownSize},
        {"get_ImageWidth", false, false, kSuccess},      {"get_ImageWidth", true, true, Failure(TERR_UNKNOWN)},
        {"get_ImageHeight", false, false, kSuccess},     {"get_ImageHeight", true, true, Failure(TERR_UNKNOWN)}};
    for (const auto& [query, backSide, atStart, started] : cases) {
        SCOPED_TRACE(testing::Message() << query << (backSide ? ", on a back side" : ""));
        Call(&IADF3::ADFEndJob);
        if (backSide)
            PassAFrontSide(24);
        else
            Prepare(T_METHOD_FLATBED, 24);
        device.failing = {{query, E_FAIL}};
        EXPECT_EQ(Start(Jpeg(24)), started);
        // The page has failed also where a front end that is not told reads on.
        const Outcome read = ReadAll();
        EXPECT_TRUE(FAILED(read.result)) << read;
        EXPECT_EQ(received, Bytes());
        const Outcome stopped = Call(&IScanner::StopScan);
        if (!atStart) {
            EXPECT_EQ(read, Failure(TERR_UNKNOWN));
            EXPECT_EQ(stopped, Failure(TERR_UNKNOWN));
        }

        device.failing.clear();
        Call(&IADF3::ADFEndJob);
        Prepare(T_METHOD_FLATBED, 24);
        ASSERT_EQ(Start(Jpeg(24)), kSuccess);
        EXPECT_EQ(ReadToTheEnd({S_FALSE}, 7), decoded);
        EXPECT_EQ(Call(&IScanner::StopScan), kSuccess);
    }
}

// A page's rows are held to its job by the row: one short of the job fails, exact and one more are good. On the platen
// the job's height holds, whether the frame states the rows or leaves them to a DNL, and what lies beyond it is thrown
// away. The feeder's rows are those of its DNL or its data, where the frame's height cuts off the padding of the last
// row of MCUs, and its job states at the page's end how many it has.
TEST_F(JpegScanning, APagesRowsAreHeldToItsJobByOne)
{
    std::map<unsigned, Bytes> decoded;
    for (const unsigned rows : {23, 24, 25})
        decoded[rows] = Decoded(rows);
    const struct {
        const char* name;
        WORD method;
        Bytes data;
        unsigned decodedRows; // of the image, as Decoded gives them
        DWORD totalLines;
        DWORD rows; // of a good page; 0 when it fails
    } cases[] = {
        {"platen, framed one short", T_METHOD_FLATBED, Jpeg(23), 23, 0, 0},
        {"platen, framed exactly", T_METHOD_FLATBED, Jpeg(24), 24, 0, 24},
        {"platen, framed one more", T_METHOD_FLATBED, Jpeg(25), 25, 0, 0},
        {"platen, a DNL one short", T_METHOD_FLATBED, WithDnl(Jpeg(23), 23), 23, 0, 0},
        {"platen, a DNL of the job's height", T_METHOD_FLATBED, WithDnl(Jpeg(24), 24), 24, 0, 24},
        {"platen, a DNL one more", T_METHOD_FLATBED, WithDnl(Jpeg(25), 25), 25, 0, 24},
        {"platen, one short of the lines stated", T_METHOD_FLATBED, Jpeg(24), 24, 25, 0},
        {"platen, the lines stated", T_METHOD_FLATBED, Jpeg(24), 24, 24, 24},
        {"platen, one more than the lines stated", T_METHOD_FLATBED, Jpeg(24), 24, 23, 24},
        {"feeder, a DNL one short", T_METHOD_ADF, WithDnl(Jpeg(23), 23), 23, 24, 0},
        {"feeder, a DNL of the lines stated", T_METHOD_ADF, WithDnl(Jpeg(24), 24), 24, 24, 24},
        {"feeder, a DNL one more", T_METHOD_ADF, WithDnl(Jpeg(25), 25), 25, 24, 25},
        {"feeder, one short of the lines stated", T_METHOD_ADF, Jpeg(24), 24, 25, 0},
        {"feeder, the lines stated", T_METHOD_ADF, Jpeg(24), 24, 24, 24},
        {"feeder, one more than the lines stated", T_METHOD_ADF, Jpeg(24), 24, 23, 24},
        {"feeder, framed one short of the lines stated", T_METHOD_ADF, Jpeg(23), 23, 24, 0},
        {"feeder, framed as the lines stated", T_METHOD_ADF, Jpeg(23), 23, 23, 23},
        {"feeder, framed short, stating nothing", T_METHOD_ADF, Jpeg(23), 23, 0, 23},
    };
    for (const bool backSide : {false, true}) {
        for (const auto& [name, method, data, decodedRows, totalLines, rows] : cases) {
            if (backSide && method != T_METHOD_ADF)
                continue;
            SCOPED_TRACE(testing::Message() << name << (backSide ? ", on a back side" : ""));
            Call(&IADF3::ADFEndJob);
            if (backSide)
                PassAFrontSide(40);
            else
                Prepare(method, method == T_METHOD_ADF ? 40 : 24);
            StartPage({.data = data, .lineBytes = kWidth, .totalLines = totalLines});
            const Outcome end = ReadAll();
            if (rows == 0) {
                EXPECT_TRUE(end == kEndOfPage || end == Outcome{S_FALSE} || end == Failure(TERR_UNKNOWN)) << end;
                EXPECT_LT(received.size(), 24 * kWidth);
                EXPECT_EQ(Call(&IScanner::StopScan), Failure(TERR_UNKNOWN));
                continue;
            }
            EXPECT_EQ(end, method == T_METHOD_ADF ? kEndOfPage : Outcome{S_FALSE});
            const Bytes& image = decoded[decodedRows];
            EXPECT_EQ(received, backSide ? Turned(image) : Lines(image, 0, rows));
            EXPECT_EQ(Call(&IScanner::StopScan), kSuccess);
        }
    }
}

// A page whose job cannot tell the length of its lines is given up with its job at its start, also where the front end
// does not stop it. The next start is a new job's: the first page of a duplex job is a front side, delivered as it was
// scanned, where a job kept from before would take it for its second page, a back side, and turn it.
TEST_F(Scanning, APageThatCannotTellTheLengthOfItsLinesTakesItsJobWithIt)
{
    Prepare(T_METHOD_ADF, 10, T_ADF_DUPLEX);
    device.failing = {{"get_BytesPerLine", E_FAIL}};
    EXPECT_EQ(Start(Noise(10, 1)), (Outcome{E_FAIL, TERR_NONE}));
    EXPECT_EQ(device.jobs, 0);

    device.failing.clear();
    ASSERT_EQ(Start(Noise(10, 2)), kSuccess);
    EXPECT_EQ(ReadToTheEnd(), Noise(10, 2));
    EXPECT_EQ(Call(&IScanner::StopScan), kSuccess);
}
