// The program behind `./dev scan`, whose script has the help text and deals with --bits.

#include "rig/frontend/Files.h"
#include "rig/frontend/Imaging.h"
#include "rig/frontend/Netpbm.h"
#include "rig/frontend/command/Options.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace Rig {

namespace {

constexpr int kScanFailed = 1;
constexpr int kBadUsage = 2;

// A line on the terminal that rewrites itself. Under Wine only the script can tell whether there is a terminal.
class CProgressLine {
public:
    ~CProgressLine() { Clear(); }

    void Show(const ScanProgress& progress)
    {
        constexpr unsigned kBarWidth = 30;
        if (!m_enabled)
            return;
        std::string bar(progress.lines * kBarWidth / progress.linesAskedFor, '#');
        bar.resize(kBarWidth, '.');
        std::fprintf(stderr, "\rPage %u [%s] %u of %u lines", progress.page, bar.c_str(), progress.lines,
                     progress.linesAskedFor);
        std::fflush(stderr);
    }

    void Clear() const
    {
        if (m_enabled)
            std::fputs("\r\x1B[K", stderr);
        std::fflush(stderr);
    }

private:
    const bool m_enabled = std::getenv("XV_SCAN_PROGRESS") != nullptr;
};

std::filesystem::path OutputPath(const Options& options, unsigned page)
{
    if (options.source == ScanSource::Platen)
        return options.out;
    std::wstring name = options.out;
    return name.insert(name.rfind(L'.'), L'-' + std::to_wstring(page));
}

void Save(const Options& options, unsigned number, const Page& page)
{
    constexpr const char* kModeNames[] = {"black and white", "grey", "colour"};
    const std::filesystem::path path = OutputPath(options, number);
    try {
        WriteWholeFile(path, options.png ? EncodePng(page) : EncodeNetpbm(page));
    } catch (const std::exception& problem) {
        throw std::runtime_error("cannot write " + Printable(path) + ": " + problem.what());
    }
    std::printf("Wrote %s (%u x %u, %s)\n", Printable(path).c_str(), page.width, page.height,
                kModeNames[static_cast<int>(page.mode)]);
    std::fflush(stdout);
}

void Scan(const Options& options)
{
    if (const char* notice = std::getenv("XV_SCAN_NOTICE"))
        std::puts(notice);
    std::fflush(stdout);

    CWorkstation workstation({options.link});
    workstation.Load(options.source, options.pages);
    workstation.scanner.Inject(options.fault);

    CFrontEnd frontEnd = workstation.OpenFrontEnd();
    CProgressLine progressLine;
    unsigned pages = 0;
    frontEnd.Scan(RequestFor(options.pages.front(), options.source),
                  {[&](const ScanProgress& progress) { progressLine.Show(progress); },
                   [&](const Page& page) {
                       progressLine.Clear();
                       Save(options, ++pages, page);
                   }});
}

int Report(const std::exception& problem, int exitCode)
{
    std::fprintf(stderr, "scan: %s\n", problem.what());
    return exitCode;
}

} // namespace

} // namespace Rig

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
