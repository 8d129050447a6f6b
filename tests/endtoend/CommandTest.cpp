// The program behind `./dev scan`, run as its script runs it.

#include "rig/frontend/Files.h"
#include "rig/frontend/Imaging.h"
#include "tests/endtoend/EndToEnd.h"
#include "tests/support/Sandbox.h"

#include <algorithm>
#include <set>

namespace {

using namespace Rig;
using namespace TestSupport;

struct Outcome {
    DWORD exitCode = 0;
    std::string output;
    std::string errors;
};

// Copies the bytes by range, so zeros in the pixel data do not end the string.
std::string TextOf(const Page& page)
{
    return {page.data->begin(), page.data->end()};
}

// Each test has a folder of its own, which is the program's current directory. Relative names in
// the options resolve there, and Files() shows what a run left behind.
class Command : public testing::Test {
protected:
    // Runs the program to its end with its two output streams sent to files, then returns their
    // content and the exit code. A run that had to be terminated returns ERROR_TIMEOUT, so checks
    // of the exit code fail too.
    Outcome Run(const std::wstring& options)
    {
        // Kept apart from the test's folder, so that the stream files do not appear in Files().
        const CTempFolder streams;
        // The handles must be inheritable, and CreateProcessW must be told to inherit, or the
        // child could not write to them.
        SECURITY_ATTRIBUTES inherited{sizeof(inherited), nullptr, TRUE};
        const auto create = [&](const wchar_t* name) {
            return XVWinApi::UniqueFile(CreateFileW((streams / name).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                                    &inherited, CREATE_NEW, 0, nullptr));
        };
        XVWinApi::UniqueFile output = create(L"output");
        XVWinApi::UniqueFile errors = create(L"errors");
        STARTUPINFOW startup{.cb = sizeof(startup),
                             .dwFlags = STARTF_USESTDHANDLES,
                             .hStdOutput = output.get(),
                             .hStdError = errors.get()};
        PROCESS_INFORMATION started{};
        // CreateProcessW may write to the command line, so it needs a buffer that can be changed.
        // The first word stands for the program name, and the options follow it.
        std::wstring commandLine = L"scan " + options;
        EXPECT_TRUE(CreateProcessW(CDriverModule::Path().replace_filename(L"scan.exe").c_str(), commandLine.data(),
                                   nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, m_folder.Path().c_str(), &startup,
                                   &started));
        const XVWinApi::UniqueHandle process(started.hProcess);
        const XVWinApi::UniqueHandle thread(started.hThread);
        // A scan that waits for good would otherwise hold up the whole run, and say nothing.
        constexpr DWORD kPatienceMs = 240000;
        if (WaitForSingleObject(process.get(), kPatienceMs) != WAIT_OBJECT_0) {
            ADD_FAILURE() << "scan " << testing::PrintToString(options) << " did not end within " << kPatienceMs
                          << " ms";
            TerminateProcess(process.get(), ERROR_TIMEOUT);
            // TerminateProcess only asks for the end; the wait makes sure the process has gone
            // before its files and exit code are read.
            WaitForSingleObject(process.get(), INFINITE);
        }
        // These handles are open for writing and are closed before the files are read, since a
        // reader that does not share write access would be refused.
        output.reset();
        errors.reset();

        Outcome outcome{0, ReadBytes(streams / L"output"), ReadBytes(streams / L"errors")};
        GetExitCodeProcess(process.get(), &outcome.exitCode);
        return outcome;
    }

    void ExpectSuccess(const std::wstring& options)
    {
        const Outcome outcome = Run(options);
        EXPECT_EQ(outcome.exitCode, 0u);
        EXPECT_EQ(outcome.errors, "");
    }

    // Expects a run that fails with this exit code, writes exactly one line of errors containing
    // part, and neither adds nor removes a file. Files are compared by name, not by content.
    void ExpectOneLine(const std::wstring& options, DWORD exitCode, const std::string& part)
    {
        SCOPED_TRACE(testing::PrintToString(options));
        const std::set<std::filesystem::path> before = Files();
        const Outcome outcome = Run(options);
        EXPECT_EQ(outcome.exitCode, exitCode);
        EXPECT_EQ(std::ranges::count(outcome.errors, '\n'), 1) << outcome.errors;
        EXPECT_NE(outcome.errors.find(part), std::string::npos) << outcome.errors;
        EXPECT_EQ(Files(), before);
    }

    std::set<std::filesystem::path> Files() const
    {
        return {std::filesystem::directory_iterator(m_folder.Path()), std::filesystem::directory_iterator()};
    }

    void Write(const wchar_t* name, const std::string& content) const { WriteBytes(m_folder / name, content); }
    std::string Read(const wchar_t* name) const { return ReadBytes(m_folder / name); }
    Page ReadPng(const wchar_t* name, ColorMode mode) const
    {
        return DecodeImage(ReadWholeFile(m_folder / name), mode);
    }

    const XVWinApi::CComApartment m_apartment{COINIT_MULTITHREADED};
    const CTempFolder m_folder;
    const Page m_color = NoisePage(ColorMode::Color, 65, 64);
    // Built from m_color, so it must be declared after it. It holds a 13-byte header and 65 x 3 x
    // 64 = 12480 bytes of pixels.
    const std::string m_ppm = "P6\n65 64\n255\n" + TextOf(m_color);
};

TEST_F(Command, GivesARawPageBackAsPngOrAsItWas)
{
    // The header has a comment, a tab and odd spacing. The .pnm written below must equal m_ppm, so
    // the pixels survive while the header comes out in its plain form.
    Write(L"page.ppm", "P6 # a comment\n 65\t64\n255\n" + TextOf(m_color));
    const Outcome outcome = Run(L"--page page.ppm");
    EXPECT_EQ(outcome.exitCode, 0u);
    EXPECT_TRUE(outcome.output.ends_with("64 of 64 lines\nWrote scan.png (65 x 64, colour)\n")) << outcome.output;
    EXPECT_TRUE(SamePicture(ReadPng(L"scan.png", ColorMode::Color), m_color));

    ExpectSuccess(L"--via network --page page.ppm --out out.pnm");
    EXPECT_EQ(Read(L"out.pnm"), m_ppm);
}

TEST_F(Command, NumbersTheSidesAndClearsTheirPadding)
{
    // One black pixel at the left of each line, and padding that is not clear.
    const auto bitmap = [](const std::string& line) {
        // 67 pixels take 9 bytes a line, which leaves the low 5 bits of the last byte as padding.
        std::string file = "P4\n67 64\n";
        for (int y = 0; y < 64; ++y)
            file += line;
        return file;
    };
    const std::string blank(7, '\0');
    // 0x15 is 00010101: its top three bits, pixels 64 to 66, are white, and the bits set lie in
    // the padding.
    Write(L"page.pbm", bitmap('\x80' + blank + '\x15'));
    ExpectSuccess(L"--source duplex --page page.pbm --page page.pbm --page page.pbm --out a.b.pnm");
    EXPECT_EQ(Read(L"a.b-1.pnm"), bitmap('\x80' + blank + '\0'));
    // On a back side the black pixel moves from column 0 to column 66, the third bit of the last
    // byte, hence 0x20. The third page is a front again and equals the first.
    EXPECT_EQ(Read(L"a.b-2.pnm"), bitmap('\0' + blank + '\x20'));
    EXPECT_EQ(Read(L"a.b-3.pnm"), Read(L"a.b-1.pnm"));
    // The three sides and page.pbm itself.
    EXPECT_EQ(Files().size(), 4u);

    ExpectSuccess(L"--via network --page page.pbm");
    // The decoded page has white as 1, the reverse of PBM, so a black pixel followed by white ones
    // reads 0x7F, 0xFF.
    EXPECT_EQ(TextOf(ReadPng(L"scan.png", ColorMode::BlackAndWhite)).substr(0, 2), "\x7F\xFF");
}

TEST_F(Command, ScansAJpegFileAsJpeg)
{
    const Page page = PatternJpeg(ColorMode::Gray, 70, 75);
    Write(L"page.jpg", TextOf(page));
    ExpectSuccess(L"--source feeder --page page.jpg");
    // A feeder scan numbers its file even for a single page. The comparison needs a tolerance
    // because JPEG is lossy.
    EXPECT_TRUE(SamePicture(ReadPng(L"scan-1.png", ColorMode::Gray), page, kJpegTolerance));
}

TEST_F(Command, NamesTheFailedCallAndLeavesNoFile)
{
    Write(L"page.ppm", m_ppm);
    // Each message is matched as a part of the error line, so some rows pin the HRESULT and error
    // code and others only the call. A failed scan exits with 1, while bad options and files exit
    // with 2.
    const std::pair<std::wstring, std::string> cases[] = {
        {L"babble", "StopScan failed"},
        {L"cut", "ReadScanEx failed with HRESULT 0x80004005, error code 9 (TERR_UNKNOWN)"},
        {L"error-status", "ReadScanEx failed with HRESULT 0x80004005, error code 9"},
        {L"garbled", "GetScannerCapabilities failed with HRESULT 0x83E8EEFF, error code 0"},
        {L"jam", "error code 100 (TERR_ADF_JAMMED)"},
        {L"panel-cancel", "error code 16 (TERR_CANCEL_PRESSED)"},
        {L"stall", "error code 16 (TERR_CANCEL_PRESSED)"},
        {L"unplug", "ReadScanEx failed"},
        {L"broken-job-answer", "StartScan failed"},
        {L"error-with-page", "ReadScanEx failed with HRESULT 0x80004005, error code 9 (TERR_UNKNOWN)"},
        {L"hex-chunk-size", "ReadScanEx failed with HRESULT 0x80004005, error code 9 (TERR_UNKNOWN)"},
        {L"folded-chunked", "ReadScanEx failed with HRESULT 0x80004005, error code 9 (TERR_UNKNOWN)"},
        {L"colonless-chunked", "ReadScanEx failed with HRESULT 0x80004005, error code 9 (TERR_UNKNOWN)"},
    };
    for (const auto& [fault, message] : cases)
        ExpectOneLine(L"--via network --source feeder --page page.ppm --fault " + fault, 1, message);
}

TEST_F(Command, RefusesBadOptionsAndFiles)
{
    Write(L"page.ppm", m_ppm);
    // One byte less than the header calls for.
    Write(L"short.ppm", m_ppm.substr(0, m_ppm.size() - 1));
    // This file and the next two carry 12480 bytes, more than their headers need (4160, 4032 and
    // 8192), so none of them is cut short.
    Write(L"grey.pgm", "P5\n65 64\n255\n" + TextOf(m_color));
    Write(L"narrow.pgm", "P5\n63 64\n255\n" + TextOf(m_color));
    Write(L"deep.pgm", "P5\n64 64\n65535\n" + TextOf(m_color));
    // P3 is the variant with its samples written as text.
    Write(L"text.ppm", "P3\n64 64\n255\n");
    // The file ends right after the start marker, before a frame header could give the picture's
    // size.
    Write(L"cut.jpg", "\xFF\xD8\xFF");
    const std::pair<std::wstring, std::string> cases[] = {
        {L"--colour", "unknown option '--colour'"},
        {L"--via", "--via needs a value"},
        {L"--source glass", "choose from platen, feeder, duplex"},
        {L"--out scan.jpg", "must end in .png or .pnm"},
        {L"--page missing.ppm", "cannot use missing.ppm"},
        {L"--page short.ppm", "cut short"},
        {L"--page narrow.pgm", "63 x 64"},
        {L"--page deep.pgm", "255"},
        {L"--page text.ppm", "no binary"},
        {L"--page cut.jpg", "size"},
        {L"--page page.ppm --page page.ppm", "the platen takes one page"},
        {L"--source feeder --page page.ppm --page grey.pgm", "cannot use grey.pgm"},
    };
    // ExpectOneLine also compares the folder before and after, so a refused run must not leave an
    // output file.
    for (const auto& [options, message] : cases)
        ExpectOneLine(options, 2, message);
}

} // namespace
