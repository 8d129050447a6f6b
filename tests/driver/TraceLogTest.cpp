/*
 * Checks the trace log from the outside: the cases put settings into the private registry or a
 * configuration text, drive CLog2 or TraceSettings, and compare the values read or the bytes that
 * reach the file. Settings are written before the CLog2 that should obey them is built. Written()
 * returns only what is new since its last call, so some cases call it once beforehand to drop the
 * banner. The last two cases hold the file's CLockableResource on the test thread while a second
 * thread logs.
 */
#include "driver/LockableResource.h"
#include "tests/driver/TraceFixture.h"
#include "tests/support/Watchdog.h"
#include "winapi/Module.h"
#include "winapi/ScopeExit.h"

#include <future>

using namespace TestSupport;
using TraceLog = CTraceTest;

TEST_F(TraceLog, BeginsWithABannerAndPrefixesEachLine)
{
    CLog2(kName).LogFormat(L"%s %S %d", L"caf\u00E9 \u4E2D", "narrow", -3);

    const std::string ids =
        "  [P:" + std::to_string(GetCurrentProcessId()) + "] [T:" + std::to_string(GetCurrentThreadId()) + "] ";
    // The file holds narrow text: U+00E9 becomes the single byte E9, and U+4E2D, which has no such
    // byte, a question mark.
    EXPECT_NE(ReadBytes(file).find(ids + "caf\xE9 ? narrow -3\r\n"), std::string::npos);
    EXPECT_TRUE(std::regex_match(
        Written(), std::regex(R"(Process: .*\.exe, Module: .*\.exe, Version: \n)"
                              R"(  <Date>      <time>    <logtick>     <PID>     <TID>  <log message>\ncaf.*\n)")));
}

TEST_F(TraceLog, PassesALineWhenTheMaskHoldsAllItsBitsOrItIsAnError)
{
    // The top bit marks an error and needs only itself in the mask: 0x80000004 passes under
    // 0x80000000 although bit 4 is missing, while 0x7FFFFFFF stops 0x80000002. Other levels need
    // all their bits, so 0x10000006 fails under 0x10000042 for want of bit 4. Level 0 is no free
    // pass: it fails under 0x10000042 and passes under 0x10000008.
    const struct {
        DWORD mask, level;
        bool passes;
    } cases[] = {{0x80000000, 0x80000004, true},  {0x80000000, 0x10000040, false}, {0x10000042, 0x10000002, true},
                 {0x10000042, 0x40, true},        {0x10000042, 0, false},          {0x10000008, 0, true},
                 {0x10000042, 0x10000006, false}, {0x10000004, 0x20000004, false}, {0x7FFFFFFF, 0x80000002, false},
                 {0, 0x80000000, false}};
    for (const auto& [mask, level, passes] : cases) {
        Set(L"LogLevel", mask);
        // A new CLog2 for each row, so that it reads the mask just set.
        EXPECT_EQ(CLog2(kName).BeginLine(level, false) != nullptr, passes) << std::hex << mask << " " << level;
    }
    Set(L"LogLevel", 0xFFFFFFFF);
    Set(L"LogEnabled", 0);
    EXPECT_EQ(CLog2(kName).BeginLine(true), nullptr);
}

TEST_F(TraceLog, WithoutAMaskOnlyATraceBuiltByNameWritesErrors)
{
    const wchar_t name[] = L"{FFA4E83E-C56E-4B40-886E-1EB15246B9D7}";
    const std::wstring classKey = L"Software\\Quorvane\\Brevix\\Vorel\\" + std::wstring(name);
    registry.Set(classKey, L"LogEnabled", 1);
    registry.Set(classKey, L"LogDestination", 1);
    // No LogLevel is written under this key, and the fixture's mask belongs to another key, so
    // both traces run without a mask.
    registry.Set(classKey, L"LogFile", file);

    CLog2 byClass(CLSID_scanner);
    CLog2 byName(name);
    EXPECT_EQ(byClass.Name(), name);
    byClass.LogString(TraceLevel::kError, L"by class");
    byName.LogString(TraceLevel::kError, L"by name");
    byName.LogString(L"information");
    // The exact match also shows that no banner was written.
    EXPECT_EQ(Written(), "by name\n");
}

TEST_F(TraceLog, CutsALongTextAndWritesAnUnendedLineWhenDestroyed)
{
    {
        // The inner scope destroys the log before the file is read; the line left open appears
        // only then, behind two lines that were logged after it.
        CLog2 log(kName);
        Written();
        *log.BeginLine(false) << L"never ended";
        // 20000 characters are cut to 16383, one less than 2 to the power of 14, and the line
        // still gets its end.
        log.LogFormat(L"%s", std::wstring(20000, L'x').c_str());
        log.LogFormat(L"short");
    }
    EXPECT_EQ(Written(), std::string(16383, 'x') + "\nshort\nnever ended");
}

TEST_F(TraceLog, ClampsWhatTheRegistrySaysAndIgnoresAValueThatIsTooLong)
{
    Set(L"LogSizeKB", 20000);
    Set(L"LogRollCount", 9);
    registry.Set(key, L"LogLevel", L"too long");
    registry.Set(key, L"LogFile", std::wstring(300, L'x'));

    // Starting values that differ from zero tell a setting that was left alone from one that was
    // reset.
    TraceSettings settings{.LogLevel = 7, .LogFile = L"kept"};
    settings.Read(kName);
    EXPECT_EQ(settings.LogSizeKB, 10240u);
    EXPECT_EQ(settings.LogRollCount, 5u);
    EXPECT_EQ(settings.LogLevel, 7u);
    EXPECT_EQ(settings.LogFile, L"kept");

    // The three characters of the drive prefix count towards the length. 259 characters and a
    // terminator just fill MAX_PATH, which is 260.
    for (const size_t length : {259, 260}) {
        const std::wstring path = L"C:\\" + std::wstring(length - 3, L'x');
        registry.Set(key, L"LogFile", path);
        TraceSettings read{.LogFile = L"kept"};
        read.Read(kName);
        EXPECT_EQ(read.LogFile, length <= 259 ? path : L"kept") << length;
    }
}

TEST_F(TraceLog, ReadsTheFileBesideTheHostOnlyWithoutARegistryKey)
{
    const std::wstring name = UniqueName(L"Trace");
    const std::wstring host = XVWinApi::GetModulePath(nullptr);
    const std::wstring configuration = host.substr(0, host.rfind(L'\\') + 1) + name + L".config";
    WriteBytes(configuration, "LogRollCount 9\r\nLogFile \t C:\\My Logs\\scan.log\r\nLogEnabled 1");
    const XVWinApi::ScopeExit remove([&] { DeleteFileW(configuration.c_str()); });

    TraceSettings fromFile;
    fromFile.Read(name);
    // The file's 9 is kept as it stands, whereas the registry's 9 is clamped to 5 in the case
    // above.
    EXPECT_EQ(fromFile.LogRollCount, 9u);
    EXPECT_EQ(fromFile.LogFile, L"C:\\My Logs\\scan.log");
    EXPECT_EQ(fromFile.LogEnabled, 1u);

    registry.Set(L"Software\\Quorvane\\Brevix\\Vorel\\" + name, L"LogLevel", 1);
    TraceSettings fromKey;
    fromKey.Read(name);
    // The file still says 1, but the key's existence is enough to shut it out, even though the key
    // holds no LogEnabled.
    EXPECT_EQ(fromKey.LogEnabled, 0u);
}

TEST(TraceConfiguration, KeepsTheLastBaseAndStopsAtWhatItCannotRead)
{
    // LogLevel switches to hexadecimal and LogSizeKB keeps the base it finds, so 400 after
    // LogLevel is 0x400; LogRollCount in between switches back to decimal, and 20000 stays 20000.
    // Names are case-sensitive, and an unknown name or an overflowing number ends the parsing,
    // leaving later settings at zero.
    const struct {
        const char* text;
        DWORD level, sizeKB;
    } cases[] = {{"LogLevel 10000040\nLogSizeKB 400", 0x10000040, 0x400},
                 {"LogLevel 0xFF\nLogRollCount 3\nLogSizeKB 20000", 0xFF, 20000},
                 {"LogLevel 0XFF\nLogSizeKB 20", 0xFF, 0x20},
                 {"LogEnabled=1\nLogSizeKB 4", 0, 0},
                 {"LogSizeKB 4 loglevel 1 LogLevel 2", 0, 4},
                 {"LogSizeKB 99999999999 LogLevel 2", 0, 0},
                 {"LogLevel", 0, 0}};
    for (const auto& [text, level, sizeKB] : cases) {
        SCOPED_TRACE(text);
        TraceSettings settings;
        settings.Parse(text);
        EXPECT_EQ(settings.LogLevel, level);
        EXPECT_EQ(settings.LogSizeKB, sizeKB);
    }
}

TEST(TraceConfiguration, TakesAFilePathOfUpTo259Characters)
{
    for (const size_t length : {258, 259, 260}) {
        TraceSettings settings;
        settings.Parse("LogFile " + std::string(length, 'x') + "\r\nLogLevel 2");
        EXPECT_EQ(settings.LogFile, std::wstring(std::min<size_t>(length, 259), L'x')) << length;
        // The 260th character is dropped without being taken for the next name, so the setting
        // after the path is still read.
        EXPECT_EQ(settings.LogLevel, 2u) << length;
    }
}

TEST_F(TraceLog, RollsOnThe102ndLine)
{
    Set(L"LogSizeKB", 1);
    Set(L"LogRollCount", 2);
    for (const DWORD legacyMode : {0, 1}) {
        SCOPED_TRACE(legacyMode);
        Set(L"LegacyMode", legacyMode);
        WriteBytes(file + L".1", "first");
        WriteBytes(file + L".2", "second");
        CLog2 log(kName);
        for (int line = 2; line <= 101; ++line)
            log.LogString(L"filling");
        EXPECT_EQ(ReadBytes(file + L".1"), "first");
        const size_t size = ReadBytes(file).size();

        log.LogString(L"last");
        EXPECT_EQ(ReadBytes(file), "");
        // Each file moves up one number; the old second file is dropped because the count is 2.
        EXPECT_EQ(ReadBytes(file + L".2"), "first");
        EXPECT_TRUE(
            ReadBytes(file + L".1")
                .ends_with("last\r\n\r\nTime To Roll!! RollSize= 1024 , Current Log Size= " + std::to_string(size)));
        EXPECT_EQ(GetFileAttributesW((file + L".3").c_str()), INVALID_FILE_ATTRIBUTES);

        log.LogString(L"anew");
        EXPECT_TRUE(ReadBytes(file).ends_with("anew\r\n"));
        // Only a file that is closed between lines can be deleted.
        EXPECT_EQ(DeleteFileW(file.c_str()) != FALSE, legacyMode == 1);
    }
}

TEST_F(TraceLog, WaitsForWhoeverElseIsWritingTheFile)
{
    CLog2 log(kName);
    Written();
    CLockableResource other(file);
    ASSERT_TRUE(other.Lock(0));
    const TestSupport::CWatchdog watchdog("a line that waited for the file to be given up");
    const auto writer = std::async(std::launch::async, [&] { log.LogString(L"waited"); });
    EXPECT_EQ(writer.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    EXPECT_TRUE(other.Unlock());
    EXPECT_FALSE(other.Unlock());
    writer.wait();
    EXPECT_EQ(Written(), "waited\n");

    const CLockableResource named(L"C:\\Logs\\scan.log");
    // The semaphore's name is the path without its colon and backslashes; a backslash has a
    // meaning of its own in the names of kernel objects.
    EXPECT_TRUE(XVWinApi::UniqueHandle(OpenSemaphoreW(SYNCHRONIZE, FALSE, L"CLogsscan.log")));
}

// A process that is killed while it writes a line never gives the semaphore back.
TEST_F(TraceLog, WritesPastASemaphoreThatNobodyGivesBackButRollsOnlyWithIt)
{
    Set(L"LogSizeKB", 1);
    Set(L"LogRollCount", 1);
    CLog2 log(kName);
    Written();
    CLockableResource killed(file);
    ASSERT_TRUE(killed.Lock(0));

    // More than the 102 lines after which a roll would be due.
    constexpr int kLines = 120;
    auto writing = std::async(std::launch::async, [&] {
        for (int line = 0; line < kLines; ++line)
            log.LogString(L"past");
    });
    const bool ended = writing.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    EXPECT_TRUE(ended) << "the trace waits for a semaphore that nobody gives back";
    // Without this the wait below would hang along with the writer.
    if (!ended)
        killed.Unlock();
    writing.wait();
    std::string expected;
    for (int line = 0; line < kLines; ++line)
        expected += "past\n";
    EXPECT_EQ(Written(), expected);
    EXPECT_EQ(ReadBytes(file + L".1"), "");

    killed.Unlock();
    log.LogString(L"rolled");
    EXPECT_NE(ReadBytes(file + L".1").find("rolled\r\n\r\nTime To Roll!! "), std::string::npos);
}
