// Who has the scanner: one process at a time, and nobody who has left it idle.

#include "rig/computer/ImportTable.h"
#include "tests/endtoend/EndToEnd.h"
#include "tests/endtoend/SecondProcess.h"
#include "tests/support/Outcome.h"
#include "winapi/Thread.h"

using namespace Rig;
using namespace TestSupport;
using namespace XVWinApi;

namespace {

// Four minutes bound the waits that are expected to succeed; a wait that is expected to fail uses
// 50 or 100 ms.
constexpr DWORD kPatienceMs = 240000;
constexpr wchar_t kIndexVariable[] = L"CONTENDED_SCANNER_INDEX";

// Creating an event whose name exists opens that one, so both processes reach the same event
// whichever comes first. It is reset manually and stays set once signalled.
UniqueHandle NamedEvent(const std::wstring& name)
{
    return UniqueHandle(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
}

bool Await(const UniqueHandle& object)
{
    return WaitForSingleObject(object.get(), kPatienceMs) == WAIT_OBJECT_0;
}

class Sharing : public CEndToEndTest {
protected:
    void Open(std::wstring index, DWORD type)
    {
        ASSERT_EQ(Invoke(*object, &IScanner::OpenScannerSession, index.data(), type, &session), kSuccess);
    }
    Outcome Lock(DWORD timeout) { return Invoke(*object, &IScanner::LockScanner, session, T_LOCK_PROCESS, timeout); }
    Outcome Unlock() { return Invoke(*object, &IScanner::UnlockScanner, session); }

    // The second process's part. Its first lock must fail while the other process holds the
    // scanner, and its second waits until that one unlocks. It returns with the lock still held.
    void BeTheRival(const std::wstring& index)
    {
        InstallScannerAs(index, computer, *usbPrinter);
        Open(index, ioType);

        EXPECT_EQ(Lock(50), Failure(TERR_SCANNER_LOCK_FAILED));
        SetEvent(NamedEvent(index + L" refused").get());
        EXPECT_EQ(Lock(kPatienceMs), kSuccess);
        SetEvent(NamedEvent(index + L" locked").get());
        EXPECT_TRUE(Await(NamedEvent(index + L" leave")));
    }

    // Polls every 10 ms, because the driver opens and closes its channel on its own time. The last
    // look decides the result.
    bool AwaitUsbClients(unsigned count) const
    {
        for (DWORD waited = 0; scanner.UsbClients() != count && waited < kPatienceMs; waited += 10)
            Sleep(10);
        return scanner.UsbClients() == count;
    }

    // Released with the fixture, which is how the rival gives up its lock.
    const ComPtr<IScanner> object = CreateScannerObject();
    DWORD session = 0;
};

// Stands for the passing of the 30 seconds after which the driver counts as idle.
const UniqueHandle g_idleTimePassed = MakeAutoResetEvent();

// Only a wait on two handles for 30000 ms is taken for the idle wait. The event joins it as a
// third handle, index 2, and its signal is reported as WAIT_TIMEOUT. With INFINITE, real time
// never ends this wait, so the test alone decides when the driver is idle. The event resets
// itself, so one signal ends one wait.
DWORD WINAPI WaitWithShortIdleTime(DWORD count, const HANDLE* handles, BOOL all, DWORD timeout)
{
    if (count != 2 || timeout != 30000)
        return WaitForMultipleObjects(count, handles, all, timeout);
    const HANDLE three[] = {handles[0], handles[1], g_idleTimePassed.get()};
    const DWORD outcome = WaitForMultipleObjects(3, three, FALSE, INFINITE);
    return outcome == WAIT_OBJECT_0 + 2 ? WAIT_TIMEOUT : outcome;
}

void ShortenIdleTime(HMODULE driver)
{
    RewriteImports(driver, [](std::string_view function, void* address) {
        return function == "WaitForMultipleObjects" ? reinterpret_cast<void*>(WaitWithShortIdleTime) : address;
    });
}

} // namespace

// Both processes run this body; the variable is set only in the second and sends it to the rival's
// part.
TEST_F(Sharing, TwoProcessesTakeTheLockInTurn)
{
    if (const std::wstring index = Told(kIndexVariable); !index.empty())
        return BeTheRival(index);

    // These handles are open before the rival starts and stay open, so an event that the rival
    // sets through a short-lived handle is not lost with it.
    const UniqueHandle refused = NamedEvent(deviceId + L" refused");
    const UniqueHandle locked = NamedEvent(deviceId + L" locked");
    const UniqueHandle leave = NamedEvent(deviceId + L" leave");
    Open(deviceId, ioType);
    ASSERT_EQ(Lock(0), kSuccess);
    // Started only once the lock is held, since the rival expects to be refused first.
    const UniqueHandle rival = StartTestProcess("Sharing.TwoProcessesTakeTheLockInTurn", {{kIndexVariable, deviceId}});
    ASSERT_TRUE(rival && Await(refused));
    EXPECT_EQ(WaitForSingleObject(locked.get(), 100), DWORD{WAIT_TIMEOUT});

    EXPECT_EQ(Unlock(), kSuccess);
    ASSERT_TRUE(Await(locked));
    EXPECT_EQ(Lock(50), Failure(TERR_SCANNER_LOCK_FAILED));

    // The rival neither unlocks nor closes: it only releases its object.
    SetEvent(leave.get());
    EXPECT_EQ(Lock(kPatienceMs), kSuccess);
    // Starts as a failure. The rival's own failed expectations arrive here as a nonzero exit code.
    DWORD exitCode = 1;
    EXPECT_TRUE(Await(rival) && GetExitCodeProcess(rival.get(), &exitCode));
    EXPECT_EQ(exitCode, 0u);
}

TEST_F(Sharing, AnIdleDriverLetsGoOfTheDeviceAndTheNextLockTakesItAgain)
{
    ShortenIdleTime(driver->Handle());
    // With any I/O type but USB's, locking holds the channel open.
    CFrontEnd frontEnd(deviceId, T_DEVICE_IO_NETWORK);
    EXPECT_TRUE(AwaitUsbClients(1));
    SetEvent(g_idleTimePassed.get());
    EXPECT_TRUE(AwaitUsbClients(0));

    ExpectAGoodScan(frontEnd);
    // No second idle signal was given: the scan after the idle time does not leave the channel
    // open, although the session is still locked. Only the new lock below holds it again.
    EXPECT_TRUE(AwaitUsbClients(0));
    EXPECT_EQ(Invoke(*frontEnd.As(), &IScanner::UnlockScanner, frontEnd.Session()), kSuccess);
    EXPECT_EQ(Invoke(*frontEnd.As(), &IScanner::LockScanner, frontEnd.Session(), T_LOCK_PROCESS, 0), kSuccess);
    EXPECT_TRUE(AwaitUsbClients(1));
    ExpectAGoodScan(frontEnd);
}

TEST_F(Sharing, IdlenessInMidPageDoesNotCostThePage)
{
    ShortenIdleTime(driver->Handle());
    CFrontEnd frontEnd(deviceId, T_DEVICE_IO_NETWORK);
    const Page page = NoisePage(ColorMode::Color, 1500, 1500); // twice what the driver reads ahead
    scanner.LoadPlaten(page);
    const ScanRequest request = RequestFor(page);
    const auto dawdle = [&](const ScanProgress& progress) {
        // Idle time passes once, after the first read, while the rest of the page is still to
        // come.
        if (progress.lines != request.linesPerRead)
            return;
        SetEvent(g_idleTimePassed.get());
        Sleep(500);
    };
    frontEnd.Scan(request, {dawdle, [&](const Page& scanned) { EXPECT_TRUE(SamePicture(scanned, page)); }});
    EXPECT_TRUE(AwaitUsbClients(0));
}
