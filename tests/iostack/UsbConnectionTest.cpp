/*
 * Runs device connections against named pipes that play the USB device. The first group checks
 * single transfers: late data, time-outs, cancels, empty packets and read-ahead. The second checks
 * how a channel is opened, locked against other connections and processes, and given a new handle
 * once the old one is broken. Many tests use the progress callback as their script: the transfer
 * calls it while it waits, so the callback can send data, move the fake clock, unplug the pipe or
 * return true to cancel.
 */
#include "iostack/IOFactory.h"
#include "tests/iostack/FakeDevices.h"
#include "tests/iostack/PipeDevice.h"
#include "tests/support/FakeClock.h"
#include "tests/support/Watchdog.h"
#include "winapi/Module.h"

#include <future>

namespace TransportTests {

namespace {

// Carries the pipe's path to the child process, which inherits this environment because
// CreateProcessW gets no environment block of its own.
constexpr const wchar_t* kChannelVariable = L"XV_TEST_CHANNEL";

DisposablePtr<IDeviceConnection> ConnectionTo(IDevice& device,
                                              const std::vector<FunctionType>& types = {FunctionType_Scan})
{
    // The result is empty if the device offers none of the types, so callers that dereference it
    // must have offered at least one.
    return DisposablePtr<IDeviceConnection>::Adopt(CIOFactory::CreateDeviceConnection(&device, types));
}

// What Open gives in another process.
HRESULT OpenElsewhere(const std::wstring& path)
{
    SetEnvironmentVariableW(kChannelVariable, path.c_str());
    // CreateProcessW may write into the command line, so it needs a string of its own that is not
    // const. The filter picks the one test meant for the child, and that test runs only because
    // disabled tests are switched on.
    std::wstring command = L'"' + XVWinApi::GetModulePath(nullptr) +
                           L"\" --gtest_also_run_disabled_tests --gtest_filter=UsbChannel.DISABLED_OtherProcess";
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return E_FAIL;
    const XVWinApi::UniqueHandle process(started.hProcess);
    const XVWinApi::UniqueHandle thread(started.hThread);
    // An open that waited for good on a channel lock would otherwise hold up the whole run.
    constexpr DWORD kPatienceMs = 60000;
    if (WaitForSingleObject(process.get(), kPatienceMs) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the other process did not open within " << kPatienceMs << " ms";
        TerminateProcess(process.get(), static_cast<UINT>(E_FAIL));
        // TerminateProcess returns before the process is gone. This wait makes the exit code final
        // and sees to it that the child no longer holds the pipe when the caller goes on.
        WaitForSingleObject(process.get(), INFINITE);
    }
    DWORD result = 0;
    GetExitCodeProcess(process.get(), &result);
    // The child ends itself with the result of its Open as exit code, so the cast gives that
    // HRESULT back. After a time-out it is the E_FAIL passed above.
    return static_cast<HRESULT>(result);
}

} // namespace

// A transfer that the device leaves waiting ends at its time-out or at a cancel; one that missed both would leave the
// test waiting for good.
class UsbTransfer : public testing::Test {
    // The test info is already set when gtest constructs the fixture, so the watchdog can carry
    // the name of the running test, and as a member it covers the whole test body.
    const TestSupport::CWatchdog m_watchdog{std::string("UsbTransfer.") +
                                            testing::UnitTest::GetInstance()->current_test_info()->name()};
};

TEST_F(UsbTransfer, MovesBytesAndWaitsForThoseThatComeLate)
{
    CPipeDevice pipe;
    const auto connection = pipe.Connect();
    EXPECT_EQ(Write(*connection, "ping"), S_OK);
    EXPECT_EQ(pipe.Receive(), "ping");

    connection->SetReadWaitInterval(1);
    int slices = 0;
    // True from the callback means cancel. The first two calls only let the read wait on, and the
    // third sends the answer and cancels only if the send fails. The read then ends with 4 bytes
    // although 100 were asked for.
    CStoppingProgress progress([&] { return ++slices == 3 && !pipe.Send("pong"); });
    const Outcome read = Read(*connection, 100, &progress);
    EXPECT_EQ(read.result, S_OK);
    EXPECT_EQ(read.bytes, "pong");
}

TEST_F(UsbTransfer, ASilentDeviceTimesOutInSlicesAndLeavesNoReadBehind)
{
    CPipeDevice pipe;
    const auto connection = pipe.Connect();
    TestSupport::CFakeClock clock;
    clock.FreezeAt(0);
    connection->SetReadWaitInterval(10);
    int slices = 0;
    // Each check moves the frozen clock on by 1000, so the time-out comes without real waiting.
    // Only checks made before the code first sleeps are counted, which keeps the 8 waiting slices
    // apart from the 100 of sleep that follow.
    CStoppingProgress progress([&] {
        clock.Advance(1000);
        slices += clock.Slept() == 0;
        return false;
    });

    EXPECT_EQ(Read(*connection, 100, &progress).result, IOError_Timeout);
    EXPECT_EQ(slices, 8);
    EXPECT_EQ(clock.Slept(), 100u);
    // A read left pending would swallow these bytes, so getting them in the next read shows that
    // the timed-out one was withdrawn.
    pipe.Send("later");
    EXPECT_EQ(Read(*connection, 100).bytes, "later");
    EXPECT_TRUE(connection->IsOpen());
}

TEST_F(UsbTransfer, ACancelledReadStillDeliversWhatCameInItsGrace)
{
    CPipeDevice pipe;
    const auto connection = pipe.Connect();
    connection->SetReadWaitInterval(10);
    CStoppingProgress stop([] { return true; });
    EXPECT_EQ(Read(*connection, 100, &stop).result, IOError_Cancelled);

    // Send gives true on success, so the same call that delivers the bytes also cancels the read.
    // With data there the result is S_OK, while the cancel above, with nothing sent, gives
    // IOError_Cancelled.
    CStoppingProgress stopTooLate([&] { return pipe.Send("just in time"); });
    const Outcome read = Read(*connection, 100, &stopTooLate);
    EXPECT_EQ(read.result, S_OK);
    EXPECT_EQ(read.bytes, "just in time");
}

TEST_F(UsbTransfer, AnEmptyPacketIsReadPastButNotOnAHandleThatWasClosedMeanwhile)
{
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes);
        // On a message pipe a write of no bytes completes the other side's read with a count of
        // zero, which stands in for an empty USB packet.
        CPipeDevice pipe(L"usb", PIPE_TYPE_MESSAGE);
        CPipeDevice stranger;
        const auto connection = pipe.Connect();
        const auto strangers = MakeDisposable<CIOUSB>();
        // Only initialized here and opened in the callback, since it must be the next handle
        // opened after the connection's own is closed.
        ASSERT_EQ(strangers->Initialize(stranger.Path().c_str()), S_OK);
        connection->SetReadWaitInterval(10);

        int checks = 0;
        CStoppingProgress progress([&] {
            if (++checks == 1) {
                pipe.Send("");
            } else if (checks == 2 && !closes) {
                pipe.Send("data");
            } else if (checks == 2) {
                // The next handle to be opened gets the value of the one just closed.
                connection->Close();
                strangers->Open(nullptr);
                stranger.Send("not ours");
            }
            return false;
        });
        const Outcome read = Read(*connection, 100, &progress);
        // If the read went on with the reused handle value it would return "not ours" with S_OK.
        // The failure with no bytes shows that it noticed the close.
        EXPECT_EQ(read.result, closes ? IOError_Fail : S_OK);
        EXPECT_EQ(read.bytes, closes ? "" : "data");
    }
}

TEST_F(UsbTransfer, AWriteThatTheDeviceDoesNotTakeIsCancelledOrTimesOut)
{
    CPipeDevice pipe;
    const auto connection = pipe.Connect();
    CStoppingProgress stop([] { return true; });
    EXPECT_EQ(Write(*connection, "unsent", &stop), IOError_Cancelled);

    // Four times the pipe's buffer, with nobody receiving, cannot be taken whole, so only the
    // progress check or the time-out can end these writes.
    const std::string tooMuch(4 * CPipeDevice::kPipeBuffer, 'x');
    connection->SetWriteWaitInterval(1);
    int checks = 0;
    // Three checks pass and the fourth cancels, so this write is stopped after it has begun to
    // wait, unlike the one above, whose first check already cancels.
    CStoppingProgress stopLater([&] { return ++checks > 3; });
    EXPECT_EQ(Write(*connection, tooMuch, &stopLater), IOError_Cancelled);
    connection->SetWriteTimeout(50);
    EXPECT_EQ(Write(*connection, tooMuch), IOError_Timeout);
    EXPECT_EQ(pipe.Waiting(), 0u);
}

TEST_F(UsbTransfer, OnlyAPrinterInterfaceReadsAhead)
{
    const std::string ready(300, 'r');
    // The GUID in the path is the device interface class of USB printers, and it is what sets this
    // pipe apart from the scanner's below.
    CPipeDevice printer(L"{28d78fad-5a12-11d1-ae5b-0000f803a8c2}");
    const auto shadowed = printer.Connect();
    printer.Send(ready);
    EXPECT_EQ(Read(*shadowed, 100).bytes.size(), 100u);
    printer.Send(std::string(3000, 'n'));
    // The first read took all 300 bytes off the pipe and kept 200 back. This one returns just
    // those 200, although 3000 more are waiting and would fit, and the next read goes to the pipe
    // again.
    EXPECT_EQ(Read(*shadowed, 4096).bytes, ready.substr(100));
    EXPECT_EQ(Read(*shadowed, 4096).bytes, std::string(3000, 'n'));

    CPipeDevice scanner;
    const auto plain = scanner.Connect();
    scanner.Send(ready);
    EXPECT_EQ(Read(*plain, 100).bytes.size(), 100u);
    scanner.Send(ready);
    // Without read-ahead the 200 bytes left over stay in the pipe, join the next 300 there, and
    // come back as 500 in one read.
    EXPECT_EQ(Read(*plain, 4096).bytes.size(), 500u);
}

TEST(UsbChannel, OpensNestAndTheLastCloseFreesTheChannelForEveryone)
{
    CPipeDevice pipe;
    CFakeUsbDevice device;
    device.Offer(FunctionType_Scan, pipe.Path());
    const auto owner = ConnectionTo(device);
    const auto rival = DisposablePtr<IDeviceConnection>::Adopt(owner->Clone());
    // A connection that was never opened fails its reads instead of opening itself.
    EXPECT_EQ(Read(*owner, 1).result, IOError_Fail);

    ASSERT_EQ(owner->Open(nullptr), S_OK);
    ASSERT_EQ(owner->Open(nullptr), S_OK);
    owner->Close();
    // Two opens and one close leave one open outstanding, so the handle stays and the channel
    // remains busy for the clone in this process and for another process alike.
    EXPECT_TRUE(owner->IsOpen() && pipe.HasClient());
    EXPECT_EQ(rival->Open(nullptr), IOError_ChannelBusy);
    EXPECT_EQ(OpenElsewhere(pipe.Path()), IOError_ChannelBusy);

    owner->Close();
    EXPECT_FALSE(owner->IsOpen() || pipe.HasClient());
    // That process ends without closing.
    EXPECT_EQ(OpenElsewhere(pipe.Path()), S_OK);
    // The child held the channel when it ended, so this open shows that a lock left behind by a
    // dead process does not keep others out.
    EXPECT_EQ(rival->Open(nullptr), S_OK);
}

TEST(UsbChannel, DISABLED_OtherProcess)
{
    CFakeUsbDevice device;
    device.Offer(FunctionType_Scan, _wgetenv(kChannelVariable));
    const auto connection = ConnectionTo(device);
    // TerminateProcess runs no destructors, so the connection is never closed, and the exit code
    // hands the result of Open to OpenElsewhere. Returning normally would close the channel and
    // report gtest's own exit code.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(connection->Open(nullptr)));
}

TEST(UsbChannel, TheFirstFunctionThatOpensIsUsed)
{
    CPipeDevice scan;
    CPipeDevice print;
    CFakeUsbDevice device;
    device.Offer(FunctionType_REST, L"\\\\.\\pipe\\missing");
    device.Offer(FunctionType_Scan, scan.Path());
    device.Offer(FunctionType_Print, print.Path());
    EXPECT_FALSE(ConnectionTo(device, {FunctionType_Fax}));

    // Types are tried in this order. Fax is not offered, REST names a pipe that does not exist, so
    // the first connection gets Scan. The second finds Scan busy and moves on to Print.
    const std::vector types = {FunctionType_Fax, FunctionType_REST, FunctionType_Scan, FunctionType_Print};
    const auto first = ConnectionTo(device, types);
    const auto second = ConnectionTo(device, types);
    // The address is null until Open has settled which function is used.
    EXPECT_EQ(first->GetServiceAddress(), nullptr);
    ASSERT_EQ(first->Open(nullptr), S_OK);
    ASSERT_EQ(second->Open(nullptr), S_OK);
    EXPECT_EQ(first->GetServiceAddress(), scan.Path());
    EXPECT_EQ(second->GetServiceAddress(), print.Path());
    EXPECT_EQ(ConnectionTo(device, {FunctionType_REST})->Open(nullptr), IOError_Fail);
}

TEST(UsbChannel, AFailedOpenSaysWhyAndHoldsNothing)
{
    CPipeDevice pipe;
    CFakeUsbDevice device;
    device.Offer(FunctionType_Scan, pipe.Path());
    const auto connection = ConnectionTo(device);

    // Each pair holds what the device's refresh gives and what Open must make of it. Four errors
    // become IOError_DeviceNotFound, one falls to the general IOError_Fail, and a cancel stays a
    // cancel.
    const std::pair<HRESULT, HRESULT> refreshes[] = {{E_DM_DEVICENOTAVAILABLE, IOError_DeviceNotFound},
                                                     {E_DM_DEVICENOTFOUND, IOError_DeviceNotFound},
                                                     {E_DM_ACCESSDENIED, IOError_DeviceNotFound},
                                                     {E_DM_UNSUPPORTEDMODEL, IOError_DeviceNotFound},
                                                     {E_DM_ALREADYINSTALLED, IOError_Fail},
                                                     {Error_Cancelled, IOError_Cancelled}};
    for (const auto& [refreshed, expected] : refreshes) {
        device.refreshResult = refreshed;
        EXPECT_EQ(connection->Open(nullptr), expected);
    }

    // The second check comes when the channel is already locked.
    device.refreshResult = S_OK;
    int checks = 0;
    CStoppingProgress progress([&] { return ++checks == 2; });
    EXPECT_EQ(connection->Open(&progress), IOError_Cancelled);
    // A different connection opens the same channel at once, so the cancelled open must have given
    // its lock back.
    EXPECT_EQ(ConnectionTo(device)->Open(nullptr), S_OK);

    device.ClearFunctions();
    EXPECT_EQ(connection->Open(nullptr), Error_DeviceNotInstalled);
}

TEST(UsbChannel, ABrokenHandleStaysBrokenUntilOpenReplacesIt)
{
    CPipeDevice pipe;
    CFakeUsbDevice device;
    device.Offer(FunctionType_Scan, pipe.Path());
    const auto connection = ConnectionTo(device);
    ASSERT_EQ(connection->Open(nullptr), S_OK);

    pipe.Unplug();
    EXPECT_EQ(Read(*connection, 1).result, IOError_Fail);
    EXPECT_FALSE(connection->IsOpen());
    // Asked twice because the question itself must not mend or reset the broken state.
    EXPECT_FALSE(connection->IsOpen());

    ASSERT_EQ(connection->Open(nullptr), S_OK);
    EXPECT_TRUE(connection->IsOpen());
    ASSERT_TRUE(pipe.Send("back"));
    EXPECT_EQ(Read(*connection, 100).bytes, "back");
    // One Close is enough although Open succeeded twice: the second Open replaced the broken
    // handle and did not nest on top of it.
    connection->Close();
    EXPECT_FALSE(pipe.HasClient());
}

TEST(UsbChannel, AHandleTakenForBrokenIsLeftWithWhatItStillHolds)
{
    CPipeDevice pipe;
    const auto connection = pipe.Connect();
    ASSERT_TRUE(pipe.Send("babble"));
    connection->MarkBroken();
    EXPECT_FALSE(connection->IsOpen());

    ASSERT_EQ(connection->Open(nullptr), S_OK);
    EXPECT_TRUE(connection->IsOpen());
    // "babble" was never read, but it waits on the old handle. Open has to bring a new handle for
    // the read to give "fresh" alone.
    ASSERT_TRUE(pipe.Send("fresh"));
    EXPECT_EQ(Read(*connection, 100).bytes, "fresh");
}

TEST(UsbChannel, AReadThatFailsWhileItWaitsBreaksTheHandleToo)
{
    CPipeDevice pipe;
    const auto connection = pipe.Connect();
    connection->SetReadWaitInterval(1);
    // The check for a client keeps later calls from unplugging a second time. Returning false
    // leaves it to the read itself to find the failure while it waits.
    CStoppingProgress unplugAfterOneSlice([&] {
        if (pipe.HasClient())
            pipe.Unplug();
        return false;
    });

    BYTE byte = 0;
    DWORD count = 0;
    EXPECT_EQ(connection->Read(&byte, 1, &count, &unplugAfterOneSlice), IOError_Fail);
    EXPECT_FALSE(connection->IsOpen());
}

// What a response still owes, the rest of one that has begun or the whole of one that has not, may come at any time and
// be taken for the next answer, so the next exchange starts with a channel of its own instead of one that the device
// may keep silent. The next exchange here does not drain the channel first, as the job's cancel does not.
TEST(UsbChannel, AResponseThatBreaksOffLeavesTheNextExchangeAFreshHandle)
{
    struct Case {
        const char* name;
        std::string answer;
        // Sent once the client has given the answer up.
        std::string owed;
    };
    // In the first case Content-Length promises 10 bytes and "half" brings 4, so "-rest-" is the 6
    // still owed, with a whole stale answer behind it. In the second nothing comes in time and the
    // entire answer is owed.
    const Case cases[] = {
        {"cut", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf", "-rest-" + Ok("late")},
        {"silent before its first byte", "", Ok("late")},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        CPipeDevice pipe;
        const auto connection = pipe.Connect();
        // Time enough for the device's thread to answer, even in an emulated PC.
        connection->SetReadTimeout(1000);
        const auto client = MakeDisposable<CHTTPClient>(connection.get());

        // The device's side: each request comes on whichever handle the client has open.
        std::atomic<bool> stop = false;
        std::atomic<bool> givenUp = false;
        std::atomic<bool> owedSent = false;
        // An empty Receive does not count as a request, so the loop outlives a handle that is
        // closed and waits for the next one. The stop flag is its only other way out.
        const auto awaitRequest = [&] {
            while (!stop && (!pipe.HasClient() || pipe.Receive().empty()))
                Sleep(10);
        };
        auto device = std::async(std::launch::async, [&] {
            awaitRequest();
            if (!entry.answer.empty())
                pipe.Send(entry.answer);
            // The owed bytes must not go out before the client has given up, or they would simply
            // complete the first answer.
            while (!stop && !givenUp)
                Sleep(10);
            pipe.Send(entry.owed);
            owedSent = true;
            awaitRequest();
            pipe.Send(Ok("fresh"));
        });

        EXPECT_EQ(client->Navigate(L"/a", HTTP_METHOD_GET, nullptr), Error_IO_Read_Fail);
        EXPECT_FALSE(connection->IsOpen());
        givenUp = true;
        // Waits up to 3000 times 10 ms, 30 seconds, so that the stale bytes are sent before the
        // next request, where an old handle would deliver them as its answer.
        for (int waited = 0; !owedSent && waited < 3000; ++waited)
            Sleep(10);
        CHTTPNavigateParams next = Request(L"/a");
        next.SetFlags(NAVIGATE_FLAG_NO_DRAIN);
        EXPECT_EQ(client->Navigate(&next, nullptr), S_OK);
        EXPECT_EQ(BodyOf(*client), "fresh");
        EXPECT_TRUE(connection->IsOpen());

        if (device.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            ADD_FAILURE() << "the device's thread still waits for a request";
            // The destructor of a future from std::async waits for its thread. Unless the thread
            // is released here, a failed case would hang at the end of the loop body.
            stop = true;
            // Each open is closed, and so is the handle, which ends the device's read.
            for (int opens = 0; opens < 3; ++opens)
                connection->Close();
        }
    }
}

} // namespace TransportTests
