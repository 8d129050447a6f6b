/*
 * Tests what the driver makes of the scanner's front panel: the properties an application reads,
 * and the still-image events a listening thread reports. The fixture is also the clock, so the
 * thread's waits pass through it, shortened and counted. A test starts listening, raises
 * interrupts at the simulated printer, and follows the effect in the device's history and on the
 * event handle. The history is emptied at each look, so every comparison covers only what came
 * since the last one.
 */
#include "devicemodel/common/Results.h"
#include "tests/driver/CoreFixture.h"
#include "tests/support/FakeClock.h"
#include "winapi/Thread.h"

using namespace TestSupport;
using namespace XVDeviceModel;

namespace {

// The still-image thread's pauses take a hundredth of their time. It counts the threads that start, and the pauses
// of a still-image thread that the device could not be asked.
class CHastyClock : public CFakeClock {
public:
    // Tells this pause from the other waits by its length alone, so it must equal what the
    // still-image thread passes; otherwise WaitForQueryPause would time out.
    static constexpr DWORD kQueryPauseMs = 500;

    DWORD WaitForSingleObject(HANDLE handle, DWORD timeout) override
    {
        queryPauses += timeout == kQueryPauseMs;
        // The 500 ms pause becomes 5 ms. A time-out below 100 ms becomes 0 and only polls, and
        // INFINITE becomes about twelve hours.
        return ::WaitForSingleObject(handle, timeout / 100);
    }

    uintptr_t BeginThreadEx(void* attributes, unsigned stackSize, XVWinApi::ThreadRoutine start, void* argument,
                            unsigned flags, unsigned* threadId) override
    {
        ++threadsStarted;
        return CFakeClock::BeginThreadEx(attributes, stackSize, start, argument, flags, threadId);
    }

    // False when none has come within 20 s.
    bool WaitForQueryPause() const
    {
        // The unsigned difference stays right when the tick count wraps. A pause counted earlier
        // satisfies this at once, so a test that means a later one must first set queryPauses to
        // 0.
        for (const DWORD start = ::GetTickCount(); queryPauses == 0; ::Sleep(1)) {
            if (::GetTickCount() - start > 20000)
                return false;
        }
        return true;
    }

    // Both counters are atomic because the listening thread raises them while the test's thread
    // reads and resets them.
    std::atomic<unsigned> queryPauses = 0;
    std::atomic<unsigned> threadsStarted = 0;
};

// The clock is the first base, so it is constructed before CCoreTest and destroyed after it.
class FrontPanel : public CHastyClock, public CCoreTest {
protected:
    // The thread must end before its event is closed.
    ~FrontPanel() override { core.reset(); }

    // The defaults describe a device that is listened to; tests change one argument to get one
    // that is not. The opened key is a temporary that lives until the call has returned.
    Outcome Initialize(DWORD ioType = T_DEVICE_IO_USB, DWORD capabilities = T_STI_NOTIFICATIONS)
    {
        return Invoke(*core, &IStiHandler::StiInitialize, nullptr, ioType, capabilities,
                      printer.ScannerKey().Open().get());
    }

    void Listen()
    {
        ASSERT_EQ(Initialize(), kSuccess);
        core->SetStiEventHandle(event.get());
        core->EnableStiEventMonitoring();
        // The subscription happens on the new thread, hence the wait. Taking it here also lets
        // each test begin with an empty history.
        ASSERT_EQ(device.TakeHistory("subscribe"), "subscribe");
    }

    // Leaves a page under way: it has two lines of one byte, and only the first is read here. The
    // scanner must have been opened and locked before.
    void BeginPage()
    {
        Set(Parameters(BW, 8, 8));
        device.pages.push_back({{1, 2}, 1});
        BYTE line = 0;
        Call(&IScanner::StartScan);
        ASSERT_EQ(Call(&IScanner::ReadScan, &line, 1), kSuccess);
        ASSERT_EQ(device.TakeHistory(), "start");
    }

    // The event resets itself, so a true answer uses up the signal and the next call needs a new
    // one. The wait goes straight to Windows and lasts its full time, unlike those through the
    // clock.
    bool Signalled(DWORD timeout) const { return ::WaitForSingleObject(event.get(), timeout) == WAIT_OBJECT_0; }

    GUID TakeEvent()
    {
        GUID guid;
        EXPECT_EQ(core->GetStiEventGuid(&guid), S_OK);
        return guid;
    }

    DWORD Value(std::wstring tag, Outcome expected = kSuccess)
    {
        // The marker shows whether the call wrote anything: a 0 that comes back with a failure was
        // put there by the driver.
        DWORD value = 0xDEAD;
        EXPECT_EQ(Call(&IHWProperty::GetHWPropValue, tag.data(), &value), expected) << tag;
        return value;
    }

    const XVWinApi::UniqueHandle event = XVWinApi::MakeAutoResetEvent();
};

} // namespace

TEST_F(FrontPanel, TheShortcutQueryRefreshesTheOtherProperties)
{
    OpenAndLock();
    std::wstring tag = PROPSTR_AIO_FRONTPANEL_SHORTCUT;
    XVWinApi::TUniqueResource<LPWSTR, ::CoTaskMemFree> text;
    device.panelResult = E_ABORT;
    EXPECT_EQ(Call(&IHWProperty::GetHWPropString, tag.data(), text.put()), Outcome{E_ABORT});
    // This succeeds although the panel fails, because it tells what the last shortcut query left.
    // The flow state below asks the device each time and so fails with it.
    EXPECT_EQ(Value(PROPVAL_AIO_FRONTPANEL_DUPLEX), 0u);
    EXPECT_EQ(Value(PROP_AIO_FRONTPANEL_FLOW_STATE, {E_ABORT}), 0u);

    device.panelResult = S_OK;
    EXPECT_EQ(Call(&IHWProperty::GetHWPropString, tag.data(), text.put()), kSuccess);
    EXPECT_STREQ(text.get(), L"SavePDF");
    EXPECT_EQ(Value(PROPVAL_AIO_FRONTPANEL_DUPLEX), 1u);
    EXPECT_EQ(Value(PROP_AIO_FRONTPANEL_SCAN_CAPS), 3u);
    // The panel states 60.9 seconds, and the fraction is cut off.
    EXPECT_EQ(Value(PROP_AIO_FRONTPANEL_USER_TIMEOUT), 60u);
    // No shortcut query comes between these, so each state must come from a fresh look at the
    // event type.
    for (const auto& [type, state] : {std::pair{Event_HostSelected, 0u},
                                      {Event_ScanRequested, 1u},
                                      {Event_ScanNewPageRequested, 2u},
                                      {Event_ScanPagesComplete, 3u}}) {
        device.eventType = type;
        EXPECT_EQ(Value(PROP_AIO_FRONTPANEL_FLOW_STATE), state);
    }
}

// A device need not tell what its panel can do: the shortcut and the panel's settings are read without it, and what it
// told before stays.
TEST_F(FrontPanel, TheShortcutIsReadAlsoWhenThePanelsCapabilitiesCannotBe)
{
    OpenAndLock();
    std::wstring tag = PROPSTR_AIO_FRONTPANEL_SHORTCUT;
    XVWinApi::TUniqueResource<LPWSTR, ::CoTaskMemFree> text;
    ASSERT_EQ(Call(&IHWProperty::GetHWPropString, tag.data(), text.put()), kSuccess);

    device.panelSettings = {L"SaveJPEG", XVDeviceModel::ePlex_Simplex};
    // Values that would show if they were read: the time-out would become 7, where 60 from the
    // first query must stay.
    device.panelCaps = {1, false, 7.0};
    for (const HRESULT failure : {E_FAIL, E_SM_INFORMATIONNOTSUPPLIED}) {
        SCOPED_TRACE(failure);
        // Only the capabilities fail; the panel's settings still answer, so the shortcut and
        // duplex must change.
        device.failing["GetWalkupScanCaps"] = failure;
        EXPECT_EQ(Call(&IHWProperty::GetHWPropString, tag.data(), text.put()), kSuccess);
        EXPECT_STREQ(text.get(), L"SaveJPEG");
        EXPECT_EQ(Value(PROPVAL_AIO_FRONTPANEL_DUPLEX), 0u);
        EXPECT_EQ(Value(PROP_AIO_FRONTPANEL_SCAN_CAPS), 3u);
        EXPECT_EQ(Value(PROP_AIO_FRONTPANEL_USER_TIMEOUT), 60u);
    }
}

// What the device's panel offers, and a time-out of any number that it may send.
TEST_F(FrontPanel, PropertiesFollowWhatThePanelOffers)
{
    OpenAndLock();
    std::wstring tag = PROPSTR_AIO_FRONTPANEL_SHORTCUT;
    device.panelSettings = {L"", XVDeviceModel::ePlex_Simplex};
    // C++ does not define the conversion of a double outside the range of a DWORD, so such values
    // must be limited first. 4294967295.5 lies between MAXDWORD and the next whole number and
    // tests the very edge.
    for (const auto& [timeout, seconds] :
         {std::pair{-5.5, 0u}, {0.99, 0u}, {1e12, MAXDWORD}, {4294967295.5, MAXDWORD}, {7.0, 7u}}) {
        SCOPED_TRACE(timeout);
        device.panelCaps = {1, false, timeout};
        XVWinApi::TUniqueResource<LPWSTR, ::CoTaskMemFree> text;
        EXPECT_EQ(Call(&IHWProperty::GetHWPropString, tag.data(), text.put()), kSuccess);
        EXPECT_STREQ(text.get(), L"");
        EXPECT_EQ(Value(PROPVAL_AIO_FRONTPANEL_DUPLEX), 0u);
        EXPECT_EQ(Value(PROP_AIO_FRONTPANEL_SCAN_CAPS), 0u);
        EXPECT_EQ(Value(PROP_AIO_FRONTPANEL_USER_TIMEOUT), seconds);
    }
}

TEST_F(FrontPanel, AnyOtherTagIsUnknown)
{
    OpenAndLock();
    const Outcome unknown = Failure(TERR_INVALID_PROPERTY);
    // Tags are compared with regard to case.
    Value(L"propval_aio_frontpanel_duplex", unknown);
    // A tag that the string query knows is unknown to the value query.
    Value(PROPSTR_AIO_FRONTPANEL_SHORTCUT, unknown);
    DWORD value = 0;
    LPWSTR text = nullptr;
    EXPECT_EQ(Call(&IHWProperty::GetHWPropValue, nullptr, &value), unknown);
    EXPECT_EQ(Call(&IHWProperty::GetHWPropString, nullptr, &text), unknown);
}

TEST_F(FrontPanel, EventsAreThoseWithAGuidInTheRegistry)
{
    // A subkey whose GUID value is not a GUID must be passed over, which leaves the one event
    // counted below.
    printer.ScannerKey().SubKey(L"Events").SubKey(L"Broken").Set(L"GUID", std::wstring(L"VORELDriver.scanner"));
    ASSERT_EQ(Initialize(T_DEVICE_IO_NETWORK), kSuccess);
    DWORD count = 0;
    STI_EVENT_INFO info;
    core->GetNumStiEvents(&count);
    EXPECT_EQ(count, 1u);
    // With one event the only valid index is 0, so 1 is the first beyond the end.
    EXPECT_EQ(core->GetStiEventInfo(1, &info), E_INVALIDARG);
    ASSERT_EQ(core->GetStiEventInfo(0, &info), S_OK);
    EXPECT_STREQ(info.szName, Rig::kScanEventName);
    EXPECT_EQ(info.guid, Rig::kScanEventGuid);
}

TEST_F(FrontPanel, OnlyAUsbDeviceThatNotifiesAndHasEventsIsListenedTo)
{
    // The argument initializes the current core before the body runs. The count is reset after
    // that, so it covers only EnableStiEventMonitoring, and a new core is made for the next case.
    const auto expectNoThread = [this](Outcome initialized, Outcome expected = kSuccess) {
        EXPECT_EQ(initialized, expected);
        threadsStarted = 0;
        core->EnableStiEventMonitoring();
        EXPECT_EQ(threadsStarted, 0u);
        EXPECT_EQ(device.TakeHistory(), "");
        core.emplace(device);
    };
    expectNoThread(Initialize(T_DEVICE_IO_NETWORK));
    expectNoThread(Initialize(T_DEVICE_IO_USB, 2));
    // The changes to the registry add up from here on: each later case also lacks what the earlier
    // ones removed.
    printer.ScannerKey().SubKey(L"Events").Delete();
    expectNoThread(Initialize());
    printer.ScannerKey().Erase(L"CreateFileName");
    expectNoThread(Initialize(), {S_OK, TERR_INVALID_PARAMETER});
    printer.ScannerKey().Erase(L"FriendlyName");
    expectNoThread(Initialize(), Failure(TERR_INVALID_PARAMETER));
}

TEST_F(FrontPanel, ADeviceMayStateAnInterruptPacketOfUpTo32Kilobytes)
{
    // 0x8000 is 32768, the largest size accepted. One byte more still initializes, but no thread
    // is started.
    for (const DWORD size : {0x8000, 0x8001}) {
        computer.usb.statedInterruptPacketSize = size;
        ASSERT_EQ(Initialize(), kSuccess);
        threadsStarted = 0;
        core->EnableStiEventMonitoring();
        EXPECT_EQ(threadsStarted, size <= 0x8000 ? 1u : 0u) << size;
        // Destroying the old core ends its thread, and only then is the history emptied, so
        // nothing from this size reaches the next.
        core.emplace(device);
        device.TakeHistory();
    }
}

TEST_F(FrontPanel, OnlyAScanRequestSignalsAndALaterInterruptDoesNotEraseIt)
{
    Listen();
    // Listening already, so this must change nothing: a second subscription would show in the
    // history compared below.
    core->EnableStiEventMonitoring();
    printer.RaiseInterrupt();
    EXPECT_TRUE(Signalled(20000));
    EXPECT_EQ(device.TakeHistory(), "events");

    device.eventType = Event_HostSelected;
    printer.RaiseInterrupt();
    // Waits until the second interrupt has been looked into, or listening might end before the
    // thread had asked.
    device.TakeHistory("events");
    core->DisableStiEventMonitoring(FALSE);
    EXPECT_EQ(device.TakeHistory(), "unsubscribe");
    EXPECT_FALSE(Signalled(0));
    // The first event is still there after an interrupt that brought none, and taking it removes
    // it.
    EXPECT_EQ(TakeEvent(), Rig::kScanEventGuid);
    EXPECT_EQ(TakeEvent(), GUID_NULL);
    EXPECT_EQ(device.services, 0);
    EXPECT_EQ(computer.OpenHandles(), 0u);
}

TEST_F(FrontPanel, AnInterruptIsDroppedAfterTwentyFailedQueries)
{
    device.panelResult = E_FAIL;
    Listen();
    printer.RaiseInterrupt();
    std::string twenty = "events";
    for (int more = 1; more < 20; ++more)
        twenty += " events";
    // A failed query is noted too, so twenty tries give twenty words.
    device.TakeHistory(twenty);
    // At the shortened pauses, 100 ms leaves room for further tries; the empty history below
    // proves that there were none.
    EXPECT_FALSE(Signalled(100));
    core->DisableStiEventMonitoring(TRUE);
    EXPECT_EQ(device.TakeHistory(), "") << "a device that is gone is not unsubscribed from";
}

TEST_F(FrontPanel, AnInterruptWaitsOutAPageOfAnyLength)
{
    Listen();
    OpenAndLock();
    BeginPage();
    printer.RaiseInterrupt();
    EXPECT_FALSE(Signalled(500)) << "several times as long as twenty failed queries take";
    Call(&IScanner::StopScan);
    EXPECT_TRUE(Signalled(20000));
    // The query comes only after the stop: tries during the page neither reached the device nor
    // used up the interrupt.
    EXPECT_EQ(device.TakeHistory(), "stop events");
}

TEST_F(FrontPanel, NeitherAPageThatHasComeInNorAStrayReadHoldsUpAnInterrupt)
{
    Listen();
    OpenAndLock();
    BeginPage();
    BYTE lines[2];
    // Two bytes are asked for and one is left, so the page ends here. The interrupt must get
    // through although StopScan has not been called yet.
    ASSERT_EQ(Call(&IScanner::ReadScan, lines, sizeof(lines)), Outcome{S_FALSE});
    printer.RaiseInterrupt();
    EXPECT_TRUE(Signalled(20000));

    Call(&IScanner::StopScan);
    // A read without a page must not leave the device marked as busy, or the next interrupt would
    // wait for a stop that never comes.
    Call(&IScanner::ReadScan, lines, sizeof(lines));
    printer.RaiseInterrupt();
    EXPECT_TRUE(Signalled(20000));
}

TEST_F(FrontPanel, ListeningThatEndsOrBeginsInMidPageReachesTheDeviceAfterIt)
{
    Listen();
    OpenAndLock();
    BeginPage();
    core->DisableStiEventMonitoring(FALSE);
    core->EnableStiEventMonitoring();
    core->DisableStiEventMonitoring(FALSE);
    // Forgets the pauses of the threads before, so that the wait below is for the last one.
    queryPauses = 0;
    core->EnableStiEventMonitoring();
    EXPECT_TRUE(WaitForQueryPause()) << "the thread that listens now must have asked for the device in vain";
    Call(&IScanner::StopScan);
    // The listening in between never reached the device and leaves no trace; only the first
    // subscription is ended and the last one made. The leading blank keeps "unsubscribe" from
    // satisfying the wait.
    EXPECT_EQ(device.TakeHistory(" subscribe"), "stop unsubscribe subscribe");

    BeginPage();
    core->DisableStiEventMonitoring(FALSE);
    Call(&IScanner::CloseScannerSession);
    // Nothing is awaited here: closing the session must itself have ended the subscription and
    // released the service by the time it returns.
    EXPECT_EQ(device.TakeHistory(), "abort unsubscribe");
    EXPECT_EQ(device.services, 0);
}

TEST_F(FrontPanel, AFailedSubscriptionReleasesTheDevice)
{
    device.subscribeResult = E_FAIL;
    // Succeeds despite the failure, since the device notes the attempt before it answers.
    Listen();
    core->DisableStiEventMonitoring(FALSE);
    EXPECT_EQ(device.services, 0);
    // A subscription that was refused is not ended either.
    EXPECT_EQ(device.TakeHistory(), "");
}

TEST_F(FrontPanel, ListeningSurvivesAFailedOpenAndASecondInitializationAndEndsWithTheObject)
{
    Listen();
    printer.ScannerKey().Erase(L"FriendlyName");
    EXPECT_EQ(Open(*core, printer.stiIndex), Failure(TERR_INVALID_PARAMETER));
    // The one service left is the listener's, which the failed open must not take away.
    EXPECT_EQ(device.services, 1);

    printer.ScannerKey().Set(L"FriendlyName", printer.friendlyName);
    EXPECT_EQ(Initialize(), kSuccess);
    // Initializing again replaces the subscription: the old one ends before the new one begins.
    EXPECT_EQ(device.TakeHistory(" subscribe"), "unsubscribe subscribe");
    // Without a call to DisableStiEventMonitoring, destroying the object must end the thread and
    // unsubscribe.
    core.reset();
    EXPECT_EQ(device.TakeHistory(), "unsubscribe");
}
