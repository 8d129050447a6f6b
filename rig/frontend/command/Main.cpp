// The program behind `./dev scan`, whose script has the help text, deals with --bits and the host's file names,
// and knows each kind of line written here by its first words.

#include "rig/frontend/Files.h"
#include "rig/frontend/Imaging.h"
#include "rig/frontend/Netpbm.h"
#include "rig/frontend/command/Options.h"

#include <fcntl.h>
#include <io.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <thread>

namespace Rig {

namespace {

constexpr int kScanFailed = 1;
// For a CUsageError: wrong arguments, or a page file that cannot be used.
constexpr int kBadUsage = 2;

void Say(const std::string& line)
{
    std::puts(line.c_str());
    // Output to a pipe is buffered in blocks, so without this the progress would arrive late and
    // in lumps.
    std::fflush(stdout);
}

std::string ProgressLine(const ScanProgress& progress)
{
    constexpr unsigned kBarWidth = 30;
    // Rounded down, so the bar is full only when the lines are complete: 1650 of 3300 gives 15
    // marks. The number of lines asked for must not be zero. The resize below fills up with dots,
    // and also cuts a bar that has grown too long.
    std::string bar(progress.lines * kBarWidth / progress.linesAskedFor, '#');
    bar.resize(kBarWidth, '.');
    return "Page " + std::to_string(progress.page) + " [" + bar + "] " + std::to_string(progress.lines) + " of " +
           std::to_string(progress.linesAskedFor) + " lines";
}

std::filesystem::path OutputPath(const Options& options, unsigned page)
{
    if (options.source == ScanSource::Platen)
        return options.out;
    std::wstring name = options.out;
    // Page 2 of scan.png becomes scan-2.png. CheckOutput has made sure that the name ends in .png
    // or .pnm, so there is a dot to find.
    return name.insert(name.rfind(L'.'), L'-' + std::to_wstring(page));
}

void Save(const Options& options, unsigned number, const Page& page)
{
    // Indexed by the value of the ColorMode, so the order must match.
    constexpr const char* kModeNames[] = {"black and white", "grey", "colour"};
    const std::filesystem::path path = OutputPath(options, number);
    try {
        WriteWholeFile(path, options.png ? EncodePng(page) : EncodeNetpbm(page));
    } catch (const std::exception& problem) {
        // Adds the file name, which the encoders do not know.
        throw std::runtime_error("cannot write " + Printable(path) + ": " + problem.what());
    }
    Say("Wrote " + Printable(path) + " (" + std::to_string(page.width) + " x " + std::to_string(page.height) + ", " +
        kModeNames[static_cast<int>(page.mode)] + ')');
}

void Scan(const Options& options)
{
    Say(std::string("Scanning from the ") + (options.source == ScanSource::Platen ? "platen" : "feeder") +
        (options.link == Link::Usb ? " over USB" : " over the network") + " with the " +
        std::to_string(sizeof(void*) * CHAR_BIT) + "-bit driver");

    CWorkstation workstation({options.link});
    workstation.Load(options.source, options.pages);
    // ParseOptions lets this fault through only with JPEG pages, so the data is a file that
    // DecodeImage can read. The scanner then sends its left half, encoded anew, in place of the
    // page.
    if (options.fault == Fault::OtherImage) {
        const Page& page = options.pages.front();
        const Page lines = DecodeImage(*page.data, page.mode);
        workstation.scanner.SendInstead(EncodeJpeg(Cut(lines, 0, 0, page.width / 2, page.height)));
    } else {
        workstation.scanner.Inject(options.fault);
    }

    // Must be declared before the thread that uses it. On leaving, also by an exception, the
    // jthread is destroyed first: it asks for a stop and joins while the front end and workstation
    // still exist.
    CFrontEnd frontEnd = workstation.OpenFrontEnd();
    // A device that has stopped sending is left to the driver's time-out, unless the user cancels.
    std::jthread user;
    if (options.fault == Fault::Stall) {
        user = std::jthread([&](const std::stop_token& done) {
            // Apartments belong to a thread, so this one needs its own entry. It joins the
            // multithreaded apartment that the workstation uses by default.
            const XVWinApi::CComApartment apartment(COINIT_MULTITHREADED);
            // Waits in slices of 100 ms, so that a scan that ends by itself is not held up for
            // long at the join.
            while (!done.stop_requested() && !workstation.scanner.WaitForFault(std::chrono::milliseconds(100))) {
            }
            // An exception that left the thread would end the whole process.
            try {
                if (!done.stop_requested())
                    frontEnd.Cancel();
            } catch (const CDriverFailure&) {
                // The scan then reports how it ended.
            }
        });
    }

    unsigned pages = 0;
    // The request is made from the first page alone, which suffices because AddPage holds the
    // others to the same kind and size.
    frontEnd.Scan(RequestFor(options.pages.front(), options.source),
                  {[](const ScanProgress& progress) { Say(ProgressLine(progress)); },
                   [&](const Page& page) { Save(options, ++pages, page); }});
}

int Report(const std::exception& problem, int exitCode)
{
    std::fprintf(stderr, "scan: %s\n", problem.what());
    return exitCode;
}

} // namespace

} // namespace Rig

// The handlers cover parsing and scanning alike, and the workstation is already taken down when
// they run. CUsageError is also a std::exception, so it must be caught first to get its own exit
// code.
int wmain(int count, wchar_t** arguments)
try {
    // The reader is a Unix terminal or script, which wants no carriage returns.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    Rig::Scan(Rig::ParseOptions({arguments + 1, arguments + count}));
    return 0;
} catch (const Rig::CUsageError& problem) {
    return Rig::Report(problem, Rig::kBadUsage);
} catch (const std::exception& problem) {
    return Rig::Report(problem, Rig::kScanFailed);
}
