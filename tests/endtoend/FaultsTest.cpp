#include "devicemodel/scan/ScanResults.h"
#include "rig/communicator/Communicator.h"
#include "rig/scanner/Documents.h"
#include "rig/socket/Socket.h"
#include "tests/endtoend/EndToEnd.h"
#include "tests/endtoend/HurriedTime.h"
#include "tests/support/Outcome.h"
#include "winapi/ScopeExit.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <span>

namespace {

using namespace Rig;
using namespace TestSupport;
using namespace std::chrono_literals;
using enum ScanSource;
using enum PageFormat;
using enum Framing;

// Far beyond any time-out of the driver's, and beyond the gigabyte that a page without end takes to refuse in an
// emulated PC, which is ten to thirty times slower.
constexpr auto kLongestFailure = 600s;
// A device that falls silent within its answer is given up after 30 s of silence, over either link, and so is the
// start's first look at its new job that is never answered; the job's cancel then goes out at once on a fresh channel.
// The read time-out of a page is 60 s, and twice that is what a failure costs when the cancel waits for the same silent
// channel. Measured against a good scan, so that it holds in an emulated PC too.
constexpr auto kLongestSilence = 45s;
// A request for a page that the device reads and never answers is given up at the page's read time-out of 60 s, and
// the job's cancel then goes out at once on a fresh channel, as it does for any other request that is never answered;
// twice that is what it costs when the cancel and the end of the job wait for the same silent channel. Measured
// against a good scan, so that it holds in an emulated PC too.
constexpr auto kLongestWaitForAPage = 75s;
// A page that failed before its data has nothing to wait for: its scan takes hardly longer than a good one, and not
// the 10 s that the driver waits to learn how a page ended. Measured against a good scan, so that it holds in an
// emulated PC too.
constexpr auto kLongestWaitAfterEarlyFailure = 5s;
// A scan behind a failed page that left no job on the device takes hardly longer than a good one, and not the 30 s that
// the driver waits for a busy scanner. Measured against a good scan, so that it holds in an emulated PC too.
constexpr auto kLongestStartAfterAFailedPage = 5s;

enum class Bound { AnyFailure, Silence, EarlyFailure, UnansweredPage };

enum class Links { Both, UsbOnly, NetworkOnly };

struct FaultCase {
    std::string name;
    Fault fault;
    ScanSource source;
    PageFormat format;
    Framing framing;
    unsigned page; // that it strikes
    const char* call;
    DWORD error;
    // The end of the body shows that bytes are missing, and the job how many lines it holds: either may come first.
    const char* orLaterCall = nullptr;
    Bound bound = Bound::AnyFailure;
    Links links = Links::Both;
    Page (*otherImage)(const Page& page) = nullptr; // what Fault::OtherImage sends in place of the page
    // Over the network: the communicator puts the status and the header into the driver's record only behind the body.
    bool headerBehindTheBody = false;
};

// A JPEG file as the device sends it in place of the page.
Page AsJpeg(Bytes file)
{
    return {PageFormat::Jpeg, ColorMode::Color, 0, 0, std::make_shared<const Bytes>(std::move(file))};
}

Bytes WithoutEoi(Bytes jpeg)
{
    jpeg.resize(jpeg.size() - 2);
    return jpeg;
}

// The frame leaves the height to a DNL segment behind the data.
Bytes WithDnl(const Bytes& jpeg, unsigned width, unsigned lines)
{
    Bytes file = WithoutEoi(Reframed(jpeg, width, 0));
    file.insert(file.end(), {0xFF, 0xDC, 0, 4, static_cast<std::uint8_t>(lines >> 8), static_cast<std::uint8_t>(lines),
                             0xFF, 0xD9});
    return file;
}

// An Adobe segment that says the three components are RGB, which they are not.
Bytes MarkedRgb(const Bytes& jpeg)
{
    const Bytes adobe = {0xFF, 0xEE, 0, 14, 'A', 'd', 'o', 'b', 'e', 0, 100, 0, 0, 0, 0, 0};
    Bytes file = jpeg;
    file.insert(file.begin() + 2, adobe.begin(), adobe.end());
    return file;
}

// Components named 'R', 'G' and 'B', and neither a JFIF nor an Adobe segment to say otherwise: RGB, which they are
// not.
Bytes NamedRgb(const Bytes& jpeg)
{
    constexpr BYTE kApp0 = 0xE0;
    Bytes file = jpeg;
    std::size_t at = 2;
    while (file.at(at + 1) != 0xC0) {
        const std::size_t next = at + 2 + file.at(at + 2) * 256u + file.at(at + 3);
        if (file.at(at + 1) == kApp0)
            file.erase(file.begin() + static_cast<std::ptrdiff_t>(at),
                       file.begin() + static_cast<std::ptrdiff_t>(next));
        else
            at = next;
    }
    const std::size_t firstComponent = at + 10;
    for (std::size_t component = 0; component < 3; ++component)
        file.at(firstComponent + 3 * component) = "RGB"[component];
    return file;
}

// The scanned pages are 96 x 160 pixels in colour.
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
    // The device sends something else than the page that its job describes, and says that all is well.
    {"NarrowJpeg", Fault::OtherImage, Feeder, Jpeg, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN, nullptr,
     Bound::AnyFailure, Links::Both,
     [](const Page& page) { return PatternJpeg(page.mode, page.width / 2, page.height); }},
    {"GreyJpeg", Fault::OtherImage, Platen, Jpeg, Chunked, 1, "ReadScanEx", TERR_UNKNOWN, nullptr, Bound::AnyFailure,
     Links::Both, [](const Page& page) { return PatternJpeg(ColorMode::Gray, page.width, page.height); }},
    {"LowJpeg", Fault::OtherImage, Platen, Jpeg, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN, nullptr, Bound::AnyFailure,
     Links::Both, [](const Page& page) { return PatternJpeg(page.mode, page.width, page.height / 2); }},
    {"HugeFrame", Fault::HugeFrame, Platen, Jpeg, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN},
    {"EarlyEnd", Fault::EarlyEnd, Platen, Jpeg, Chunked, 1, "ReadScanEx", TERR_UNKNOWN},
    {"HalfPage", Fault::HalfPage, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN, "StopScan"},
    {"HalfPageFed", Fault::HalfPage, Feeder, Raw, Chunked, 1, "ReadScanEx", TERR_UNKNOWN, "StopScan"},
    {"EmptyPage", Fault::EmptyPage, Platen, Raw, Chunked, 1, "ReadScanEx", TERR_UNKNOWN, "StopScan"},
    {"EmptySecondPage", Fault::EmptyPage, Feeder, Raw, FixedLength, 2, "ReadScanEx", TERR_UNKNOWN, "StopScan"},
    // The device falls silent in the middle of its answer.
    {"SilentInHead", Fault::SilentInHead, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN, nullptr,
     Bound::Silence},
    {"SilentInBody", Fault::SilentInBody, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN, nullptr,
     Bound::Silence},
    {"SilentInChunk", Fault::SilentInChunk, Platen, Jpeg, Chunked, 1, "ReadScanEx", TERR_UNKNOWN, nullptr,
     Bound::Silence},
    // The device reads a request and never answers it, nor any other on that connection.
    {"SilentPage", Fault::SilentPage, Feeder, Raw, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN, nullptr,
     Bound::UnansweredPage},
    {"SilentJob", Fault::SilentJob, Platen, Raw, FixedLength, 1, "StartScan", TERR_UNKNOWN, nullptr, Bound::Silence},
    // The page fails before any of its data came, and nothing will tell how it ended.
    {"UnusableUrl", Fault::UnusableUrl, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN, nullptr,
     Bound::EarlyFailure},
    {"WideLines", Fault::WideLines, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_INVALID_PARAMETER, nullptr,
     Bound::EarlyFailure},
    // A JPEG page that is not the page, though its job says that all is well: it ends early, leaves its height to a
    // DNL that is not the job's, is framed a row shorter than its job's lines, or is coded as RGB, by an Adobe segment
    // or by its components' names. A page is also not the page that its number does not follow.
    {"EarlyEndFed", Fault::EarlyEnd, Feeder, Jpeg, Chunked, 1, "ReadScanEx", TERR_UNKNOWN, "StopScan"},
    {"UnendedJpegFed", Fault::OtherImage, Feeder, Jpeg, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN, "StopScan",
     Bound::AnyFailure, Links::Both, [](const Page& page) { return AsJpeg(WithoutEoi(EndedEarly(*page.data))); }},
    {"ShortDnlJpeg", Fault::OtherImage, Platen, Jpeg, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN, nullptr,
     Bound::AnyFailure, Links::Both,
     [](const Page& page) {
         return AsJpeg(WithDnl(*PatternJpeg(page.mode, page.width, page.height / 2).data, page.width, page.height / 2));
     }},
    {"LowDnlJpeg", Fault::OtherImage, Platen, Jpeg, Chunked, 1, "ReadScanEx", TERR_UNKNOWN, nullptr, Bound::AnyFailure,
     Links::Both, [](const Page& page) { return AsJpeg(WithDnl(*page.data, page.width, page.height / 2)); }},
    {"ShortFrameJpegFed", Fault::OtherImage, Feeder, Jpeg, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN, "StopScan",
     Bound::AnyFailure, Links::Both,
     [](const Page& page) { return AsJpeg(Reframed(*page.data, page.width, page.height - 1)); }},
    {"RgbJpeg", Fault::OtherImage, Platen, Jpeg, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN, nullptr, Bound::AnyFailure,
     Links::Both, [](const Page& page) { return AsJpeg(MarkedRgb(*page.data)); }},
    {"RgbJpegFed", Fault::OtherImage, Feeder, Jpeg, Chunked, 1, "ReadScanEx", TERR_UNKNOWN, nullptr, Bound::AnyFailure,
     Links::Both, [](const Page& page) { return AsJpeg(MarkedRgb(*page.data)); }},
    {"RgbNamedJpeg", Fault::OtherImage, Platen, Jpeg, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN, nullptr,
     Bound::AnyFailure, Links::Both, [](const Page& page) { return AsJpeg(NamedRgb(*page.data)); }},
    {"RgbNamedJpegFed", Fault::OtherImage, Feeder, Jpeg, Chunked, 1, "ReadScanEx", TERR_UNKNOWN, nullptr,
     Bound::AnyFailure, Links::Both, [](const Page& page) { return AsJpeg(NamedRgb(*page.data)); }},
    {"RenumberedPage", Fault::RenumberedPage, Feeder, Raw, FixedLength, 1, "StartScan", TERR_UNKNOWN},
};

// Answers that are not the page, though their bodies are: no line of them reaches the front end, over either link and
// however large the page. The job says that the page is still on its way, or has been sent.
const FaultCase kAnswersThatAreNotThePage[] = {
    // A status outside 2xx.
    {"ErrorWithPage", Fault::ErrorWithPage, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN},
    {"MissingWithPage", Fault::MissingWithPage, Feeder, Jpeg, Chunked, 1, "ReadScanEx", TERR_UNKNOWN},
    {"GarbledStatus", Fault::GarbledStatus, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN, nullptr,
     Bound::AnyFailure, Links::UsbOnly},
    {"InterimStatus", Fault::InterimStatus, Platen, Jpeg, Chunked, 1, "ReadScanEx", TERR_UNKNOWN, nullptr,
     Bound::AnyFailure, Links::UsbOnly},
    // The body's framing cannot be believed.
    {"NegativeLength", Fault::NegativeLength, Platen, Raw, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN},
    {"WordLength", Fault::WordLength, Platen, Jpeg, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN},
    {"TwoLengths", Fault::TwoLengths, Feeder, Raw, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN},
    {"HexChunkSize", Fault::HexChunkSize, Platen, Raw, Chunked, 1, "ReadScanEx", TERR_UNKNOWN},
    // A 200 whose body is the page, but in a content coding.
    {"GzipPage", Fault::GzipPage, Platen, Jpeg, FixedLength, 1, "ReadScanEx", TERR_UNKNOWN},
    {"SpacedGzip", Fault::SpacedGzip, Feeder, Raw, Chunked, 1, "ReadScanEx", TERR_UNKNOWN},
    // Transfer codings other than chunked alone, on one line, folded, or on two lines.
    {"GzipChunked", Fault::GzipChunked, Platen, Raw, Chunked, 1, "ReadScanEx", TERR_UNKNOWN},
    {"ChunkedGzip", Fault::ChunkedGzip, Platen, Raw, Chunked, 1, "ReadScanEx", TERR_UNKNOWN},
    {"FoldedChunkedGzip", Fault::FoldedChunkedGzip, Platen, Jpeg, Chunked, 1, "ReadScanEx", TERR_UNKNOWN},
    {"ChunkedThenGzip", Fault::ChunkedThenGzip, Feeder, Raw, Chunked, 1, "ReadScanEx", TERR_UNKNOWN},
    // Over USB the driver reads a field without the blank before its colon, and unfolds a folded one: such a page is
    // sound. Over the network the communicator frames the body, and may have read the field otherwise.
    {"SpacedChunked", Fault::SpacedChunked, Platen, Raw, Chunked, 1, "ReadScanEx", TERR_UNKNOWN, nullptr,
     Bound::AnyFailure, Links::NetworkOnly},
    {"FoldedChunked", Fault::FoldedChunked, Platen, Raw, Chunked, 1, "ReadScanEx", TERR_UNKNOWN, nullptr,
     Bound::AnyFailure, Links::NetworkOnly},
    {"FoldedIdentityChunked", Fault::FoldedIdentityChunked, Feeder, Raw, Chunked, 1, "ReadScanEx", TERR_UNKNOWN,
     nullptr, Bound::AnyFailure, Links::NetworkOnly},
    // A header line that is no field names the framing, and no reader can tell what the device meant by it.
    {"VerticalTabChunked", Fault::VerticalTabChunked, Platen, Raw, Chunked, 1, "ReadScanEx", TERR_UNKNOWN},
    {"FormFeedChunked", Fault::FormFeedChunked, Platen, Jpeg, Chunked, 1, "ReadScanEx", TERR_UNKNOWN},
    {"ColonlessChunked", Fault::ColonlessChunked, Platen, Raw, Chunked, 1, "ReadScanEx", TERR_UNKNOWN},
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
        if (back.orLaterCall)
            back.orLaterCall = "StopScan";
        all.push_back(back);
    }
    return all;
}

std::vector<std::tuple<Link, FaultCase>> OverLinks(const std::vector<FaultCase>& cases)
{
    std::vector<std::tuple<Link, FaultCase>> all;
    for (const Link link : {Link::Usb, Link::Network}) {
        for (const FaultCase& test : cases) {
            if (test.links == Links::Both || (link == Link::Usb) == (test.links == Links::UsbOnly))
                all.emplace_back(link, test);
        }
    }
    return all;
}

std::vector<FaultCase> AllCases()
{
    std::vector<FaultCase> all(std::begin(kCases), std::end(kCases));
    all.insert(all.end(), std::begin(kAnswersThatAreNotThePage), std::end(kAnswersThatAreNotThePage));
    return all;
}

// Whether no line of the struck page may reach the front end.
bool IsNotThePage(const FaultCase& test)
{
    return std::ranges::any_of(kAnswersThatAreNotThePage,
                               [&](const FaultCase& answer) { return answer.fault == test.fault; });
}

// Puts the pages in place, and the fault that is to strike one of them.
void Arm(CWorkstation& workstation, const FaultCase& expected, const Page& page)
{
    workstation.Load(expected.source, {page, page, page, page});
    if (expected.otherImage)
        workstation.scanner.SendInstead(expected.otherImage(page), {.page = expected.page});
    else
        workstation.scanner.Inject(expected.fault, {.page = expected.page});
}

struct FailedScan {
    std::chrono::steady_clock::duration took{};
    unsigned goodPages = 0;
    unsigned linesOfTheStruckPage = 0; // that the front end was handed
};

// Expects the scan to fail as the case says.
FailedScan ScanIntoTheFault(CFrontEnd& frontEnd, const FaultCase& expected, const Page& page)
{
    FailedScan failed;
    const auto started = std::chrono::steady_clock::now();
    try {
        // A failure is reported by the time that the page is stopped, though no read has gone past its lines.
        ScanRequest request = RequestFor(page, expected.source);
        request.stopsAtLastLine = true;
        const auto counted = [&](const ScanProgress& progress) {
            if (progress.page == expected.page)
                failed.linesOfTheStruckPage = progress.lines;
        };
        frontEnd.Scan(request, {counted, [&](const Page&) { ++failed.goodPages; }});
        ADD_FAILURE() << "the scan was reported as good";
    } catch (const CDriverFailure& failure) {
        if (!expected.orLaterCall || failure.call != expected.orLaterCall) {
            EXPECT_EQ(failure.call, expected.call);
        }
        EXPECT_EQ(failure.error, expected.error);
        if (expected.error == TERR_UNKNOWN) {
            EXPECT_EQ(failure.result, E_FAIL);
        }
    }
    failed.took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(failed.took, kLongestFailure);
    EXPECT_EQ(failed.goodPages, expected.page - 1);
    if (IsNotThePage(expected)) {
        EXPECT_EQ(failed.linesOfTheStruckPage, 0u);
    }
    return failed;
}

class Faults : public testing::WithParamInterface<std::tuple<Link, FaultCase>>, public CEndToEndTest {
protected:
    Faults()
        : CEndToEndTest(
              {std::get<Link>(GetParam()),
               {.framing = std::get<FaultCase>(GetParam()).framing, .preparingReads = 0, .abandonedJobTimeout = 2s}})
    {}
};

std::string NameOf(const testing::TestParamInfo<std::tuple<Link, FaultCase>>& test)
{
    return std::get<FaultCase>(test.param).name + testing::PrintToString(std::get<Link>(test.param));
}

INSTANTIATE_TEST_SUITE_P(, Faults, testing::ValuesIn(OverLinks(OverSides(AllCases()))), NameOf);

TEST_P(Faults, FailTheScanAndSpareTheNext)
{
    const FaultCase& expected = std::get<FaultCase>(GetParam());
    const Page page = expected.format == PageFormat::Raw ? NoisePage(ColorMode::Color, 96, 160)
                                                         : PatternJpeg(ColorMode::Color, 96, 160);
    Arm(*this, expected, page);
    CFrontEnd frontEnd = OpenFrontEnd();
    const auto failed = ScanIntoTheFault(frontEnd, expected, page).took;
    // The driver may learn only from its next request that the connection has broken, and then forgets the job.
    if (expected.fault != Fault::Cut) {
        EXPECT_NE(scanner.JobState(), "Processing");
    }

    scanner.LiftFault();
    const auto goodScanStarted = std::chrono::steady_clock::now();
    ExpectAGoodScan(frontEnd, expected.source);
    const auto goodScan = std::chrono::steady_clock::now() - goodScanStarted;
    if (expected.bound == Bound::EarlyFailure) {
        EXPECT_LT(failed, goodScan + kLongestWaitAfterEarlyFailure);
    }
    if (expected.bound == Bound::Silence) {
        EXPECT_LT(failed, 3 * goodScan + kLongestSilence);
    }
    if (expected.bound == Bound::UnansweredPage) {
        EXPECT_LT(failed, 3 * goodScan + kLongestWaitForAPage);
    }
}

// The ring of the page holds buffers of 131,064 bytes, and the communicator hands over blocks of 64 KiB: these pages
// fill a few of either, raw and in JPEG. Over the network the communicator may also tell the header only behind the
// body, and then only its reports of what it read show the header in time.
std::vector<FaultCase> OnALargePage(std::span<const FaultCase> cases)
{
    std::vector<FaultCase> all;
    for (const FaultCase& test : cases) {
        for (const PageFormat format : {Raw, Jpeg}) {
            FaultCase large = test;
            large.name += format == Raw ? "LargeRaw" : "LargeJpeg";
            large.format = format;
            all.push_back(large);
            if (test.links == Links::UsbOnly)
                continue;
            FaultCase toldBehind = large;
            toldBehind.name += "HeaderBehindTheBody";
            toldBehind.links = Links::NetworkOnly;
            toldBehind.headerBehindTheBody = true;
            all.push_back(toldBehind);
        }
    }
    return all;
}

// Each answer strikes once more on another road of the feeder, in turn: a second sheet of a simplex job, the front
// of a duplex sheet, and its back, which is read whole when its page starts. Raw and JPEG take turns.
std::vector<FaultCase> OnTheFeedersOtherRoads(std::span<const FaultCase> cases)
{
    std::vector<FaultCase> all;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        FaultCase test = cases[index];
        test.format = index % 2 == 0 ? Raw : Jpeg;
        test.name += test.format == Raw ? "LargeRaw" : "LargeJpeg";
        switch (index % 3) {
        case 0:
            test.name += "OnSecondSheet";
            test.source = Feeder;
            test.page = 2;
            break;
        case 1:
            test.name += "OnFront";
            test.source = Duplex;
            test.page = 1;
            break;
        default:
            test.name += "OnBack";
            test.source = Duplex;
            test.page = 2;
            test.call = "StartScan";
            break;
        }
        all.push_back(test);
    }
    return all;
}

Page LargePage(PageFormat format)
{
    return format == Raw ? NoisePage(ColorMode::Color, 600, 400) : PatternJpeg(ColorMode::Color, 1200, 800);
}

// A job that the driver leaves behind is seen: the device gives an abandoned job up only long after a scan that
// waits for a busy scanner has failed.
class FaultsOnALargePage : public testing::WithParamInterface<std::tuple<Link, FaultCase>>, public CEndToEndTest {
protected:
    FaultsOnALargePage()
        : CEndToEndTest(
              {std::get<Link>(GetParam()),
               {.framing = std::get<FaultCase>(GetParam()).framing, .preparingReads = 0, .abandonedJobTimeout = 600s}})
    {}

    // No job of ours is left behind the failed page: once the fault is lifted, the next scan is good and starts at
    // once, where a job left behind would hold it until the device gives that up.
    void ExpectNoJobLeftBehind(CFrontEnd& frontEnd, ScanSource source)
    {
        EXPECT_NE(scanner.JobState(), "Processing");
        EXPECT_LE(scanner.CountRequests("PUT", "/Jobs/JobList/"), 1u);
        scanner.LiftFault();
        const auto nextScanStarted = std::chrono::steady_clock::now();
        ExpectAGoodScan(frontEnd, source);
        const auto nextScan = std::chrono::steady_clock::now() - nextScanStarted;
        const auto goodScanStarted = std::chrono::steady_clock::now();
        ExpectAGoodScan(frontEnd, source);
        const auto goodScan = std::chrono::steady_clock::now() - goodScanStarted;
        EXPECT_LT(nextScan, 2 * goodScan + kLongestStartAfterAFailedPage);
    }
};

INSTANTIATE_TEST_SUITE_P(, FaultsOnALargePage, testing::ValuesIn(OverLinks(OnALargePage(kAnswersThatAreNotThePage))),
                         NameOf);
INSTANTIATE_TEST_SUITE_P(OtherRoads, FaultsOnALargePage,
                         testing::ValuesIn(OverLinks(OnTheFeedersOtherRoads(kAnswersThatAreNotThePage))), NameOf);

// The cases of the large page that a test of fewer runs takes.
std::vector<std::tuple<Link, FaultCase>> LargeCasesWhere(const std::function<bool(const FaultCase&)>& wanted)
{
    std::vector<std::tuple<Link, FaultCase>> chosen;
    for (const auto& test : OverLinks(OnALargePage(kAnswersThatAreNotThePage))) {
        if (wanted(std::get<FaultCase>(test)))
            chosen.push_back(test);
    }
    return chosen;
}

// Another computer asks for a raw page of the platen.
class FaultsOnASharedDevice : public FaultsOnALargePage {};

INSTANTIATE_TEST_SUITE_P(, FaultsOnASharedDevice, testing::ValuesIn(LargeCasesWhere([](const FaultCase& test) {
                             return test.source == Platen && test.format == Raw && !test.headerBehindTheBody;
                         })),
                         NameOf);

// A status, a content coding, a framing refused over either link and one refused over the network alone stand for all.
class FaultsFromAJobThatSaysLess : public FaultsOnALargePage {};

INSTANTIATE_TEST_SUITE_P(, FaultsFromAJobThatSaysLess, testing::ValuesIn(LargeCasesWhere([](const FaultCase& test) {
                             static const std::set<std::string> kAnswers = {"ErrorWithPageLargeRaw",
                                                                            "GzipPageLargeJpeg", "TwoLengthsLargeRaw",
                                                                            "FoldedChunkedLargeJpeg"};
                             return kAnswers.contains(test.name);
                         })),
                         NameOf);

// However many buffers the body fills before the answer is judged, none of its lines is handed over, and the job of
// the page is ended, so that the next scan starts at once.
TEST_P(FaultsOnALargePage, HandNoLineOverAndLeaveNoJob)
{
    const FaultCase& expected = std::get<FaultCase>(GetParam());
    const Page page = LargePage(expected.format);
    Rig::TellHeader(expected.headerBehindTheBody ? HeaderTold::BehindTheBody : HeaderTold::BeforeTheBody);
    const XVWinApi::ScopeExit toldAsUsual([] { Rig::TellHeader(HeaderTold::BeforeTheBody); });
    Arm(*this, expected, page);
    CFrontEnd frontEnd = OpenFrontEnd();
    ScanIntoTheFault(frontEnd, expected, page);
    ExpectNoJobLeftBehind(frontEnd, expected.source);
}

// Starts the first page of a scan through the scanner's own interfaces, and gives the page's shape.
BUFFER_INFO StartFirstPage(CFrontEnd& frontEnd, const ScanRequest& request)
{
    IScanner& api = *frontEnd.As<IScanner>();
    const DWORD session = frontEnd.Session();
    SCANNER_CAPABILITIES platen{};
    EXPECT_EQ(Invoke(api, &IScanner::GetScannerCapabilities, session, &platen), kSuccess);
    if (request.source == Feeder) {
        ADF3_CAPABILITIES feeder{};
        EXPECT_EQ(Invoke(*frontEnd.As<IADF3>(), &IADF3::GetADF3Capabilities, session, &feeder), kSuccess);
        EXPECT_EQ(Invoke(*frontEnd.As<IADF2>(), &IADF2::SetADFOptions, session, DWORD{T_ADF_MULTIPAGE_FLOW}), kSuccess);
    }
    COMPRESSION_CAPABILITIES compression{};
    ICompression& compressing = *frontEnd.As<ICompression>();
    EXPECT_EQ(Invoke(compressing, &ICompression::GetCompressionCapabilities, session, &compression), kSuccess);
    EXPECT_EQ(Invoke(compressing, &ICompression::SetCompressionType, session,
                     DWORD{request.format == Jpeg ? T_COMPRESS_JPEG : T_COMPRESS_NONE}),
              kSuccess);
    SCANNER_PARAMETERS parameters = ParametersFor(request);
    BUFFER_INFO shape{};
    EXPECT_EQ(Invoke(api, &IScanner::SetScannerParameters, session, &parameters), kSuccess);
    EXPECT_EQ(Invoke(api, &IScanner::GetBufferInfo, session, &parameters, &shape), kSuccess);
    if (request.source == Feeder) {
        EXPECT_EQ(Invoke(*frontEnd.As<IADF3>(), &IADF3::ADFStartJob, session), kSuccess);
    }
    EXPECT_EQ(Invoke(api, &IScanner::StartScan, session), kSuccess);
    return shape;
}

// Another computer on the device's network port, which asks for one request's answer at a time.
class CAnotherComputer {
public:
    explicit CAnotherComputer(const CScanner& scanner)
    {
        EXPECT_TRUE(m_socket.Connect(L"127.0.0.1", std::to_wstring(scanner.Port())));
    }

    // The status of the answer; its body is read and dropped.
    unsigned Ask(const std::string& method, const std::string& target, const std::string& document = {})
    {
        std::string request = method + ' ' + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
        if (!document.empty())
            request += "Content-Type: text/xml\r\nContent-Length: " + std::to_string(document.size()) + "\r\n";
        EXPECT_TRUE(m_socket.Send(request + "\r\n" + document));
        std::string head;
        char byte = 0;
        while (!head.ends_with("\r\n\r\n") && m_socket.Receive({&byte, 1}, 30000).count == 1)
            head += byte;
        if (head.size() < 12)
            return 0;
        const std::size_t lengthAt = head.find("Content-Length: ");
        std::size_t left = lengthAt == std::string::npos ? 0 : std::stoul(head.substr(lengthAt + 16));
        std::vector<char> body(64 * 1024);
        while (left > 0) {
            const auto received = m_socket.Receive({body.data(), std::min(left, body.size())}, 30000);
            if (received.count == 0)
                break;
            left -= received.count;
        }
        return static_cast<unsigned>(std::stoul(head.substr(9, 3)));
    }

private:
    CSocket m_socket;
};

// A caller that stops the page right after its first read, which failed, is told of the failure, and its job is
// ended: another computer that shares the device starts its own job at once behind the stop, and nothing of ours
// touches it.
TEST_P(FaultsOnASharedDevice, OursAloneIsEnded)
{
    const FaultCase& expected = std::get<FaultCase>(GetParam());
    const Page page = LargePage(expected.format);
    Arm(*this, expected, page);
    CFrontEnd frontEnd = OpenFrontEnd();
    IScanner& api = *frontEnd.As<IScanner>();
    const DWORD session = frontEnd.Session();
    const BUFFER_INFO shape = StartFirstPage(frontEnd, RequestFor(page, expected.source));
    Bytes lines(std::size_t{shape.dwBytesPerLine} * 8);
    DWORD size = 0;
    EXPECT_EQ(Invoke(api, &IScanner::ReadScanEx, session, lines.data(), static_cast<DWORD>(lines.size()), &size),
              Failure(TERR_UNKNOWN));
    EXPECT_EQ(size, 0u);

    const std::string settings = "<ScanSettings xmlns='" + SchemaNamespace("/vtq/scan/2008/08/19") +
                                 "'><XResolution>300</XResolution><YResolution>300</YResolution><XStart>0</XStart>"
                                 "<YStart>0</YStart><Width>600</Width><Height>400</Height><Format>Raw</Format>"
                                 "<ColorSpace>Color</ColorSpace><BitDepth>8</BitDepth>"
                                 "<InputSource>Platen</InputSource></ScanSettings>";
    CAnotherComputer other(scanner);
    // The device may have ended our job with the page's answer; otherwise it is busy with it until our stop.
    const unsigned whileOursFailed = other.Ask("POST", "/Scan/Jobs", settings);
    EXPECT_EQ(Invoke(api, &IScanner::StopScan, session), Failure(TERR_UNKNOWN));
    const unsigned behindOurStop = whileOursFailed == 201 ? 201 : other.Ask("POST", "/Scan/Jobs", settings);
    EXPECT_EQ(behindOurStop, 201u);
    EXPECT_EQ(scanner.JobState(), "Processing");
    for (const ScannerExchange& exchange : scanner.Log()) {
        if (exchange.request.method == "PUT") {
            EXPECT_EQ(exchange.request.target, "/Jobs/JobList/1");
        }
    }
    scanner.LiftFault();
    EXPECT_EQ(other.Ask("GET", "/Scan/Jobs/2/Pages/1"), 200u);
    EXPECT_EQ(scanner.JobState(), "Completed");
    ExpectAGoodScan(frontEnd, expected.source);
}

// A device that says less of its job than it could: no lines in the page's end, no end of the page written, no height
// of the page. The answer is refused all the same, and the job ended.
TEST_P(FaultsFromAJobThatSaysLess, HandNoLineOverAndLeaveNoJob)
{
    const FaultCase& expected = std::get<FaultCase>(GetParam());
    const Page page = LargePage(expected.format);
    const auto without = [](std::string open, std::string close) {
        return [open, close](const ScannerRequest& request, ScannerResponse& response) {
            if (request.method != "GET" || !request.target.starts_with("/Jobs/JobList/"))
                return;
            for (std::size_t at; (at = response.body.find(open)) != std::string::npos;) {
                const std::size_t end = response.body.find(close, at);
                response.body.erase(at, end + close.size() - at);
            }
        };
    };
    const std::pair<const char*, CScanner::Interceptor> ways[] = {
        {"no total lines", without("<TotalLines>", "</TotalLines>")},
        {"no page written", without("<PostScanPage>", "</PostScanPage>")},
        {"no image height",
         [](const ScannerRequest& request, ScannerResponse& response) {
             if (request.method != "GET" || !request.target.starts_with("/Jobs/JobList/"))
                 return;
             const std::size_t at = response.body.find("<ImageHeight>");
             if (at != std::string::npos)
                 response.body.replace(at, response.body.find('<', at + 1) - at, "<ImageHeight>0");
         }},
    };
    CFrontEnd frontEnd = OpenFrontEnd();
    for (const auto& [name, interceptor] : ways) {
        SCOPED_TRACE(name);
        scanner.ClearLog();
        Arm(*this, expected, page);
        scanner.SetInterceptor(interceptor);
        ScanIntoTheFault(frontEnd, expected, page);
        scanner.SetInterceptor(nullptr);
        ExpectNoJobLeftBehind(frontEnd, expected.source);
    }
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

namespace {

using SoundFraming = CEachLinkTest;

INSTANTIATE_TEST_SUITE_P(, SoundFraming, EachLink(), testing::PrintToStringParamName());

// Sound HTTP that a device may send: each side comes whole, and as it is. A page's label is no ground to refuse it.
TEST_P(SoundFraming, DeliversEachPageExactly)
{
    const std::tuple<const char*, Fault, bool> faults[] = {
        {"no blank before chunked", Fault::CompactChunked, true},
        {"a blank after chunked", Fault::PaddedChunked, true},
        {"a long line of codings", Fault::LongCodings, true},
        // Over the network the communicator, which frames the body, may not have read such fields.
        {"a blank before the colon", Fault::SpacedChunked, GetParam() == Link::Usb},
        {"a folded field", Fault::FoldedChunked, GetParam() == Link::Usb},
        {"identity, and chunked on a continuation line, beside a length", Fault::FoldedIdentityChunked,
         GetParam() == Link::Usb},
        {"labelled as HTML", Fault::HtmlPage, true},
        {"labelled as XML", Fault::XmlPage, true},
    };
    for (const auto& [name, fault, overThisLink] : faults) {
        if (!overThisLink)
            continue;
        for (const ScanSource source : {Platen, Duplex}) {
            SCOPED_TRACE(testing::Message() << name << (source == Duplex ? " in duplex" : ""));
            const std::vector<Page> sides = {NoisePage(ColorMode::Color, 96, 160, 1),
                                             NoisePage(ColorMode::Color, 96, 160, 2)};
            scanner.Inject(fault, {.page = source == Duplex ? 2u : 1u});
            CFrontEnd frontEnd = OpenFrontEnd();
            const std::vector<Page> scanned = Scan(frontEnd, source, sides);
            EXPECT_TRUE(scanner.WaitForFault(0ms));
            ASSERT_EQ(scanned.size(), source == Duplex ? 2u : 1u);
            for (size_t i = 0; i < scanned.size(); ++i)
                EXPECT_TRUE(SamePicture(scanned[i], i == 1 ? Turned(sides[i]) : sides[i])) << i;
        }
    }
}

// The device gives up a job that its client has abandoned only after a long time, which the test lets pass at once.
class BrokenStart : public CEachLinkTest {
protected:
    BrokenStart() : BrokenStart(std::make_shared<std::atomic<std::int64_t>>(0)) {}

    void LetTheDeviceGiveUpAbandonedJobs() { *m_lapse += std::chrono::nanoseconds(kAbandonedJobTimeout).count(); }

private:
    static constexpr auto kAbandonedJobTimeout = 600s;

    // The driver's 30 s wait for a busy scanner takes no time; the device's clock is not moved by it.
    explicit BrokenStart(std::shared_ptr<std::atomic<std::int64_t>> lapse)
        : CEachLinkTest(
              {.preparingReads = 0,
               .abandonedJobTimeout = kAbandonedJobTimeout,
               .clock = [lapse] { return std::chrono::steady_clock::now() + std::chrono::nanoseconds(*lapse); }}),
          m_lapse(std::move(lapse))
    {
        Hurry(*driver);
    }

    const std::shared_ptr<std::atomic<std::int64_t>> m_lapse;
};

INSTANTIATE_TEST_SUITE_P(, BrokenStart, EachLink(), testing::PrintToStringParamName());

// The job exists on the device, though its answer never came whole, and the start fails with a code of its own, as any
// start that fails. No job list says whose a scan job is: one started at the device's panel, or by another computer,
// may be the only one processing, over either link. So even where it is the only one, the driver cancels nothing, the
// device's own time-out ends the job, and a scan finds the scanner busy until then.
TEST_P(BrokenStart, FailsTheStartAndCancelsNoJob)
{
    const Page page = NoisePage(ColorMode::Color, 96, 160);
    Load(Platen, {page});
    scanner.Inject(Fault::BrokenJobAnswer);

    CFrontEnd frontEnd = OpenFrontEnd();
    const auto expectFailedStart = [&](HRESULT result, DWORD error) {
        try {
            frontEnd.Scan(RequestFor(page));
            ADD_FAILURE() << "the scan was reported as good";
        } catch (const CDriverFailure& failure) {
            EXPECT_EQ(failure.call, "StartScan");
            EXPECT_EQ(failure.result, result) << std::hex << failure.result;
            EXPECT_EQ(failure.error, error);
        }
    };
    expectFailedStart(E_FAIL, TERR_UNKNOWN);
    EXPECT_TRUE(scanner.WaitForFault(0ms));
    EXPECT_EQ(scanner.CountRequests("PUT", "/Jobs/JobList/"), 0u);
    EXPECT_EQ(scanner.JobState(), "Processing");

    scanner.LiftFault();
    expectFailedStart(XVDeviceModel::E_SCAN_BUSY, TERR_RESERVE_BUSY);
    EXPECT_EQ(scanner.CountRequests("POST", "/Scan/Jobs"), 1u);
    EXPECT_EQ(scanner.CountRequests("PUT", "/Jobs/JobList/"), 0u);

    LetTheDeviceGiveUpAbandonedJobs();
    ExpectAGoodScan(frontEnd);
}

} // namespace

namespace {

using TallPlatenPage = CEachLinkTest;

INSTANTIATE_TEST_SUITE_P(, TallPlatenPage, EachLink(), testing::PrintToStringParamName());

// A platen page that goes on behind the lines that GetBufferInfo promised gives those lines, and its scan succeeds
// however much of it is left, within the read-ahead ring or beyond it: the rest is thrown away, and the job tells how
// the page ended.
TEST_P(TallPlatenPage, GivesThePromisedLinesWhateverIsLeft)
{
    const Page page = NoisePage(ColorMode::Color, 96, 160);
    // 16,000 lines of 288 bytes are 4.6 MB, more than the read-ahead ring holds.
    for (const unsigned rest : {40u, 16000u}) {
        SCOPED_TRACE(rest);
        scanner.SendInstead(NoisePage(ColorMode::Color, 96, 160 + rest), {.page = 1});
        CFrontEnd frontEnd = OpenFrontEnd();
        const std::vector<Page> scanned = Scan(frontEnd, Platen, {page});
        EXPECT_TRUE(scanner.WaitForFault(0ms));
        ASSERT_EQ(scanned.size(), 1u);
        EXPECT_TRUE(SamePicture(scanned[0], page));
        EXPECT_EQ(scanner.JobState(), "Completed");
        scanner.LiftFault();
        ExpectAGoodScan(frontEnd);
    }
}

} // namespace
