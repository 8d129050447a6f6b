// The first exchange of a scan is broken, then the second, and so on until none is left.

#include "tests/endtoend/EndToEnd.h"
#include "tests/endtoend/HurriedTime.h"

using namespace Rig;
using namespace TestSupport;
using namespace std::chrono_literals;

namespace {

// The longest of the driver's time-outs, that of a read. None of these faults is a silence, so none may take as long.
constexpr auto kTimeLimit = 60s;

using SweepCase = std::tuple<ScanSource, Link, Breakage>;

// The platen takes a moment to prepare, and scans raw in bodies of a fixed length. The feeder scans both sides of a
// sheet as JPEG, in chunks.
class EveryStep : public testing::WithParamInterface<SweepCase>, public CEndToEndTest {
protected:
    EveryStep() : CEndToEndTest(Options()) { Hurry(*driver); }

    static ScanSource Source() { return std::get<ScanSource>(GetParam()); }
    static bool IsPlaten() { return Source() == ScanSource::Platen; }

    static WorkstationOptions Options()
    {
        const Link link = std::get<Link>(GetParam());
        return IsPlaten() ? HurriedOptions(link, Framing::FixedLength, 1) : HurriedOptions(link, Framing::Chunked);
    }

    // No two are alike, so that a page left over from an earlier run cannot pass.
    std::vector<Page> NewPages()
    {
        if (IsPlaten())
            return {NoisePage(ColorMode::Color, 96, 160, ++m_seed)};
        std::vector<Page> sides(2);
        for (Page& side : sides)
            side = PatternJpeg(ColorMode::Gray, 64, 64, ++m_seed);
        return sides;
    }

    // Opens the front end unless it is open. False after a reported failure; any page delivered must be the right one.
    bool TryToScan(std::optional<CFrontEnd>& frontEnd)
    {
        const std::vector<Page> pages = NewPages();
        Load(Source(), pages);
        size_t delivered = 0;
        const auto check = [&](const Page& page) {
            const Page lines = LinesOf(pages.at(delivered));
            EXPECT_TRUE(SamePicture(page, delivered % 2 ? Turned(lines) : lines, IsPlaten() ? 0 : kJpegTolerance));
            ++delivered;
        };
        try {
            if (!frontEnd)
                frontEnd.emplace(deviceId, ioType);
            frontEnd->Scan(RequestFor(pages[0], Source()), {nullptr, check});
        } catch (const CDriverFailure& failure) {
            lastFailure = failure.what();
            return false;
        }
        EXPECT_EQ(delivered, pages.size()) << "the scan was reported as good";
        return true;
    }

    std::string lastFailure;

private:
    unsigned m_seed = 0;
};

std::string NameOf(const testing::TestParamInfo<SweepCase>& test)
{
    const char* const breakages[] = {"ConnectionLost", "ErrorStatus", "GarbledBody"};
    const auto [source, link, breakage] = test.param;
    return (source == ScanSource::Platen ? "Platen" : "Duplex") + testing::PrintToString(link) +
           breakages[static_cast<int>(breakage)];
}

INSTANTIATE_TEST_SUITE_P(Short, EveryStep,
                         testing::Combine(testing::Values(ScanSource::Platen), EachLink(),
                                          testing::Values(Breakage::ConnectionLost, Breakage::ErrorStatus,
                                                          Breakage::GarbledBody)),
                         NameOf);

// What a duplex scan adds lies above the link, so each breakage is tried on one of them.
INSTANTIATE_TEST_SUITE_P(Long, EveryStep,
                         testing::Values(SweepCase{ScanSource::Duplex, Link::Usb, Breakage::ConnectionLost},
                                         SweepCase{ScanSource::Duplex, Link::Network, Breakage::ErrorStatus},
                                         SweepCase{ScanSource::Duplex, Link::Network, Breakage::GarbledBody}),
                         NameOf);

auto Now()
{
    return std::chrono::steady_clock::now() + SkippedTime();
}

} // namespace

TEST_P(EveryStep, EndsInTheRightPagesOrAFailureAndSparesTheNextScan)
{
    unsigned failures = 0;
    for (unsigned step = 1;; ++step) {
        std::optional<CFrontEnd> frontEnd;
        scanner.ClearLog();
        scanner.BreakExchange(step, std::get<Breakage>(GetParam()));
        const auto start = Now();
        const bool scanned = TryToScan(frontEnd);
        const auto taken = Now() - start;

        const std::vector<ScannerExchange> log = scanner.Log();
        if (log.size() < step) {
            EXPECT_TRUE(scanned) << "nothing was broken, and yet " << lastFailure;
            break;
        }
        const ScannerRequest& broken = log[step - 1].request;
        SCOPED_TRACE("exchange " + std::to_string(step) + ": " + broken.method + ' ' + broken.target);
        EXPECT_LT(taken, kTimeLimit);
        failures += !scanned;

        EXPECT_TRUE(TryToScan(frontEnd)) << "in the scan after it, " << lastFailure;
    }
    EXPECT_GT(failures, 0u);
}
