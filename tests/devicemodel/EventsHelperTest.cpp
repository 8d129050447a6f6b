/*
 * Checks how an event is looked up in the device's event table and how the helper waits for one to
 * appear. The tests build tables as XML and serve them through the scripted client, so lookups
 * pass through the real document cache. For a wait, each answer advances a frozen clock by one
 * second, and the time-outs of the connection are noted during each request. This shows how the
 * remaining time is passed on, and that the connection and its session are afterwards as they were
 * before.
 */
#include "devicemodel/common/KosmEventsHelper.h"
#include "devicemodel/common/ResourceTypes.h"
#include "iostack/IOResults.h"
#include "tests/devicemodel/DocumentStack.h"
#include "tests/support/FakeClock.h"

namespace {

using namespace TestSupport;
using namespace XVDeviceModel;

// Adds one payload for each URI; without any, the event is about no resource.
std::string Event(const char* category, const char* stamp, std::initializer_list<const char*> uris = {})
{
    std::string content = Element("dd:UnqualifiedEventCategory", category) + Element("dd:AgingStamp", stamp);
    for (const char* uri : uris)
        content += Element("ev:Payload", Element("dd:ResourceURI", uri) + Element("dd:ResourceType", "wus:Thing"));
    return Element("ev:Event", content);
}

ScriptedAnswer Table(const std::string& events, const wchar_t* etag = L"v1")
{
    return {200, DeviceXml("ev:EventTable", events), {{L"ETag", etag}}};
}

class EventsHelper : public CDocumentStack {
protected:
    EventsHelper()
    {
        clock.FreezeAt(0);
        // The helper reads the table through the cache, which refuses types that are not
        // registered.
        RegisterKnownResource(*cache, ResourceType::kEventTable);
        // Odd values that the helper would not set by itself, so it shows when they are not put
        // back.
        client->connection->SetReadTimeout(kOwnTimeout);
        client->connection->SetReadWaitInterval(kOwnInterval);
    }

    HRESULT Last(const wchar_t* uri)
    {
        return helper.GetLastEvent(eEventCategory_ScanEvent, etag, uri, event, nullptr);
    }

    // Each answer takes a second. Afterwards the connection must be as it was found.
    HRESULT Wait(DWORD timeoutMs, std::vector<ScriptedAnswer> answers, XVUtils::IProgress* progress = nullptr)
    {
        client->requests.clear();
        client->Script(std::move(answers));
        // Wraps the scripted handler. The capture copies it before the assignment; calling
        // client->respond from inside would run this lambda again without end.
        client->respond = [this, scripted = client->respond](const ScriptedRequest& request) {
            // Noted while the request runs, as the settings are back to their old values once the
            // wait returns.
            waits.emplace_back(client->connection->GetReadTimeout() / 100,
                               client->connection->GetReadWaitInterval() / 100);
            EXPECT_EQ(client->openSessions, 1);
            clock.Advance(1000);
            return scripted(request);
        };
        const HRESULT hr =
            helper.WaitForEvent(timeoutMs, 5000, eEventCategory_ScanEvent, etag, L"/Mine", event, progress);
        EXPECT_EQ(client->connection->GetReadTimeout(), kOwnTimeout);
        EXPECT_EQ(client->connection->GetReadWaitInterval(), kOwnInterval);
        EXPECT_EQ(client->openSessions, 0);
        return hr;
    }

    static constexpr DWORD kOwnTimeout = 1234;
    static constexpr DWORD kOwnInterval = 567;

    CFakeClock clock;
    CKosmEventsHelper helper{cache.get(), client.get()};
    std::wstring etag;
    KosmEvent event;
    using Waits = std::vector<std::pair<DWORD, DWORD>>;
    Waits waits; // read time-out and wait interval during each request, in tenths of a second
};

TEST_F(EventsHelper, FindsTheFirstEventOfTheCategoryAboutTheResource)
{
    client->Script({Table(Event("JobEvent", "0", {"/a"}) + Event("scanevent", "1", {"/a"}) + Event("ScanEvent", "2") +
                          Event("ScanEvent", "3", {"http://host:8080/a", "/second"}) + Event("ScanEvent", "4", {"/a"}) +
                          Event("ScanEvent", "5", {"/b"}) + Event("ScanEvent", "6", {"http://host/scan/jobs/1"}))});
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {{L"http://other/b", L"5"}, {L"/A", L""},
                                                               {L"/second", L""},         {L"http://host", L""},
                                                               {L"/scan/jobs/1", L"6"},   {L"/a", L"3"}};
    for (const auto& [uri, stamp] : cases) {
        EXPECT_EQ(Last(uri), *stamp ? S_OK : E_KCM_EVENT_NOT_FOUND) << uri;
        // After a miss the event must be empty instead of keeping the one found before.
        EXPECT_EQ(event.AgingStamp, stamp) << uri;
    }
    EXPECT_EQ(event.ResourceURI, L"http://host:8080/a");
    EXPECT_EQ(event.ResourceType, L"wus:Thing");

    EXPECT_EQ(Last(L""), S_OK);
    EXPECT_EQ(event.AgingStamp + event.ResourceURI + event.ResourceType, L"2");
    EXPECT_EQ(client->requests.back().uri, L"/EventMgmt/EventTable");

    // An empty resource takes the first event of the category, whatever it is about.
    client->Script({Table(Event("JobEvent", "7", {"/a"}) + Event("ScanEvent", "8", {"/b"}), L"v2")});
    EXPECT_EQ(Last(L""), S_OK);
    EXPECT_EQ(event.AgingStamp + event.ResourceURI, L"8/b");
}

TEST_F(EventsHelper, AMissingOrUnchangedTableHoldsNoEvent)
{
    client->Script({{204}, {304}, {400}});
    // No content and not modified both mean that there is no event; a real HTTP error is passed
    // on.
    for (const HRESULT result : {E_KCM_EVENT_NOT_FOUND, E_KCM_EVENT_NOT_FOUND, E_KCM_HTTP_BAD_REQUEST})
        EXPECT_EQ(Last(L""), result);
}

TEST_F(EventsHelper, PollsWithTheTimeThatIsLeftUntilTheEventComes)
{
    EXPECT_EQ(
        Wait(2500,
             {{204}, Table(Event("ScanEvent", "1", {"/Other"})), Table(Event("ScanEvent", "2", {"/Mine"}), L"v2")}),
        S_OK);
    EXPECT_EQ(event.AgingStamp, L"2");
    EXPECT_EQ(etag, L"v2");
    // Each read may take the time left plus the 5000 ms given to the wait: 2500 + 5000 is 75
    // tenths, then one second less each time.
    ASSERT_EQ(waits, (Waits{{75, 75}, {65, 65}, {55, 55}}));
    // The device is told the time left in tenths of a second: 2500 ms is 25, and after two answers
    // 500 ms is 5.
    EXPECT_EQ(client->requests[0].uri, L"/EventMgmt/EventTable?timeout=25");
    EXPECT_EQ(client->requests[2].uri, L"/EventMgmt/EventTable?timeout=5");
    // The tag of the second table goes along, although the event in it was about another resource.
    EXPECT_EQ(client->requests[2].ifNoneMatch, L"v1");
}

TEST_F(EventsHelper, AnEndlessWaitGetsAnEndlessReadThatCanStillBeCancelled)
{
    XVUtils::CProgressAggregator progress(nullptr, 1);
    EXPECT_EQ(Wait(INFINITE, {Table(Event("ScanEvent", "1", {"/Mine"}))}, &progress), S_OK);
    // Adding 5000 to INFINITE would wrap round to a short time, so the read time-out is INFINITE
    // itself. The wait interval remains that of the connection.
    EXPECT_EQ(waits, (Waits{{INFINITE / 100, kOwnInterval / 100}}));
}

TEST_F(EventsHelper, SaysWhyAWaitEndedWithoutAnEvent)
{
    struct Case {
        std::vector<ScriptedAnswer> answers;
        HRESULT result;
        size_t requests;
    };
    // Empty tables are polled with 2500, 1500 and 500 ms left, which makes 3 requests. A 304 ends
    // the wait after one, and an HTTP error or a garbled table counts as a lost connection.
    const Case cases[] = {
        {{Table("")}, E_KCM_WAIT_FOR_EVENT_TIMEOUT, 3},
        {{{304}}, E_KCM_WAIT_FOR_EVENT_TIMEOUT, 1},
        {{{500}}, E_KCM_WAIT_FOR_EVENT_LOST_CONNECTION, 1},
        {{{200, "<garbled"}}, E_KCM_WAIT_FOR_EVENT_LOST_CONNECTION, 1},
        {{{.result = Error_Cancelled}, {304}}, E_ABORT, 2},
    };
    for (const Case& tried : cases) {
        EXPECT_EQ(Wait(2500, tried.answers), tried.result);
        EXPECT_EQ(client->requests.size(), tried.requests);
    }
    // The last case was cancelled, and its second request asks for the plain table, without a
    // timeout in the URI.
    EXPECT_EQ(client->requests.back().uri, L"/EventMgmt/EventTable");

    client->openResult = XVIOStack::Error_Open_Fail;
    EXPECT_EQ(Wait(2500, {{}}), E_SM_DEVICENOTFOUND);
}

TEST_F(EventsHelper, ASessionLeftOpenForWantOfAConnectionEndsWithTheHelper)
{
    {
        // The inner block destroys this helper before the sessions are counted. Waiting twice
        // shows that a repeated failure leaves no session behind either.
        CKosmEventsHelper unconnected(cache.get(), nullptr);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(unconnected.WaitForEvent(0, 0, eEventCategory_ScanEvent, etag, L"", event, nullptr), E_POINTER);
    }
    EXPECT_EQ(client->openSessions, 0);
}

} // namespace
