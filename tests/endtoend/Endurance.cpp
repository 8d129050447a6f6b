#include "tests/endtoend/Endurance.h"

#include "logging/LogFlags.h"
#include "tests/endtoend/HurriedTime.h"
#include "tests/support/LogCapture.h"
#include "winapi/Operation.h"

#include <thread>
#include <utility>

namespace TestSupport {

using namespace Rig;

namespace {

constexpr DWORD kPauseMs = 50;

// Wine's MSXML never frees the namespace of a new attribute, and the settings of each job have one.
constexpr HeapUse kLostByWineInEachJob = {.blocks = 3, .bytes = 94};
// The URIs that the driver holds get longer with the number of the job.
constexpr size_t kBytesInFlux = 128;
// For a moment between two clients, a listener of the simulated scanner has one event less.
constexpr size_t kHandlesInFlux = 2;

// The system would keep freed strings for later use.
void TurnOffStringCache()
{
    if (const FARPROC turnOff = GetProcAddress(GetModuleHandleW(L"oleaut32.dll"), "SetOaNoCache"))
        XVWinApi::FunctionCast<void (*)()>(turnOff)();
}

// This program's thread library keeps a record for each of the most threads that it has had at once, and how many
// connections of the scanner overlap is a matter of chance.
void WarmUpThreadRecords()
{
    constexpr size_t kPlenty = 16;
    std::vector<std::jthread> threads;
    while (threads.size() < kPlenty)
        threads.emplace_back([] {});
}

} // namespace

CEnduranceTest::CEnduranceTest() : CEndToEndTest(HurriedOptions(GetParam()))
{
    Hurry(*driver);
    TurnOffStringCache();
    WarmUpThreadRecords();
    WarmUpThePipe();
}

std::string CEnduranceTest::GrowthOver(unsigned rounds, const std::function<void()>& round, DWORD patienceMs)
{
    round();
    Holdings allowed = MeasureAtRest();
    m_jobs = 0;
    for (unsigned done = 1; done < rounds && !HasFailure(); ++done)
        round();

    allowed.handles += kHandlesInFlux;
    allowed.heap.blocks += m_jobs * kLostByWineInEachJob.blocks;
    allowed.heap.bytes += m_jobs * kLostByWineInEachJob.bytes + kBytesInFlux;
    for (const DWORD start = GetTickCount();;) {
        const Holdings held = MeasureAtRest();
        if (std::string excess = Excess(held, allowed); excess.empty() || GetTickCount() - start >= patienceMs)
            return excess;
    }
}

void CEnduranceTest::ScanRawPage(CFrontEnd& frontEnd)
{
    ++m_jobs;
    ExpectAGoodScan(frontEnd);
}

void CEnduranceTest::ScanJpegSheets(CFrontEnd& frontEnd, unsigned sheets)
{
    ++m_jobs;
    const std::vector<Page> sides = Scan(frontEnd, ScanSource::Duplex, std::vector(2 * sheets, m_jpeg));
    ASSERT_EQ(sides.size(), 2 * sheets);
    for (size_t side = 0; side < sides.size(); ++side)
        EXPECT_TRUE(SamePicture(sides[side], side % 2 ? m_back : m_front, kJpegTolerance));
}

void CEnduranceTest::ReloadAndScan()
{
    Unload();
    Hurry(driver.emplace());
    CFrontEnd frontEnd = OpenFrontEnd();
    ScanJpegSheets(frontEnd, 1);
}

// Logging is on for no longer than this, as it makes a scan many times slower.
bool CEnduranceTest::UnloadingReportsLiveObjects()
{
    const CLogCapture log(XVLogging::LOGF_ERROR);
    Unload();
    return log.Text().find(L"remains in object set") != std::wstring::npos;
}

void CEnduranceTest::Unload()
{
    driver.reset();
    EXPECT_EQ(GetModuleHandleW(CDriverModule::Path().c_str()), nullptr);
}

std::string CEnduranceTest::Excess(const Holdings& held, const Holdings& allowed)
{
    const auto over = [](size_t count, size_t most, const char* unit) {
        return count > most ? std::to_string(count - most) + unit : std::string();
    };
    return over(held.handles, allowed.handles, " handles ") + over(held.threads, allowed.threads, " threads ") +
           over(held.heap.blocks, allowed.heap.blocks, " blocks ") +
           over(held.heap.bytes, allowed.heap.bytes, " bytes ");
}

// The pipe's threads take clients in turn, and each allocates a little for good when its first one leaves.
void CEnduranceTest::WarmUpThePipe() const
{
    std::vector<XVWinApi::UniqueFile> clients;
    do
        clients.emplace_back(
            CreateFileW(scanner.PipeName().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    while (clients.back());
    clients.pop_back();

    while (scanner.UsbClients() < clients.size())
        Sleep(kPauseMs);
    clients.clear();
    while (scanner.UsbClients() > 0)
        Sleep(kPauseMs);
}

CEnduranceTest::Holdings CEnduranceTest::Measure()
{
    scanner.ClearLog();
    computer.calls.Reset();
    return {CountHandles(), CountThreads(), MeasureHeaps()};
}

CEnduranceTest::Holdings CEnduranceTest::MeasureAtRest()
{
    for (Holdings earlier = Measure();;) {
        Sleep(kPauseMs);
        const Holdings now = Measure();
        if (std::exchange(earlier, now) == now)
            return now;
    }
}

} // namespace TestSupport
