/*
 * Logs lines through the shared fixture and compares the files that result, character by character
 * where the text is fixed. The tests cover the header, the size limit with and without roll-over,
 * the replacement of an old file, the queue used while another handle locks the file, and two
 * threads writing at once. New settings are put in the registry, and tests that change them midway
 * move the fake clock past the poll time so that they are read.
 */
#include "tests/logging/LogFixture.h"
#include "utils/FileUtils.h"

#include <thread>

using namespace XVLogging;
using TestSupport::ReadLog;

namespace {

using LogFile = LogFixture;

const std::wstring kLongLine(300, L'x');
const std::wstring kLimitMessage = L"*** FILE SIZE LIMIT REACHED, LOGGING DISABLED FOR Sample MODULE ***";

TEST_F(LogFile, StartsWithAHeader)
{
    // The fixture leaves the header's category out, so it is put back here.
    m_registry.Set(m_rootKey, L"LogCategories", LOGF_PLUS | LOGF_ERROR);
    Line(L"first");
    EXPECT_TRUE(Matches(Text(),
                        LR"(\(\+\+\) Module File Name: .*\.exe \(\d+ bytes\)\r\n\(\+\+\)     Command Line: .+\r\n)"
                        LR"(\(\+\+\)     File Version: <no version info>\r\n\(\+\+\)       Process ID: \[\d+\] \r\n)"
                        LR"(\(\+\+\)         Built on: Jan  2 2026 03:04:05\r\n)"
                        LR"(\(\+\+\)    Log File Name: <.*test\.log>\r\n\(##\) first\r\n)"));
}

// Only both flags together roll a full log over; under either alone, or neither, it stays full and the only one.
TEST_F(LogFile, StopsAtItsSizeLimit)
{
    const std::wstring line = L"(##) " + kLongLine + L"\r\n";
    for (const DWORD flags : {DWORD{0}, LOGOPT_CREATE_NEW, LOGOPT_TEMP_FILE}) {
        SCOPED_TRACE(flags);
        const TestSupport::CTempFolder folder;
        m_registry.Set(m_rootKey, L"LogFileName", folder / L"test.log");
        // Without this step the module would go on with the file name and options read in the
        // previous round.
        m_clock.Advance(kPastThePoll);
        SetOptions(1 | flags);
        for (int i = 0; i < 3; ++i)
            Line(kLongLine.c_str());

        std::vector<std::wstring> files;
        XVUtils::CFileUtils::GetFilesInDirectory(folder.Path(), L"*", files);
        ASSERT_EQ(files.size(), 1u);
        // Two lines of 307 characters get in. The message takes the place of the third and has no
        // line end.
        EXPECT_EQ(ReadLog(files[0]), line + line + kLimitMessage);
    }
}

TEST_F(LogFile, RollsOverToANewUniqueName)
{
    SetOptions(1 | LOGOPT_CREATE_NEW | LOGOPT_TEMP_FILE);
    for (int i = 0; i < 3; ++i)
        Line(kLongLine.c_str());

    std::vector<std::wstring> files;
    XVUtils::CFileUtils::GetFilesInDirectory(m_folder.Path(), L"tes*.tmp", files);
    ASSERT_EQ(2u, files.size());
    // The files may be listed in either order, so the check only asks that exactly one of the two
    // ends with the limit message.
    EXPECT_NE(ReadLog(files[0]).ends_with(kLimitMessage), ReadLog(files[1]).ends_with(kLimitMessage));
}

TEST_F(LogFile, IsCreatedAnewOnlyOnceHoweverOftenTheSettingsAreRead)
{
    TestSupport::WriteBytes(m_path, "old ");
    // Another spelling of m_path, so the "old " written above must be gone from the same file. The
    // second read of the settings must not start it anew again, or "one" would be lost.
    m_registry.Set(m_rootKey, L"LogFileName", m_folder / L".\\TEST.log");
    SetOptions(LOGOPT_CREATE_NEW);
    Line(L"one");
    m_clock.Advance(kPastThePoll);
    Line(L"two");
    EXPECT_EQ(L"(##) one\r\n(##) two\r\n", Text());
}

TEST_F(LogFile, LinesWaitInAQueueWhileItIsLocked)
{
    Line(L"before");
    {
        // Share mode 0 keeps every other open of the file out for as long as this handle lives.
        const XVWinApi::UniqueFile lock(
            ::CreateFileW(m_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        m_clock.FreezeAt(0);
        Line(L"queued");
        // With the clock frozen, this is the total time the logger slept in its retries before it
        // put the line in the queue.
        EXPECT_EQ(120u, m_clock.Slept());
    }
    Line(L"after");
    EXPECT_EQ(L"(##) before\r\n--- Queued Lines Start ---\r\n(##) queued\r\n--- Queued Lines End ---\r\n(##) after\r\n",
              Text());
}

// The count of the lines dropped is told once, with the queue that they missed.
TEST_F(LogFile, QueuesALimitedNumberOfLinesAndCountsTheRest)
{
    constexpr size_t kDropped = 3;
    {
        // CREATE_NEW makes the lock itself create the file, so nothing is in it before the queue.
        const XVWinApi::UniqueFile lock(
            ::CreateFileW(m_path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
        m_clock.FreezeAt(0);
        for (size_t i = 0; i < kMostQueuedLines + kDropped; ++i)
            Line(std::to_wstring(i).c_str());
    }
    Line(L"after");
    {
        // A second, shorter queue must come without a dropped line count, which shows that the
        // count was reset after the first.
        const XVWinApi::UniqueFile lock(
            ::CreateFileW(m_path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        Line(L"again");
    }
    Line(L"last");

    std::wstring expected = L"--- Queued Lines Start ---\r\n";
    for (size_t i = 0; i < kMostQueuedLines; ++i)
        expected += L"(##) " + std::to_wstring(i) + L"\r\n";
    // The 3 in this text is kDropped written out, so the two must be changed together.
    expected += L"--- 3 Queued Lines Dropped ---\r\n--- Queued Lines End ---\r\n(##) after\r\n";
    expected += L"--- Queued Lines Start ---\r\n(##) again\r\n--- Queued Lines End ---\r\n(##) last\r\n";
    EXPECT_EQ(expected, Text());
}

TEST_F(LogFile, TakesWholeLinesFromSeveralModulesAtOnce)
{
    constexpr int kLines = 50;
    CLogModule other(L"Other", "", "", nullptr, 0);
    const auto write = [](CLogModule* module) {
        for (int i = 0; i < kLines; ++i)
            LogModuleMessage(module, LOGF_ERROR, L"line");
    };
    std::thread thread(write, &other);
    write(&m_module);
    thread.join();
    const std::wstring text = Text();
    EXPECT_TRUE(Matches(text, LR"((\(##\) line\r\n)+)"));
    // The pattern shows that no line was torn by the other thread. The size adds the count: 11
    // characters times 2 threads times 50 lines, 1100 in all.
    EXPECT_EQ(text.size(), std::wstring(L"(##) line\r\n").size() * 2 * kLines) << "no line is lost";
}

} // namespace
