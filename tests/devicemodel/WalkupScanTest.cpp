/*
 * Drives walk-up scans through their whole course against the bench's scanner: register as a
 * destination, look or wait for an event, read the settings, leave. The helpers at the top turn
 * each kind of event query into one comparable value, and the parameterized tests run once for
 * each generation of the device. A subscription has to come before any look for events. The tests
 * at the end cover absent capabilities, connection time-outs and looking for events during a scan.
 */
#include "iostack/HTTPStatus.h"
#include "tests/devicemodel/ScannerBench.h"

#include <array>
#include <future>
#include <thread>

using namespace TestSupport;
using namespace XVDeviceModel;
using Rig::WalkupGeneration;

namespace {

constexpr char kWalkupPath[] = "/WalkupScan";
constexpr char kEventTablePath[] = "/EventMgmt/EventTable";

// The result, whether a scan was asked for, and the type of the event.
using Event = std::tuple<HRESULT, bool, DWORD>;
constexpr Event kNoEvent{S_OK, false, Event_Unknown};
constexpr Event kScanRequested{S_OK, true, Event_ScanRequested};

template <class Look>
Event Ask(Look look)
{
    // Both start with values that kNoEvent does not hold, so a query that leaves them unwritten
    // cannot pass for one that found nothing.
    bool received = true;
    DWORD type = MAXDWORD;
    const HRESULT hr = look(&received, &type);
    return {hr, received, type};
}

Event NewEvent(IWalkupScan& walkup)
{
    return Ask([&](bool* received, DWORD* type) { return walkup.IsNewScanEventReceived(received, type); });
}

Event AnyEvent(IWalkupScan& walkup)
{
    return Ask([&](bool* received, DWORD* type) { return walkup.IsScanEventReceived(received, type); });
}

Event AwaitEvent(IWalkupScan& walkup, DWORD timeoutMs)
{
    return Ask(
        [&](bool* received, DWORD* type) { return walkup.WaitForScanEvent(received, timeoutMs, type, nullptr); });
}

std::string UsbHostName()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    // For a char array the size in bytes is also the count of characters that the call expects,
    // with room for the terminator.
    DWORD length = sizeof(name);
    GetComputerNameA(name, &length);
    return name + std::string(" (USB)");
}

class WalkupScan : public testing::TestWithParam<WalkupGeneration> {
protected:
    const bool second = GetParam() == WalkupGeneration::Second;
    // Members are made in the order of their declaration and destroyed in reverse, so the walk-up
    // scan is made from a finished bench and goes before it.
    CScannerBench bench{{.walkup = GetParam()}};
    XVUtils::DisposablePtr<IWalkupScan> walkup = bench.NewWalkupScan();
};

} // namespace

// The names go by position, so the order of the values must stay First, Second.
INSTANTIATE_TEST_SUITE_P(, WalkupScan, testing::Values(WalkupGeneration::First, WalkupGeneration::Second),
                         [](const auto& test) { return test.index == 0 ? "FirstGeneration" : "SecondGeneration"; });

TEST_P(WalkupScan, RegistersSeesItsEventOnceAndLeaves)
{
    ASSERT_EQ(walkup->Subscribe(nullptr), S_OK);
    const Rig::ScanDestination destination = bench.scanner.Destinations().at(0);
    EXPECT_EQ(destination.name, UsbHostName());
    EXPECT_EQ(destination.hostname, UsbHostName());
    EXPECT_EQ(destination.linkType, "USB");
    const std::string posted = bench.Sent("POST").at(0);
    // The search minds case, so "Name" is not found inside "Hostname".
    EXPECT_LT(posted.find("Hostname"), posted.find("Name"));

    EXPECT_EQ(NewEvent(*walkup), kNoEvent);
    ASSERT_TRUE(bench.scanner.PressScan({.shortcut = "EmailJPEG", .plex = "Duplex"}));
    // Looking this way does not use the event up: the next query still finds it new, but only
    // once.
    EXPECT_EQ(AnyEvent(*walkup), kScanRequested);
    EXPECT_EQ(NewEvent(*walkup), kScanRequested);
    EXPECT_EQ(NewEvent(*walkup), kNoEvent);
    EXPECT_EQ(AnyEvent(*walkup), kScanRequested);

    WalkupScanSettings settings;
    EXPECT_EQ(walkup->GetWalkupScanSettings(&settings, nullptr), S_OK);
    EXPECT_EQ(settings.Shortcut, L"EmailJPEG");
    EXPECT_EQ(settings.Plex, ePlex_Duplex);

    EXPECT_EQ(walkup->Unsubscribe(nullptr), S_OK);
    EXPECT_TRUE(bench.scanner.Destinations().empty());
    // Fails without asking the scanner, which is why a single DELETE is counted below.
    EXPECT_EQ(walkup->Unsubscribe(nullptr), E_KCM_NOT_SUBSCRIBED);
    EXPECT_EQ(NewEvent(*walkup), Event(E_KCM_NOT_SUBSCRIBED, false, Event_Unknown));
    EXPECT_EQ(bench.Sent("DELETE").size(), 1U);
}

TEST_P(WalkupScan, IgnoresAnotherDestinationsEvent)
{
    ASSERT_EQ(walkup->Subscribe(nullptr), S_OK);
    const auto other = bench.NewWalkupScan();
    ASSERT_EQ(other->Subscribe(nullptr), S_OK);
    // The press goes to the destination registered last, that of the other object.
    bench.scanner.PressScan();
    EXPECT_EQ(NewEvent(*walkup), kNoEvent);
    EXPECT_EQ(NewEvent(*other), kScanRequested);
}

TEST_P(WalkupScan, FindsTheDestinationOfAnEarlierObjectByNameAndLink)
{
    // The temporary object is gone after this statement, but its destination stays on the scanner
    // for walkup to find.
    ASSERT_EQ(bench.NewWalkupScan()->Subscribe(nullptr), S_OK);
    bool subscribed = true;
    WalkupScanClients clients;

    // A link of an unknown kind counts as a network client, just like "Network".
    for (const char* link : {">Network<", ">Pigeon<"}) {
        bench.RewriteDocuments({{kWalkupPath, ">USB<", link}});
        EXPECT_EQ(walkup->IsSubscribed(&subscribed, nullptr), S_OK);
        EXPECT_FALSE(subscribed);
        EXPECT_EQ(walkup->GetWalkupScanClients(&clients, nullptr), S_OK);
        EXPECT_EQ(std::tuple(clients.NumLocalClients, clients.NumNetworkClients, clients.MaxNetworkDestinations),
                  std::tuple(0U, 1U, 15U));
    }

    // $& puts the matched tag back, so the text behind it becomes an absolute address, and
    // Unsubscribe must still find its way.
    bench.RewriteDocuments({{kWalkupPath, "<dd:ResourceURI>", "$&http://localhost:8080"}});
    WalkupScanClientInfo info;
    EXPECT_EQ(walkup->GetSubscriptionInfo(&info, nullptr), S_OK);
    EXPECT_TRUE(info.Hostname.ends_with(L" (USB)"));
    EXPECT_EQ(info.LinkType, eLinkType_USB);
    EXPECT_EQ(walkup->Unsubscribe(nullptr), S_OK);
    EXPECT_TRUE(bench.scanner.Destinations().empty());
}

TEST_P(WalkupScan, KnowsTheDevicesCapabilitiesFromTheStart)
{
    // The log must stay empty from here, which shows that the capabilities were read when the
    // object was made.
    bench.scanner.ClearLog();
    WalkupScanCaps caps{1, true, 1};
    EXPECT_EQ(walkup->GetWalkupScanCaps(&caps, nullptr), S_OK);
    EXPECT_EQ(std::tuple(caps.MaxNetworkDestinations, caps.SupportsMultiItemScanFromPlaten, caps.UserActionTimeout),
              second ? std::tuple(15U, true, 60.0) : std::tuple(0U, false, 0.0));
    EXPECT_TRUE(bench.scanner.Log().empty());
}

TEST_P(WalkupScan, TellsTheKindsOfEventApartInTheSecondGeneration)
{
    const std::pair<const char*, Event> cases[] = {
        {"HostSelected", {S_OK, false, Event_HostSelected}},
        {"ScanNewPageRequested", {S_OK, true, Event_ScanNewPageRequested}},
        {"ScanPagesComplete", {S_OK, true, Event_ScanPagesComplete}},
        {"CoffeeRequested", kNoEvent},
    };
    ASSERT_EQ(walkup->Subscribe(nullptr), S_OK);
    for (const auto& [text, event] : cases) {
        bench.scanner.PressScan({.event = text});
        // The first generation reports each of these texts as a scan request. The second tells
        // them apart and takes the unknown one for no event.
        EXPECT_EQ(NewEvent(*walkup), second ? event : kScanRequested) << text;
    }
}

TEST_P(WalkupScan, WaitsPastTheChoiceOfAHostForTheScanRequest)
{
    ASSERT_EQ(walkup->Subscribe(nullptr), S_OK);
    EXPECT_EQ(AwaitEvent(*walkup, 200), Event(E_KCM_WAIT_FOR_EVENT_TIMEOUT, false, Event_Unknown));

    bench.scanner.PressScan({.event = "HostSelected"});
    // Presses scan only once an answer has carried the choice of a host, so the wait has to pass
    // over that event before the request exists.
    bench.scanner.SetInterceptor([&](const Rig::ScannerRequest&, Rig::ScannerResponse& response) {
        if (response.body.find("HostSelected") != std::string::npos)
            bench.scanner.PressScan();
    });
    EXPECT_EQ(AwaitEvent(*walkup, 30000), kScanRequested);
}

TEST_P(WalkupScan, ReportsWhatTheDeviceRefuses)
{
    bench.AnswerWith("POST", kWalkupPath, 201);
    EXPECT_EQ(walkup->Subscribe(nullptr), E_SM_INFORMATIONNOTSUPPLIED);
    bench.AnswerWith("GET", kEventTablePath, 500);
    EXPECT_EQ(walkup->Subscribe(nullptr), E_FAIL);
    bench.AnswerWith("GET", kEventTablePath, 204);
    EXPECT_EQ(walkup->Subscribe(nullptr), S_OK);

    // A failed attempt to leave keeps the subscription, so the last call can still succeed.
    bench.scanner.BreakExchange(1, Rig::Breakage::ErrorStatus);
    EXPECT_EQ(walkup->Unsubscribe(nullptr), XVIOStack::ResultFromStatus(500));
    bench.scanner.Unplug();
    EXPECT_EQ(walkup->Unsubscribe(nullptr), E_SM_DEVICENOTFOUND);
    bench.scanner.LiftFault();
    EXPECT_EQ(walkup->Unsubscribe(nullptr), S_OK);
}

// A status that the client does not know is handled as the first of its class, and reported with its own number.
TEST_P(WalkupScan, TakesAStatusThatItDoesNotKnowForTheFirstOfItsClassWhenItLeaves)
{
    // 299 and 207 are handled as 200 and succeed. 499 is handled as 400 but reported as 499. 205
    // is known, and is not taken for success.
    const std::pair<unsigned, HRESULT> cases[] = {
        {299, S_OK},
        {207, S_OK},
        {205, XVIOStack::ResultFromStatus(205)},
        {499, XVIOStack::ResultFromStatus(499)},
    };
    for (const auto& [status, result] : cases) {
        SCOPED_TRACE(status);
        const auto leaving = bench.NewWalkupScan();
        ASSERT_EQ(leaving->Subscribe(nullptr), S_OK);
        bench.AnswerWith("DELETE", "", status);
        EXPECT_EQ(leaving->Unsubscribe(nullptr), result);
        bench.scanner.SetInterceptor(nullptr);
    }
}

TEST(WalkupScanCaps, ThatAreLeftOutAreZero)
{
    CScannerBench bench;
    // Has to come before the walk-up scan is made, as that is when the capabilities are read.
    bench.RewriteDocuments({{kWalkupPath, "MaxNetworkDestinations|SupportsMultiItemScanFromPlaten", "Other"}});
    const auto walkup = bench.NewWalkupScan();
    WalkupScanCaps caps;
    EXPECT_EQ(walkup->GetWalkupScanCaps(&caps, nullptr), S_OK);
    EXPECT_EQ(std::tuple(caps.MaxNetworkDestinations, caps.SupportsMultiItemScanFromPlaten, caps.UserActionTimeout),
              std::tuple(0U, false, 60.0));
    EXPECT_EQ(walkup->Subscribe(nullptr), S_OK);
}

TEST(WalkupScanSession, OnlyRaisesTimeOutsAndOnlyForTheObjectsLife)
{
    CScannerBench bench;
    XVIOStack::IDeviceConnection& connection = bench.Connection();
    const auto timeouts = [&] {
        return std::array{connection.GetOpenTimeout(), connection.GetReadTimeout(), connection.GetWriteTimeout()};
    };
    connection.SetOpenTimeout(1000);
    const auto before = timeouts();

    auto walkup = bench.NewWalkupScan();
    // Open and read ask for more than is set, so open goes from 1000 to 1001. Write asks for 1,
    // less than is set, and stays. CloseSession lowers nothing; the end of the object does.
    ASSERT_EQ(walkup->OpenSession(before[0] + 1, before[1] + 2, 1, nullptr), S_OK);
    EXPECT_EQ(walkup->CloseSession(), S_OK);
    EXPECT_EQ(timeouts(), (std::array{before[0] + 1, before[1] + 2, before[2]}));
    walkup.reset();
    EXPECT_EQ(timeouts(), before);
}

TEST(WalkupScanEvents, AreLookedForWhileAnotherThreadScans)
{
    CScannerBench bench;
    const auto walkup = bench.NewWalkupScan();
    ASSERT_EQ(walkup->Subscribe(nullptr), S_OK);
    bench.scanner.PressScan();
    bench.LoadPlaten(LargePage());

    std::atomic<bool> scanning = true;
    const auto watcher = std::async(std::launch::async, [&] {
        // COM is initialized per thread, so the watcher needs an apartment of its own.
        const XVWinApi::CComApartment apartment(COINIT_MULTITHREADED);
        while (scanning) {
            EXPECT_EQ(AnyEvent(*walkup), kScanRequested);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int page = 0; page < 3; ++page)
        bench.ExpectPage(LargePage());
    // Ends the watcher's loop. The future from std::async then waits for the thread in its
    // destructor, before the flag and the walk-up scan that the thread uses are destroyed.
    scanning = false;
}
