/*
 * Checks how documents are posted and put, what the caller gets back from the answer, and when a
 * request is repeated. The real sender talks to the scripted client, so a test can compare the
 * recorded request with the tag, location and headers returned. These stay in the fixture from one
 * post to the next, which also shows what the sender clears and what it leaves alone. A frozen
 * clock adds up the waits between retries. The last test uses real threads to show that exchanges
 * over one client take turns.
 */
#include "devicemodel/common/HTTPExchange.h"
#include "devicemodel/common/XmlDocumentSender.h"
#include "iostack/HTTPNavigateParams.h"
#include "iostack/IOResults.h"
#include "tests/devicemodel/DocumentStack.h"
#include "tests/support/FakeClock.h"
#include "tests/support/Watchdog.h"

#include <future>

namespace {

using namespace TestSupport;
using namespace XVDeviceModel;
using namespace std::chrono_literals;

class DocumentSender : public CDocumentStack {
protected:
    DocumentSender()
    {
        clock.FreezeAt(0);
        sender.Initialize(client.get());
    }

    HRESULT Post() { return sender.PostDocument(document.get(), L"/Scan/Jobs", etag, location, headers, nullptr); }

    CFakeClock clock;
    CXmlDocumentSender sender;
    const DocumentPtr document = Parse(L"scan:ScanSettings", SampleOf(L"scan:ScanSettings"));
    // Neither start value comes from an answer, so a test can tell a value that was cleared from
    // one that was left alone.
    std::wstring etag = L"old";
    std::wstring location = L"stale";
    XVIOStack::ResponseHeaders headers;
};

TEST_F(DocumentSender, SendsTheDocumentAndHandsBackTheAnswersHeaders)
{
    // The header names differ in case, and both must still be found.
    client->Script({{201, "", {{L"location", L"/Jobs/1"}, {L"ETag", L"new"}}}, {206}});
    ASSERT_EQ(Post(), S_OK);
    EXPECT_EQ(location, L"/Jobs/1");
    EXPECT_EQ(etag, L"new");
    EXPECT_EQ(headers.size(), 2u);

    std::string body;
    document->Serialize(body);
    const ScriptedRequest post = client->requests.back();
    // The request carries "old", the tag from before the answer replaced it with "new".
    EXPECT_EQ(std::tie(post.method, post.uri, post.ifNoneMatch, post.dataType, post.body),
              std::tuple(XVIOStack::HTTP_METHOD_POST, L"/Scan/Jobs", L"old", L"text/xml", body));
    EXPECT_EQ(post.flags, 0u);

    ASSERT_EQ(sender.PutDocument(document.get(), L"/Jobs/1", etag, location, headers, nullptr), S_OK);
    EXPECT_EQ(client->requests.back().method, XVIOStack::HTTP_METHOD_PUT);
    EXPECT_EQ(client->requests.back().flags, 0u);
    // The 206 brings neither header, and the joined text is empty only if both values were
    // cleared.
    EXPECT_EQ(etag + location, L"");

    ASSERT_EQ(sender.PostDocument(L"/Wake", etag, location, headers, nullptr), S_OK);
    EXPECT_EQ(client->requests.back().body, "");
    EXPECT_EQ(client->requests.back().dataType, L"");
}

TEST_F(DocumentSender, OtherFailuresThan503AreNotRetried)
{
    // A status becomes 0x80190000 plus its number: 500 is 0x1F4, which gives 0x801901F4. If the
    // exchange itself failed, its own result is returned, even beside a 503.
    const std::pair<ScriptedAnswer, HRESULT> cases[] = {
        {{599}, static_cast<HRESULT>(0x80190257)},
        {{304, "", {{L"ETag", L"new"}, {L"Location", L"/a"}}}, static_cast<HRESULT>(0x80190130)},
        {{500}, static_cast<HRESULT>(0x801901F4)},
        {{.status = 503, .result = Error_Cancelled}, Error_Cancelled},
        {{.result = XVIOStack::Error_Timeout}, XVIOStack::Error_Timeout},
    };
    for (const auto& [answer, result] : cases) {
        client->Script({answer});
        EXPECT_EQ(Post(), result);
        // After a failure the tag stays and the location is emptied, even for the 304 that sends
        // both. The raw headers are handed back all the same.
        EXPECT_EQ(etag + location, L"old");
        EXPECT_EQ(headers.size(), answer.headers.size());
    }
    EXPECT_EQ(sender.PostDocument(nullptr, L"/a", etag, location, headers, nullptr), E_INVALIDARG);
    EXPECT_EQ(sender.PostDocument(L"", etag, location, headers, nullptr), E_INVALIDARG);
    // One request for each of the five cases: nothing was repeated, and the two calls with invalid
    // arguments sent nothing.
    EXPECT_EQ(client->requests.size(), std::size(cases));
}

// It is handled as the first of its class, and reported with its own number.
TEST_F(DocumentSender, TakesAStatusThatItDoesNotKnowForTheFirstOfItsClass)
{
    const std::tuple<int, HRESULT, std::wstring> cases[] = {
        {207, S_OK, L"/Jobs/1"},
        {299, S_OK, L"/Jobs/1"},
        {306, static_cast<HRESULT>(0x80190132), L""},
        {418, static_cast<HRESULT>(0x801901A2), L""},
    };
    for (const auto& [status, result, expectedLocation] : cases) {
        SCOPED_TRACE(status);
        client->requests.clear();
        // A repeated request would be given the 503, so the count of 1 below shows that the first
        // answer was final.
        client->Script({{status, "", {{L"Location", L"/Jobs/1"}}}, {503}});
        EXPECT_EQ(Post(), result);
        EXPECT_EQ(location, expectedLocation);
        EXPECT_EQ(client->requests.size(), 1u);
    }
}

TEST_F(DocumentSender, RetriesWhileTheDeviceIsUnavailableAndTheBudgetLasts)
{
    client->Script({{503, "", {{L"Retry-After", L"1"}}}, {503}, {201, "", {{L"Location", L"/Jobs/3"}}}, {503}});
    EXPECT_EQ(Post(), S_OK);
    EXPECT_EQ(location, L"/Jobs/3");
    // Just the header of the last answer: Retry-After from the first one must not linger.
    EXPECT_EQ(headers.size(), 1u);
    // Two refusals cost two waits of 500 ms, although the first answer asked for a whole second.
    EXPECT_EQ(clock.Slept(), 1000u);

    EXPECT_EQ(Post(), static_cast<HRESULT>(0x801901F7));
    EXPECT_EQ(clock.Slept(), 11000u);
    // The first post took 3 requests. The second made one attempt and 20 retries, and 20 waits of
    // 500 ms are the 10000 ms added above.
    EXPECT_EQ(client->requests.size(), 3u + 21u);

    // Without a budget the request still goes out, as its 503 comes back, but there is no wait.
    sender.SetRetryTimeout(0);
    EXPECT_EQ(Post(), static_cast<HRESULT>(0x801901F7));
    EXPECT_EQ(clock.Slept(), 11000u);
}

TEST_F(DocumentSender, WaitsUntilAReaderOfTheSameClientHasCopiedItsAnswer)
{
    client->Script({{200, "for the reader"}, {201, "for the sender"}});
    const auto otherClient = XVUtils::MakeDisposable<CScriptedClient>();
    const CWatchdog watchdog("a post that waited for the reader of its client");
    // Lives outside the callback because the destructor of a future from std::async blocks.
    // Inside, it would wait for a post that cannot finish before the callback returns.
    std::future<HRESULT> post;
    client->beforeContent = [&, reader = std::this_thread::get_id()] {
        // The post triggers this callback as well, from its own thread, and must not start another
        // post.
        if (std::this_thread::get_id() != reader)
            return;
        post = std::async([&] { return sender.PostDocument(L"/Wake", etag, location, headers, nullptr); });
        EXPECT_EQ(post.wait_for(200ms), std::future_status::timeout);

        XVIOStack::CHTTPNavigateParams params;
        HTTPAnswer answer;
        // An exchange over another client gets through meanwhile, so the waiting concerns one
        // client and not the whole process.
        EXPECT_EQ(std::async([&] { return ExchangeWithDevice(*otherClient, params, nullptr, answer); }).get(), S_OK);
    };

    std::wstring noTag;
    std::string text;
    CacheTimes times;
    EXPECT_EQ(fileCache->GetStringForUri(L"/Status", true, noTag, text, times, nullptr), S_OK);
    EXPECT_EQ(text, "for the reader");
    EXPECT_EQ(post.get(), S_OK);
}

} // namespace
