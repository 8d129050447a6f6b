#include "tests/endtoend/EndToEnd.h"
#include "winapi/Thread.h"

#include <chrono>
#include <iostream>
#include <thread>

namespace {

using namespace Rig;
using namespace TestSupport;
using namespace std::chrono_literals;

// Less than the read time-outs of either link, 60 and 30 seconds, with room for an emulated PC, where a cancel that
// takes a second here takes several.
constexpr auto kPatience = 20s;

class Cancel : public CEachLinkTest {
protected:
    // The device stops sending in the middle of one page and stays silent, and the user cancels.
    void CancelInMidPage(ScanSource source, const Page& page, unsigned pageNumber)
    {
        Load(source, {page, page, page, page});
        scanner.Inject(Fault::Stall, {.page = pageNumber});
        CFrontEnd frontEnd = OpenFrontEnd();
        std::chrono::steady_clock::time_point cancelled;
        std::jthread user([&] {
            const XVWinApi::CComApartment userApartment(COINIT_MULTITHREADED);
            EXPECT_TRUE(scanner.WaitForFault(120s));
            cancelled = std::chrono::steady_clock::now();
            EXPECT_NO_THROW(frontEnd.Cancel());
        });

        unsigned goodPages = 0;
        try {
            frontEnd.Scan(RequestFor(page, source), {nullptr, [&](const Page&) { ++goodPages; }});
            ADD_FAILURE() << "the scan was reported as good";
        } catch (const CDriverFailure& failure) {
            EXPECT_EQ(failure.error, TERR_CANCEL_PRESSED) << failure.what();
        }
        user.join();
        EXPECT_LT(std::chrono::steady_clock::now() - cancelled, kPatience) << "the scan ended long after the cancel";
        EXPECT_EQ(goodPages, pageNumber - 1);
        EXPECT_NE(scanner.JobState(), "Processing");
        EXPECT_EQ(scanner.CountRequests("PUT", "/Jobs/JobList/"), 1U) << "the job was not cancelled once";
        scanner.LiftFault();
        ExpectAGoodScan(frontEnd, source);
    }
};

INSTANTIATE_TEST_SUITE_P(, Cancel, EachLink(), testing::PrintToStringParamName());

// The second half is more than the driver reads ahead, so it is still coming when the page is stopped.
TEST_P(Cancel, StopsARawPageThatIsStillComing)
{
    CancelInMidPage(ScanSource::Platen, NoisePage(ColorMode::Color, 1500, 2000), 1);
}

// The driver hands on whole buffers only, and the reader waits for the first.
TEST_P(Cancel, StopsARawPageForWhichTheReaderWaits)
{
    CancelInMidPage(ScanSource::Platen, NoisePage(ColorMode::Gray, 200, 300), 1);
}

TEST_P(Cancel, StopsAJpegPageAndTheSheetsAfterIt)
{
    CancelInMidPage(ScanSource::Feeder, PatternJpeg(ColorMode::Color, 96, 160), 1);
}

TEST_P(Cancel, StopsABackSideThatIsBeingReadWhole)
{
    CancelInMidPage(ScanSource::Duplex, NoisePage(ColorMode::Gray, 96, 300), 2);
}

// The device is still sending when the user cancels. Over USB its page would outlive a new handle, so a channel that
// were started anew would first have to drain the rest of the page.
class CancelWhileStreaming : public CEachLinkTest {
protected:
    CancelWhileStreaming()
        : CEachLinkTest({.framing = Framing::Chunked, .preparingReads = 0, .pageOutlivesUsbHandle = true})
    {}
};

INSTANTIATE_TEST_SUITE_P(, CancelWhileStreaming, EachLink(), testing::PrintToStringParamName());

TEST_P(CancelWhileStreaming, TellsTheDeviceAtOnceAndEndsThePageSoon)
{
    const Page page = NoisePage(ColorMode::Color, 2550, 3500);
    Load(ScanSource::Platen, {page});
    CFrontEnd frontEnd = OpenFrontEnd();
    std::chrono::steady_clock::time_point cancelled;
    const XVWinApi::UniqueHandle told = XVWinApi::MakeManualResetEvent();
    std::jthread user([&] {
        const XVWinApi::CComApartment userApartment(COINIT_MULTITHREADED);
        const auto giveUp = std::chrono::steady_clock::now() + 120s;
        while (scanner.PageBytesSent() < page.data->size() / 8 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
        cancelled = std::chrono::steady_clock::now();
        EXPECT_NO_THROW(frontEnd.Cancel());
        SetEvent(told.get());
    });
    // However late the user's thread is given the processor, the reader does not run on past the moment it cancels.
    const auto awaitTheCancel = [&](const ScanProgress&) {
        if (scanner.PageBytesSent() >= page.data->size() / 8)
            WaitForSingleObject(told.get(), INFINITE);
    };

    try {
        frontEnd.Scan(RequestFor(page), {awaitTheCancel, nullptr});
        ADD_FAILURE() << "the scan was reported as good";
    } catch (const CDriverFailure& failure) {
        EXPECT_EQ(failure.error, TERR_CANCEL_PRESSED) << failure.what();
    }
    user.join();
    const auto stopped = std::chrono::steady_clock::now() - cancelled;
    std::cout << "From the cancel to the end of the scan: "
              << std::chrono::duration_cast<std::chrono::milliseconds>(stopped).count() << " ms\n";
    EXPECT_LT(stopped, kPatience);
    EXPECT_LT(scanner.PageBytesSent(), page.data->size() / 2) << "the rest of the page was read before the cancel";
    EXPECT_EQ(scanner.CountRequests("PUT", "/Jobs/JobList/"), 1U);
    ExpectAGoodScan(frontEnd, ScanSource::Platen);
}

} // namespace
