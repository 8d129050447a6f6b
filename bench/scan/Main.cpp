// Times whole scans through COM on the built DLL, beside the floor. Exits with 1 when a target is missed.
// Each case runs in a process of its own, which gets the case's number, so that none finds memory that another has
// left.

#include "bench/scan/MemoryGauge.h"
#include "bench/scan/Timings.h"
#include "bench/scan/Waits.h"
#include "rig/frontend/Imaging.h"
#include "rig/frontend/SamplePage.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <random>

namespace Bench {

namespace {

using Rig::Link;
using Rig::PageFormat;

constexpr unsigned kRounds = 9;
constexpr double kTargetAgainstFloor = 1.5;
constexpr double kTargetMegabytes = 16;
constexpr double kMegabyte = 1e6;

struct Case {
    Link link;
    PageFormat format;
    WORD resolution;
};

constexpr Case kCases[] = {
    {Link::Usb, PageFormat::Raw, 300},      {Link::Usb, PageFormat::Raw, 600},
    {Link::Usb, PageFormat::Jpeg, 300},     {Link::Usb, PageFormat::Jpeg, 600},
    {Link::Network, PageFormat::Raw, 300},  {Link::Network, PageFormat::Raw, 600},
    {Link::Network, PageFormat::Jpeg, 300}, {Link::Network, PageFormat::Jpeg, 600},
};

// Work that the protocol or the design prescribes, and that the floor does not do.
struct Step {
    const char* name;
    Milliseconds cost;
};

struct Figures {
    ScanTimes scan;
    Milliseconds floor;
    Step step;
    double megabytes;
};

// The sample page as a sensor sees it: without the noise, its JPEG file would be far smaller than a real one.
Rig::Page MakePage(const Case& scanCase)
{
    constexpr unsigned kSampleResolution = 300;
    constexpr unsigned kNoiseLevels = 16;
    constexpr std::size_t kRgb = 3;

    const Rig::Page sample = Rig::SamplePage();
    const unsigned scale = scanCase.resolution / kSampleResolution;
    std::minstd_rand random;
    Rig::Bytes lines;
    lines.reserve(sample.data->size() * scale * scale);
    for (std::size_t y = 0; y < sample.height * scale; ++y) {
        for (std::size_t x = 0; x < sample.width * scale; ++x) {
            const auto noise = static_cast<int>(random() % kNoiseLevels);
            for (const int value : std::span(*sample.data).subspan((y / scale * sample.width + x / scale) * kRgb, kRgb))
                lines.push_back(static_cast<std::uint8_t>(std::abs(value - noise)));
        }
    }
    const Rig::Page raw = Rig::RawPage(sample.mode, sample.width * scale, std::move(lines));
    return scanCase.format == PageFormat::Jpeg ? Rig::EncodeJpeg(raw) : raw;
}

// From before the DLL is loaded to the end of its first page.
double MeasureMegabytes(Rig::CWorkstation& workstation, const Rig::ScanRequest& request)
{
    // The stand-in for the outside communicator is no part of the driver.
    const XVWinApi::TUniqueResource<HMODULE, ::FreeLibrary> communicator(LoadLibraryW(L"RigCommunicator.dll"));
    workstation.driver.reset();
    const CMemoryGauge gauge;
    workstation.driver.emplace();
    workstation.OpenFrontEnd().Scan(request, {});
    return static_cast<double>(gauge.PeakGrowth()) / kMegabyte;
}

// The driver and the floor take turns, so that other work on the machine hits both alike.
Figures Measure(Rig::CWorkstation& workstation, const Case& scanCase, const Rig::Page& page)
{
    const Rig::ScanRequest request = Rig::RequestFor(page, Rig::ScanSource::Platen, scanCase.resolution);
    Rig::CScanner& scanner = workstation.scanner;
    scanner.LoadPlaten(page);
    const double megabytes = MeasureMegabytes(workstation, request);

    WatchWaits(workstation.driver->Handle());
    Rig::CFrontEnd frontEnd = workstation.OpenFrontEnd();
    // The first scan of a session asks the device more than the later ones do.
    frontEnd.Scan(request, {});

    const bool isJpeg = scanCase.format == PageFormat::Jpeg;
    std::vector<ScanTimes> scans;
    Milliseconds bareLoop = Milliseconds::max();
    Milliseconds bareRing = Milliseconds::max();
    Milliseconds decoder = Milliseconds::max();
    while (scans.size() < kRounds) {
        scans.push_back(TimeScan(frontEnd, scanner, request));
        bareLoop = std::min(bareLoop, TimeBareLoop(scanner, scanCase.link, page, request.linesPerRead));
        if (isJpeg)
            decoder = std::min(decoder, TimeDecoder(page, request.linesPerRead));
        else
            bareRing = std::min(bareRing, TimeBareRing(scanner, scanCase.link, page, request.linesPerRead));
    }

    // The end of a JPEG page's data comes before its last line, and the ring works while the decoder does. A raw page
    // waits for the ring, and its end is asked about only after its last line.
    const ScanTimes best = std::ranges::min(scans, {}, &ScanTimes::transfer);
    if (isJpeg)
        return {best, bareLoop + decoder, {"end-of-page requests", best.endOfPage}, megabytes};
    const char* const ring = scanCase.link == Link::Usb ? "read-ahead ring and the event per read" : "read-ahead ring";
    return {best, bareLoop, {ring, bareRing - bareLoop}, megabytes};
}

// Prints one line of the table; returns whether the targets are met.
bool RunCase(const Case& scanCase)
{
    Rig::CWorkstation workstation({scanCase.link});
    const Rig::Page page = MakePage(scanCase);
    const auto [scan, floor, step, megabytes] = Measure(workstation, scanCase, page);

    std::printf("%-7s  %-6s  %3d  %5.1f  %10.0f  %6.0f  %6.0f  %8.1f  %6.1f  %7.2f  %9.1f",
                scanCase.link == Link::Usb ? "USB" : "network", scanCase.format == PageFormat::Raw ? "raw" : "JPEG",
                scanCase.resolution, static_cast<double>(page.data->size()) / kMegabyte, scan.firstLine.count(),
                scan.page.count(), scan.waits.count(), scan.transfer.count(), floor.count(), scan.transfer / floor,
                megabytes);

    double againstFloor = scan.transfer / floor;
    if (againstFloor > kTargetAgainstFloor && step.cost.count() > 0) {
        // On a busy machine the step alone may be measured as slower than the whole.
        const Milliseconds cost = std::min(step.cost, scan.transfer - floor);
        againstFloor = (scan.transfer - cost) / floor;
        std::printf("  %.2f without the %s (%.1f ms)", againstFloor, step.name, cost.count());
    }
    const bool fast = againstFloor <= kTargetAgainstFloor;
    const bool lean = megabytes < kTargetMegabytes;
    std::printf("%s%s\n", fast ? "" : "  TOO SLOW", lean ? "" : "  TOO LARGE");
    return fast && lean;
}

bool RunAllCases(const char* program)
{
    std::printf(
        "A Letter colour page through the %d-bit driver. Times are in ms, from the best of %u scans.\n"
        "  waits     the part of the page's time in which the driver sleeps or listens to silence, as the protocol "
        "asks\n"
        "  transfer  from the first line to the last, without the waits\n"
        "  floor     the same bytes read from the same device by a bare loop, plus the decoder alone for JPEG\n"
        "  memory    how far the process's peak working set rises, from before the DLL is loaded to the end of a page\n"
        "Targets: at most %.1f x the floor, if need be without a prescribed step that is named, and under %.0f MB.\n\n"
        "link     format  dpi     MB  first line    page   waits  transfer   floor  / floor  memory MB\n",
        static_cast<int>(sizeof(void*) * CHAR_BIT), kRounds, kTargetAgainstFloor, kTargetMegabytes);
    std::fflush(stdout);

    bool met = true;
    for (std::size_t number = 0; number < std::size(kCases); ++number)
        met &= _spawnl(_P_WAIT, program, "scan_bench", std::to_string(number).c_str(), nullptr) == EXIT_SUCCESS;
    return met;
}

} // namespace

} // namespace Bench

int main(int count, char** arguments)
try {
    // The reader is a Unix terminal or script, which wants no carriage returns.
    _setmode(_fileno(stdout), _O_BINARY);
    const bool met =
        count > 1 ? Bench::RunCase(Bench::kCases[std::stoul(arguments[1])]) : Bench::RunAllCases(arguments[0]);
    return met ? EXIT_SUCCESS : EXIT_FAILURE;
} catch (const std::exception& problem) {
    std::printf("scan_bench: %s\n", problem.what());
    return EXIT_FAILURE;
}
