// Times whole scans through COM on the built DLL, beside the floor. Exits with 1 when a target is missed.
// Each case runs in a process of its own, which gets the case's number, so that none finds memory that another has left.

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

struct Figures {
    ScanTimes scan;
    Milliseconds floor;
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
    workstation.scanner.LoadPlaten(page);
    const double megabytes = MeasureMegabytes(workstation, request);

    WatchWaits(workstation.driver->Handle());
    Rig::CFrontEnd frontEnd = workstation.OpenFrontEnd();
    std::vector<ScanTimes> scans;
    Milliseconds bareLoop = Milliseconds::max();
    Milliseconds decoder = Milliseconds::max();
    while (scans.size() < kRounds) {
        scans.push_back(TimeScan(frontEnd, workstation.scanner, request));
        bareLoop = std::min(bareLoop, TimeBareLoop(workstation.scanner, scanCase.link, page, request.linesPerRead));
        decoder = std::min(decoder, TimeDecoder(page, request.linesPerRead));
    }
    return {std::ranges::min(scans, {}, &ScanTimes::transfer), bareLoop + decoder, megabytes};
}

// Prints one line of the table; returns whether the targets are met.
bool RunCase(const Case& scanCase)
{
    Rig::CWorkstation workstation({scanCase.link});
    const Rig::Page page = MakePage(scanCase);
    const auto [scan, floor, megabytes] = Measure(workstation, scanCase, page);

    const bool fast = scan.transfer <= floor * kTargetAgainstFloor;
    const bool small = megabytes < kTargetMegabytes;
    std::printf("%-8s %-5s %4d %7.1f %7.0f %7.0f %7.0f %9.1f %7.1f %7.2f %7.1f  eop %.1f%s%s\n",
                scanCase.link == Link::Usb ? "USB" : "network", scanCase.format == PageFormat::Raw ? "raw" : "JPEG",
                scanCase.resolution, static_cast<double>(page.data->size()) / kMegabyte, scan.firstLine.count(),
                scan.page.count(), scan.waits.count(), scan.transfer.count(), floor.count(), scan.transfer / floor,
                megabytes, scan.endOfPage.count(), fast ? "" : "  TOO SLOW", small ? "" : "  TOO LARGE");
    return fast && small;
}

bool RunAllCases(const char* program)
{
    std::printf("%zu\n", sizeof(void*) * CHAR_BIT);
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
    const bool met = count > 1 ? Bench::RunCase(Bench::kCases[std::stoul(arguments[1])]) : Bench::RunAllCases(arguments[0]);
    return met ? EXIT_SUCCESS : EXIT_FAILURE;
} catch (const std::exception& problem) {
    std::printf("scan_bench: %s\n", problem.what());
    return EXIT_FAILURE;
}
