/*
 * Runs whole sessions through the driver core's interfaces against a simulated device and judges
 * them by what the device reports: live services, jobs, and a history of IO session opens and
 * closes. A test opens by index or link, which stores the handle that later calls use, then locks,
 * closes or fails on purpose. Several core objects can share one session, so tests also check
 * whose close or release ends the set-up and what is left afterwards.
 */
#include "devicemodel/common/Results.h"
#include "tests/driver/CoreFixture.h"
#include "tests/support/Watchdog.h"
#include "utils/CommonErrors.h"
#include "winapi/Text.h"

#include <future>

using namespace std::chrono_literals;
using namespace TestSupport;
using namespace XVDeviceModel;
using Sessions = CCoreTest;

TEST_F(Sessions, TheIndexAndTheLinkOpenOneSessionWhichIsSetUpOnce)
{
    ASSERT_EQ(Open(*core, printer.stiIndex), kSuccess);
    const DWORD first = handle;
    // A fresh open fails without this name, as a test below shows, so the open by link must join
    // the session that exists.
    printer.ScannerKey().Erase(L"FriendlyName");
    ASSERT_EQ(Open(*core, printer.scannerLink), kSuccess);
    EXPECT_EQ(handle, first);

    EXPECT_EQ(Call(&IScanner::CloseScannerSession), kSuccess);
    // Two opens made one set-up: the first close leaves the count at 1, the second takes it to 0,
    // and a third finds no session.
    EXPECT_EQ(device.services, 1);
    EXPECT_EQ(Call(&IScanner::CloseScannerSession), kSuccess);
    EXPECT_EQ(device.services, 0);
    EXPECT_EQ(Call(&IScanner::CloseScannerSession), Failure(TERR_INVALID_SESSION));
    EXPECT_EQ(computer.OpenHandles(), 0u);
}

TEST_F(Sessions, AnIdThatNamesNoDeviceIsRefused)
{
    // Ids match exactly: a link in lower case and an index with a backslash added are both
    // unknown.
    for (const std::wstring& id : {std::wstring(), std::wstring(L"none"), XVWinApi::ToLower(printer.scannerLink),
                                   printer.stiIndex + L"\\", std::wstring(5000, L'1')}) {
        handle = 1;
        EXPECT_EQ(Open(*core, id), Failure(TERR_INVALID_PARAMETER)) << id.substr(0, 40);
        EXPECT_EQ(handle, 0u);
    }
    EXPECT_EQ(Invoke(*core, &IScanner::OpenScannerSession, nullptr, T_DEVICE_IO_USB, &handle),
              Failure(TERR_INVALID_PARAMETER));
}

TEST_F(Sessions, TheDevicesKeyNeedsANameAndWithDeviceDataAProductFolder)
{
    const Rig::CRegistryKey key = printer.ScannerKey();
    key.Erase(L"CreateFileName");
    key.SubKey(L"DeviceData").Set(L"Other", std::wstring(L"value"));
    EXPECT_EQ(Open(*core, printer.stiIndex), Failure(TERR_INVALID_PARAMETER));
    // Each refusal has one cause: the DeviceData without a product folder is removed before the
    // name is erased. The last open works although CreateFileName is still gone, so an open by
    // index doesn't need it.
    key.SubKey(L"DeviceData").Delete();
    key.Erase(L"FriendlyName");
    EXPECT_EQ(Open(*core, printer.stiIndex), Failure(TERR_INVALID_PARAMETER));
    key.Set(L"FriendlyName", printer.friendlyName);
    EXPECT_EQ(Open(*core, printer.stiIndex), kSuccess);
}

TEST_F(Sessions, ARegistryStringThatFillsItsBufferNeedsNoTerminator)
{
    for (const size_t length : {MAX_PATH + 1, MAX_PATH}) {
        const std::wstring link(length, L'x');
        // RegSetValueExW stores exactly the bytes it is given, so no terminator follows. With
        // MAX_PATH at 260, a link of 260 characters (520 bytes) opens, and one of 261 is refused.
        RegSetValueExW(printer.ScannerKey().Open().get(), L"CreateFileName", 0, REG_BINARY,
                       reinterpret_cast<const BYTE*>(link.data()), static_cast<DWORD>(length * sizeof(wchar_t)));
        EXPECT_EQ(Open(*core, link), length <= MAX_PATH ? kSuccess : Failure(TERR_INVALID_PARAMETER)) << length;
    }
}

TEST_F(Sessions, AFailedSetUpIsReportedAndLeavesNothing)
{
    for (const Outcome expected : {Outcome{E_SM_DEVICENOTFOUND, TERR_SCANNER_NOT_FOUND},
                                   {E_SM_DEVICENOTINSTALLED, TERR_SCANNER_NOT_FOUND},
                                   {Error_Cancelled, TERR_CANCEL_PRESSED},
                                   {E_ACCESSDENIED, TERR_UNKNOWN}}) {
        device.onConnect = [&] { return expected.result; };
        EXPECT_EQ(Open(*core, printer.stiIndex), expected);
        EXPECT_EQ(handle, 0u);
    }
    device.onConnect = nullptr;
    // The connect hook is gone and the walkup step fails instead; the count of 0 shows that no
    // service stays behind.
    device.walkupResult = E_UNEXPECTED;
    EXPECT_EQ(Open(*core, printer.stiIndex), (Outcome{E_UNEXPECTED, TERR_UNKNOWN}));
    EXPECT_EQ(device.services, 0);

    device.walkupResult = S_OK;
    EXPECT_EQ(Open(*core, printer.stiIndex), kSuccess);
    EXPECT_EQ(device.services, 1);
}

TEST_F(Sessions, ASecondThreadWaitsForTheFirstOpenAndStartsAfreshWhenItFails)
{
    const CWatchdog watchdog("the second open, after the first failed,");
    // Declared outside the hook because a future from std::async waits for its thread when
    // destroyed. Inside the hook that would block on an open that itself waits for the hook to
    // return.
    std::future<Outcome> second;
    device.onConnect = [&, first = true]() mutable {
        // Only the first set-up starts the rival open and fails; the one that follows gets S_OK.
        if (!std::exchange(first, false))
            return S_OK;
        second = std::async(std::launch::async, [&] { return Open(*core, printer.stiIndex); });
        EXPECT_EQ(second.wait_for(200ms), std::future_status::timeout);
        return E_SM_DEVICENOTFOUND;
    };
    // The other thread's Open writes the fixture's handle, so this open needs a variable of its
    // own.
    DWORD own = 0;
    EXPECT_EQ(Invoke(*core, &IScanner::OpenScannerSession, printer.stiIndex.data(), T_DEVICE_IO_USB, &own).error,
              TERR_SCANNER_NOT_FOUND);
    EXPECT_EQ(second.get(), kSuccess);
    EXPECT_EQ(device.services, 1);
}

TEST_F(Sessions, TheLastCloseTearsDownTheObjectThatDidTheSetUp)
{
    CCore other(device);
    ASSERT_EQ(Open(*core, printer.stiIndex), kSuccess);
    ASSERT_EQ(Open(other, printer.stiIndex), kSuccess);
    EXPECT_EQ(device.services, 1);
    EXPECT_EQ(Call(&IScanner::CloseScannerSession), kSuccess);
    EXPECT_EQ(Invoke(other, &IScanner::CloseScannerSession, handle), kSuccess);
    EXPECT_EQ(device.services, 0);
}

TEST_F(Sessions, AnOpenAfterTheReleaseOfTheObjectThatDidTheSetUpDoesItAgain)
{
    CCore bystander(device);
    ASSERT_EQ(Open(*core, printer.stiIndex), kSuccess);
    ASSERT_EQ(Open(bystander, printer.stiIndex), kSuccess);
    // emplace destroys the old core before it builds the new one. The set-up goes with it,
    // although the bystander still has the session open.
    core.emplace(device);
    EXPECT_EQ(device.services, 0);

    OpenAndLock();
    EXPECT_EQ(Get(&IScanner::GetScannerCapabilities).dwMaximumWidth, 2550u);
    core.reset();
    EXPECT_EQ(Invoke(bystander, &IScanner::CloseScannerSession, handle), kSuccess);
    EXPECT_EQ(Invoke(bystander, &IScanner::CloseScannerSession, handle), Failure(TERR_INVALID_SESSION));
}

TEST_F(Sessions, AJobKeepsTheDeviceModelThatAWalkupSessionMade)
{
    IScanJob* job = nullptr;
    ASSERT_EQ(core->session.OpenWalkupScanSession(), S_OK);
    ASSERT_EQ(core->session.GetScanJob(&job), S_OK);
    core->session.CloseWalkupScanSession();
    EXPECT_EQ(device.jobs, 1);
    EXPECT_EQ(device.services, 1);
    core->session.ReleaseScanJob();
    EXPECT_EQ(device.services, 0);
}

TEST_F(Sessions, LockingOpensTheIOSessionExceptOverUsbAndClosingForgetsTheLocks)
{
    OpenAndLock(T_DEVICE_IO_USB);
    EXPECT_EQ(Call(&IScanner::CloseScannerSession), kSuccess);
    EXPECT_EQ(device.TakeHistory(), "");

    for (int round = 0; round < 2; ++round) {
        OpenAndLock(T_DEVICE_IO_NETWORK);
        EXPECT_EQ(Call(&IScanner::LockScanner, T_LOCK_PROCESS, 0), kSuccess);
        EXPECT_EQ(Call(&IScanner::LockScanner, T_LOCK_THREAD, 0), Failure(TERR_SCANNER_LOCK_FAILED));
        // This undoes one of two locks, so the close finds one still held. Nothing of it is kept:
        // the second round locks and logs "open" just as the first did.
        EXPECT_EQ(Call(&IScanner::UnlockScanner), kSuccess);
        EXPECT_EQ(device.TakeHistory(), "open");
        EXPECT_EQ(Call(&IScanner::CloseScannerSession), kSuccess);
        EXPECT_EQ(device.TakeHistory(), "close");
    }
}

TEST_F(Sessions, AThreadThatWaitsForTheLockLearnsOfTheClose)
{
    ASSERT_EQ(Open(*core, printer.stiIndex), kSuccess);
    ASSERT_EQ(Call(&IScanner::LockScanner, T_LOCK_THREAD, 0), kSuccess);
    const CWatchdog watchdog("the wait for the lock of a session that closed");
    auto waiter =
        std::async(std::launch::async, [this] { return Call(&IScanner::LockScanner, T_LOCK_THREAD, INFINITE); });
    EXPECT_EQ(waiter.wait_for(100ms), std::future_status::timeout);
    // The close ends the wait while this thread still holds the lock. The waiter gets an error
    // rather than a lock on a session that is gone.
    EXPECT_EQ(Call(&IScanner::CloseScannerSession), kSuccess);
    EXPECT_EQ(waiter.get(), Failure(TERR_INVALID_SESSION));
    OpenAndLock();
}

TEST_F(Sessions, TheSinkIsHeldUntilItIsReplacedOrTheSessionCloses)
{
    struct CSink : XVWinApi::TComObject<IEventCallback> {
        STDMETHODIMP EventCallback(DWORD, VOREL_EVENT, LONG, DWORD*) override { return E_UNEXPECTED; }
    };
    const auto sink = XVWinApi::MakeComObject<CSink>();
    // Release returns the count that remains; less the test's own reference, that is the driver's
    // share. With one held by the driver: 2, up to 3, back to 2, minus 1 gives 1.
    const auto driverHolds = [&] { return sink->AddRef(), sink->Release() - 1; };
    OpenAndLock();

    // The same sink given twice must not count twice, a null lets it go, and the last round takes
    // it again. Unsubscribing leaves the reference in place.
    for (IEventCallback* given : std::initializer_list<IEventCallback*>{sink.get(), sink.get(), nullptr, sink.get()}) {
        EXPECT_EQ(Call(&IEventNotify::SubscribeDriverEvents, given, T_EVENT_SCAN), kSuccess);
        EXPECT_EQ(Call(&IEventNotify::UnsubscribeDriverEvents, T_EVENT_SCAN), kSuccess);
        EXPECT_EQ(driverHolds(), given ? 1u : 0u);
    }
    Call(&IScanner::CloseScannerSession);
    EXPECT_EQ(driverHolds(), 0u);
}
