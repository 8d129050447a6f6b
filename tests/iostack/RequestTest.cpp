/*
 * Checks the bytes the HTTP client sends, and what it makes of answers, failures and
 * cancellations, without a real device. A scripted connection is loaded with answers or told how
 * to fail, an exchange is run through Navigate or Get, and the test then looks at the requests,
 * lock events and opens that the connection has recorded. Answers are used up in order, so an
 * answer too many in a script shows whether the client asked more often than it should. The
 * authentication tests rely on the params object: what a challenge has left in it decides how the
 * next exchange with the same object begins.
 */
#include "iostack/HTTPClientFactory.h"
#include "tests/iostack/ScriptedConnection.h"
#include "tests/support/FakeClock.h"
#include "tests/support/Watchdog.h"

namespace TransportTests {

namespace {

// Builds a whole 401 answer. The value is put in as it stands, so it has to bring its scheme and
// any quotes itself. The length of 6 is that of "denied" and has to change with it.
std::string Challenge(const std::string& value)
{
    return "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + value + "\r\nContent-Length: 6\r\n\r\ndenied";
}

// Gives the value without the header's name and line end, so "Authorization: Basic abc" yields
// "Basic abc", and "" where a request has no such line. The length is the distance to the line end
// less the 15 characters of the name.
std::string AuthorizationOf(const std::string& request)
{
    const std::string name = "Authorization: ";
    const size_t start = request.find(name);
    return start == std::string::npos
               ? ""
               : request.substr(start + name.size(), request.find("\r\n", start) - start - name.size());
}

} // namespace

TEST(Request, CarriesAnEmptyHostOnUsbAndBracketsAnIPv6One)
{
    // Host, port and the expected HOST value. Without a host the port is left out too. An IPv6
    // host loses its zone, "%12", and gets brackets, since its own colons could not be told from
    // the one before the port.
    const std::tuple<const wchar_t*, const wchar_t*, std::string> cases[] = {
        {L"", L"8080", ""},
        {L"192.0.2.1", L"", "192.0.2.1"},
        {L"fe80::1%12", L"8080", "[fe80::1]:8080"},
    };
    for (const auto& [host, port, expected] : cases) {
        CScriptedClient client({Ok("")});
        client.device->host = host;
        client.device->port = port;
        EXPECT_EQ(client.Get(), S_OK);
        // Comparing the whole list also proves that there was just one request and that it has no
        // further header line.
        EXPECT_EQ(client.device->requests, std::vector{"GET /a HTTP/1.1\r\nHOST: " + expected + "\r\n\r\n"});
    }
}

TEST(Request, ABodyFollowsItsHeaderEvenInSmallWrites)
{
    // With pieces of 3 bytes the request arrives whole only if the sender goes on after each short
    // write from where that one stopped.
    CScriptedClient script({Ok(""), Ok("")});
    script.device->pieceSize = 3;
    // Set before the factory makes its client. Of "svc/root" only the part from the slash on comes
    // before the URI, which gives "/root/Jobs".
    script.device->serviceAddress = L"svc/root";
    const auto client = DisposablePtr<IHTTPClient>::Adopt(CreateHTTPClient(script.device.get()));

    CHTTPNavigateParams params = Request(L"/Jobs\xE9", HTTP_METHOD_POST);
    // A tab is allowed within a header value, though the same character in a URI is refused by the
    // next test.
    params.SetExtraHeaders(L"If-None-Match: a\tb");
    SetBody(params, "<job/>");
    std::string reported;
    params.SetSendStatusParam(&reported);
    // The callback gets no object but the pointer given as its parameter, so the text travels
    // through that. Returning false here lets the sending go on.
    params.SetSendStatusCallback([](const BYTE* bytes, DWORD count, void* text) {
        static_cast<std::string*>(text)->append(AsText(bytes, count));
        return false;
    });

    ASSERT_EQ(client->Navigate(&params, nullptr), S_OK);
    const std::string start = "POST /root/Jobs\xE9 HTTP/1.1\r\n";
    const std::string rest = "Content-Type: text/xml\r\nHOST: \r\nIf-None-Match: a\tb\r\n\r\n<job/>";
    EXPECT_EQ(script.device->requests[0], start + "Content-Length: 6\r\n" + rest);
    // The reported pieces have to add up to header and body with nothing missing or repeated. This
    // is checked before the second exchange, which would append its own bytes.
    EXPECT_EQ(reported, script.device->requests[0]);

    // The same params are sent again, so the Content-Length line is the only difference allowed.
    params.SetSuppressContentLength(true);
    ASSERT_EQ(client->Navigate(&params, nullptr), S_OK);
    EXPECT_EQ(script.device->requests[1], start + rest);
}

TEST(Request, WhatCannotBeSentSafelyIsRefusedBeforeTheDeviceIsOpened)
{
    // Each entry spoils one thing in a request that is otherwise good. Blanks and control
    // characters would end the URI early or begin a line of their own. 0x0100, 0x2003 and 0xD800
    // have no place in the Western code page, and a best-fit conversion would even turn the wide
    // blank 0x2003 into a plain one. The length 2 beside "1\0" keeps the zero character, at which
    // the string would otherwise end.
    const std::function<void(CHTTPNavigateParams&)> spoilers[] = {
        [](auto& params) { params.SetURI(nullptr); },
        [](auto& params) { params.SetHTTPRequestMethod(static_cast<HTTPMethod>(5)); },
        [](auto& params) { params.SetURI(L"/a b"); },
        [](auto& params) { params.SetURI(L"/a\tb"); },
        [](auto& params) { params.SetURI(L"/a\r\nX:1"); },
        [](auto& params) { params.SetURI(L"/a\x7F"); },
        [](auto& params) { params.SetURI(L"/\x0100"); },
        [](auto& params) { params.SetURI(L"/Jobs\x2003/"); },
        [](auto& params) { params.SetURI(L"/\xD800"); },
        [](auto& params) { params.AddExtraHeader(L"ETag", L"1\r\nX: 2"); },
        [](auto& params) { params.AddExtraHeader(L"ETag", std::wstring(L"1\0", 2)); },
        [](auto& params) { params.SetExtraHeaders(L"A\nB: 1"); },
        [](auto& params) { SetBody(params, "x"), params.SetDataType(L"a\r\nb"); },
        [](auto& params) { params.SetAuthScheme(HTTP_AUTH_DIGEST), params.SetNonce(L"a\nb"); },
    };
    for (const auto& spoil : spoilers) {
        // The difference is the index of the case. It needs the loop variable to be a reference
        // into the array, as a copy would lie elsewhere.
        SCOPED_TRACE(&spoil - spoilers);
        CScriptedClient client;
        CHTTPNavigateParams params = Request(L"/a");
        spoil(params);
        EXPECT_EQ(client->Navigate(&params, nullptr), Error_InvalidArg);
        EXPECT_EQ(client.device->openAttempts, 0u);
    }

    // A client without a connection has to refuse both calls with a code instead of using the null
    // pointer.
    const auto unconnected = MakeDisposable<CHTTPClient>(nullptr);
    EXPECT_EQ(unconnected->Navigate(L"/a", HTTP_METHOD_GET, nullptr), Error_InvalidArg);
    EXPECT_EQ(unconnected->CloseSession(), Error_InvalidArg);
}

TEST(Request, TheUriTravelsInTheWesternCodePage)
{
    CScriptedClient client({Ok("")});
    client->SetRoot(L"/\xE9");
    // The euro sign 0x20AC becomes the single byte 0x80, which tells this code page from Latin-1,
    // where 0xE9 and 0xFF would look the same but the euro does not exist.
    EXPECT_EQ(client->Navigate(L"/\x20AC?a=\xFF", HTTP_METHOD_GET, nullptr), S_OK);
    EXPECT_EQ(client.device->requests, std::vector<std::string>{"GET /\xE9/\x80?a=\xFF HTTP/1.1\r\nHOST: \r\n\r\n"});

    // The root is held to the same rule as the URI. The one open counted below is that of the
    // exchange before.
    client->SetRoot(L"/\x0100");
    EXPECT_EQ(client->Navigate(L"/a", HTTP_METHOD_GET, nullptr), Error_InvalidArg);
    EXPECT_EQ(client.device->openAttempts, 1u);
}

TEST(Exchange, ADrainKeepsTheReadLockAndWithoutOneTheWriteComesFirst)
{
    // The channel still holds an old answer, which has to be read away before the request, or its
    // text would be taken for the new body. In the events, round brackets are the read lock and
    // square ones the write lock: "(r[w](r))" drains, writes with the read lock still held, then
    // locks again for the answer.
    CScriptedClient client({Ok("fresh"), Ok("next")});
    client.device->channel = Ok(std::string(10000, 's'));
    EXPECT_EQ(client.Get(), S_OK);
    EXPECT_EQ(BodyOf(*client.client), "fresh");
    // Taking the events out leaves the record empty, so that the second exchange can be compared
    // on its own.
    EXPECT_EQ(std::exchange(client.device->events, ""), "(r[w](r))");
    EXPECT_EQ(client.device->lastReadTimeout, 8000u);

    CHTTPNavigateParams params = Request(L"/a");
    params.SetFlags(NAVIGATE_FLAG_NO_DRAIN);
    EXPECT_EQ(client->Navigate(&params, nullptr), S_OK);
    EXPECT_EQ(client.device->events, "[w](r)");
}

TEST(Exchange, AFailureOfTheConnectionIsNamedAndLeavesNoSessionOpen)
{
    // A sender that took a write of nothing for progress would try again for ever.
    const TestSupport::CWatchdog watchdog("an exchange over a connection that fails or takes nothing");
    // Each entry says how the connection fails and which code the caller gets. The same cause is
    // named by the step it meets: IOError_DeviceNotFound keeps its meaning at the open, but
    // becomes a plain write failure during the write. In the entry where both the read and the
    // close fail, the read's code wins, because it came first.
    const std::pair<std::function<void(CScriptedConnection&)>, HRESULT> cases[] = {
        {[](auto& device) { device.openResults = {IOError_DeviceNotFound}; }, Error_DeviceNotFound},
        {[](auto& device) { device.openResults = {IOError_Cancelled}; }, Error_Cancelled},
        {[](auto& device) { device.openResults = {Error_DeviceNotInstalled}; }, Error_DeviceNotInstalled},
        {[](auto& device) {
             // The second open would succeed, but an exchange does not try a busy channel again by
             // itself; waiting is left to OpenSession and its timeout.
             device.openResults = {IOError_ChannelBusy, S_OK};
         },
         Error_ChannelBusy},
        {[](auto& device) { device.openResults = {IOError_Fail}; }, Error_Open_Fail},
        {[](auto& device) { device.closeResult = S_FALSE; }, Error_Close_Fail},
        {[](auto& device) { device.writeResult = IOError_Fail; }, Error_IO_Write_Fail},
        {[](auto& device) { device.writeResult = IOError_Timeout; }, Error_Timeout},
        {[](auto& device) { device.writeResult = IOError_DeviceNotFound; }, Error_IO_Write_Fail},
        {[](auto& device) { device.pieceSize = 0; }, Error_Timeout},
        {[](auto& device) { device.responses = {}, device.closeResult = E_FAIL; }, Error_IO_Read_Fail},
        {[](auto& device) { device.responses[0].pop_back(), device.whenEmpty = E_FAIL; }, Error_IO_Read_Fail},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(&entry - cases);
        CScriptedClient client({Ok("body")});
        entry.first(*client.device);
        EXPECT_EQ(client.Get(), entry.second);
        EXPECT_EQ(client.device->OpenCount(), 0);
    }
}

// A request that the device stops taking, or that is cancelled after its first byte, may have gone out in part, and the
// device would read the next one as its rest: the channel is given up, as after an answer that does not come. One that
// stops before any byte went out leaves the channel as it was.
TEST(Exchange, ARequestThatBreaksOffAfterItsFirstByteGivesUpTheChannel)
{
    // Sends a post of two writes, its header and its body, and stops where `stop` says.
    using Stop = std::function<bool(const CScriptedConnection&)>;
    const auto atOnce = [](const CScriptedConnection&) { return true; };
    // True once the last request recorded ends in the empty line, which is after the header and
    // before any of the body. The test for emptiness has to come first, since back() needs an
    // element.
    const auto afterTheHeader = [](const CScriptedConnection& device) {
        return !device.requests.empty() && device.requests.back().ends_with("\r\n\r\n");
    };
    // Name, fault, stop condition, result, and whether the channel is given up. A timeout or a
    // write that takes nothing gives it up even at the first write, while a plain failure there
    // does not. Writes are counted from 0, so a firstFailingWrite of 1 lets the header through and
    // fails the body.
    const std::tuple<const char*, std::function<void(CScriptedConnection&)>, Stop, HRESULT, bool> cases[] = {
        {"a write that times out", [](auto& device) { device.writeResult = IOError_Timeout; }, nullptr, Error_Timeout,
         true},
        {"a write that takes nothing", [](auto& device) { device.pieceSize = 0; }, nullptr, Error_Timeout, true},
        {"a write that fails", [](auto& device) { device.writeResult = IOError_Fail; }, nullptr, Error_IO_Write_Fail,
         false},
        {"a write that fails after the header",
         [](auto& device) { device.writeResult = IOError_Fail, device.firstFailingWrite = 1; }, nullptr,
         Error_IO_Write_Fail, true},
        {"a cancel between the header and the body", [](auto&) {}, afterTheHeader, Error_Cancelled, true},
        {"a cancel before the first byte", [](auto&) {}, atOnce, Error_Cancelled, false},
    };
    for (const auto& [name, spoil, stop, result, broken] : cases) {
        SCOPED_TRACE(name);
        CScriptedClient client({Ok("body")});
        spoil(*client.device);
        CHTTPNavigateParams params = Request(L"/a", HTTP_METHOD_POST);
        SetBody(params, "<job/>");
        // Entries with nullptr never cancel. Calling the empty function would throw, so it is
        // tested first.
        CStoppingProgress progress([&] { return stop && stop(*client.device); });
        EXPECT_EQ(client->Navigate(&params, &progress), result);
        EXPECT_EQ(client.device->broken, broken);
    }
}

TEST(Exchange, ACancelOrAnExceptionAtAnyCheckEndsItTidily)
{
    // Two ways of stopping share one loop: the progress object cancels, or the read callback
    // throws. Only one of them uses `left` in a given run.
    for (const bool throws : {false, true}) {
        // An allocation that fails is no exception to the caller.
        const HRESULT stopped = throws ? Error_OutOfMemory : Error_Cancelled;
        HRESULT result = stopped;
        int allowed = 0;
        // Each run lets one more check pass than the run before, until the exchange gets through
        // undisturbed. With 2 allowed, the checks see 2 and 1 and go on, and the third sees 0 and
        // stops. The result starts as the stopped code so that the loop is entered at all.
        for (; result == stopped; ++allowed) {
            SCOPED_TRACE(allowed);
            CScriptedClient client({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n"});
            // Small pieces add places to stop at: the request has 17 + 8 + 2 = 27 bytes and needs
            // two writes.
            client.device->pieceSize = 25;
            CHTTPNavigateParams params = Request(L"/a");
            int left = allowed;
            CStoppingProgress progress([&] { return !throws && left-- <= 0; });
            params.SetReadStatusParam(&left);
            if (throws)
                params.SetReadStatusCallback([](const BYTE*, DWORD, void* count) {
                    // For this callback true means going on, unlike the one for sending, where the
                    // test above returns false.
                    return (*static_cast<int*>(count))-- > 0 ? true : throw std::bad_alloc();
                });

            try {
                result = client->Navigate(&params, &progress);
            } catch (const std::bad_alloc&) {
                ADD_FAILURE() << "the exception has left the exchange";
                // Differs from both stopped codes, so an exception that escapes also ends the
                // loop.
                result = E_UNEXPECTED;
            }
            const std::string& events = client.device->events;
            EXPECT_EQ(client.device->OpenCount(), 0);
            // Equal numbers of opening and closing brackets mean that each lock taken has been
            // released, wherever the exchange was stopped.
            EXPECT_EQ(std::ranges::count(events, '('), std::ranges::count(events, ')'));
            EXPECT_EQ(std::ranges::count(events, '['), std::ranges::count(events, ']'));
            // The first two checks come before the device is opened, so only a cancel at one of
            // them leaves it untouched. The throwing callback runs when an answer is read, and by
            // then the device has been opened.
            EXPECT_EQ(client.device->openAttempts == 0, !throws && allowed < 2);
        }
        EXPECT_EQ(result, S_OK);
        // The counter is raised once more after the run that succeeds, so more than 3 means that
        // at least three runs were stopped on the way.
        EXPECT_GT(allowed, 3);
    }
}

TEST(Session, ABusyChannelIsTriedAgainUntilTheTimeIsOver)
{
    TestSupport::CFakeClock clock;
    clock.FreezeAt(0);
    CScriptedClient client;
    // The last result in the list is repeated, so this channel stays busy for every try.
    client.device->openResults = {IOError_ChannelBusy};
    EXPECT_EQ(client->OpenSession(nullptr, 0), Error_ChannelBusy);
    // A timeout of 0 means a single try without any sleep.
    EXPECT_EQ(clock.Slept(), 0u);

    EXPECT_EQ(client->OpenSession(nullptr, 1000), Error_ChannelBusy);
    EXPECT_EQ(clock.Slept(), 1000u);
    // One try from the call without a timeout, and five within the 1000 milliseconds of the second
    // call. The frozen clock makes this number exact.
    EXPECT_EQ(client.device->openAttempts, 1u + 5u);

    CStoppingProgress impatient([] { return true; });
    EXPECT_EQ(client->OpenSession(&impatient, 1000), Error_Cancelled);

    client.device->openResults = {IOError_ChannelBusy, IOError_ChannelBusy, S_OK};
    EXPECT_EQ(client->OpenSession(nullptr, 1000), S_OK);
}

TEST(Authentication, BasicIsTriedOnceOnOneLineAndTheChallengeStaysAwayFromTheCaller)
{
    // The first exchange uses up two answers and the second one only one. The last must stay
    // unused, because a request that already had its Authorization line is not repeated after
    // another Basic challenge.
    CScriptedClient client(
        {Challenge("basic realm=x"), Ok("image"), Challenge("Basic realm=x"), Ok("never asked for")});
    client->SetUserName(L"aa");
    // "aa:" and 60 characters are 63 bytes, which Base64 turns into 21 groups of four, or 84
    // characters. That is beyond the 76 at which an encoder for mail breaks the line, and a break
    // here would cut the header in two.
    client->SetPassword(std::wstring(60, L'a').c_str());
    CHTTPNavigateParams params = Request(L"/a");
    CBodyCollector collector(params, 100);

    EXPECT_EQ(client->Navigate(&params, nullptr), S_OK);
    // Had the collector been handed the body of the 401 as well, "denied" would stand before
    // "image".
    EXPECT_EQ(collector.body, "image");
    std::string expected = "Basic YWE6";
    for (int group = 0; group < 20; ++group)
        expected += "YWFh";
    ASSERT_EQ(client.device->requests.size(), 2u);
    EXPECT_EQ(AuthorizationOf(client.device->requests[0]), "");
    EXPECT_EQ(AuthorizationOf(client.device->requests[1]), expected);

    // The params still hold the scheme from the first exchange, so the credentials go out at once
    // and the 401 is final.
    EXPECT_EQ(client->Navigate(&params, nullptr), S_OK);
    EXPECT_EQ(client->GetStatusCode(), 401);
    ASSERT_EQ(client.device->requests.size(), 3u);
    EXPECT_EQ(AuthorizationOf(client.device->requests[2]), expected);
    EXPECT_EQ(client.device->OpenCount(), 0);
}

// HA1 = MD5("Mufasa:testrealm@host.com:Circle Of Life") = 939e7578ed9e3c518a452acee763bce9, as in the RFC.
TEST(Authentication, DigestAnswersTheExampleOfRfc2617BelowTheClientsRoot)
{
    // The name NONCE is in capitals because directive names have to be recognised in any case.
    const std::string challenge = R"(Digest realm="testrealm@host.com", NONCE="dcd98b7102dd2f0e8b11d0f600bfb0c093")";
    // The uri is the path with the client's root in front, as it stands in the request line; the
    // hash is made over the same text.
    const std::string start = R"(Digest username="Mufasa", realm="testrealm@host.com", )"
                              R"(nonce="dcd98b7102dd2f0e8b11d0f600bfb0c093", uri="/dir/index.html", algorithm=MD5, )";
    // The part between the chosen qop and its hash. A challenge without qop gets the older form,
    // which has neither count nor cnonce.
    const std::string protection = R"(, nc=00000001, cnonce="0a4f113b", response=)";
    // With auth-int, A2 ends in the hash of the body, worked out by hand:
    //   MD5("<job/>") = 9f0e3da20e64b7d01335175d9d0d0505
    //   HA2 = MD5("POST:/dir/index.html:9f0e3da20e64b7d01335175d9d0d0505") = 223fc5234e418d5f1eac08fed5753b57
    //   MD5("939e7578ed9e3c518a452acee763bce9:dcd98b7102dd2f0e8b11d0f600bfb0c093:00000001:0a4f113b:auth-int:"
    //       "223fc5234e418d5f1eac08fed5753b57") = 6d7ba545d60a7bbd4ebecf1d9431f8de
    // and without a body, whose hash is MD5("") = d41d8cd98f00b204e9800998ecf8427e:
    //   HA2 = MD5("GET:/dir/index.html:d41d8cd98f00b204e9800998ecf8427e") = 76b926065592515b4fc702c0da67b40f
    //   MD5("939e7578ed9e3c518a452acee763bce9:dcd98b7102dd2f0e8b11d0f600bfb0c093:00000001:0a4f113b:auth-int:"
    //       "76b926065592515b4fc702c0da67b40f") = 5e6610ecf9ba3017a4870ad48e3ad30b
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {R"(, qop="auth,auth-int", opaque="5c,c")", "",
         "qop=auth" + protection + R"("6629fae49393a05397450978507c4ef1", opaque="5c,c")"},
        {"", "", R"(response="670fd8c2df070c60b045671b8b24ff02")"},
        {R"(, qop="auth-int", opaque="5c,c")", "<job/>",
         "qop=auth-int" + protection + R"("6d7ba545d60a7bbd4ebecf1d9431f8de", opaque="5c,c")"},
        {", qop=auth-int", "", "qop=auth-int" + protection + R"("5e6610ecf9ba3017a4870ad48e3ad30b")"},
    };
    // Where both are offered, auth is chosen over auth-int. The comma in the opaque value checks
    // that a quoted value is not split there and comes back whole.
    for (const auto& [more, body, expected] : cases) {
        SCOPED_TRACE(more);
        CScriptedClient client({Challenge(challenge + more), Ok("")});
        client->SetRoot(L"/dir");
        CHTTPNavigateParams params = Request(L"/index.html", body.empty() ? HTTP_METHOD_GET : HTTP_METHOD_POST);
        if (!body.empty())
            SetBody(params, body);
        params.SetUserName(L"Mufasa");
        params.SetPassword(L"Circle Of Life");
        // A fixed client nonce makes the response predictable; one made at random could not be
        // compared with a hash worked out beforehand.
        params.SetCNonce(L"0a4f113b");
        EXPECT_EQ(client->Navigate(&params, nullptr), S_OK);
        EXPECT_EQ(AuthorizationOf(client.device->requests.back()), start + expected);
    }
}

TEST(Authentication, DigestCountsTheRequestsOfEachNonceAndAnswersForTheCount)
{
    const std::string challenge = R"(Digest realm="testrealm@host.com", qop="auth", nonce=)";
    // Four exchanges make five requests, as only the first has to be asked twice. The refusal of
    // the third is not marked stale, so it reaches the caller, but its nonce "fresh" stays in the
    // params and the fourth exchange starts with it at count 1.
    CScriptedClient client({Challenge(challenge + "dcd98b7102dd2f0e8b11d0f600bfb0c093"), Ok("1"), Ok("2"),
                            Challenge(challenge + "fresh"), Ok("3")});
    CHTTPNavigateParams params = Request(L"/dir/index.html");
    params.SetUserName(L"Mufasa");
    params.SetPassword(L"Circle Of Life");
    params.SetCNonce(L"0a4f113b");
    // The server forgets the first nonce after two answers and refuses the third request: the fourth has a count of
    // its own.
    for (const auto& [status, body] : {std::pair{200, "1"}, {200, "2"}, {401, "denied"}, {200, "3"}}) {
        EXPECT_EQ(client->Navigate(&params, nullptr), S_OK);
        EXPECT_EQ(client->GetStatusCode(), status);
        EXPECT_EQ(BodyOf(*client.client), body);
    }

    const std::vector<std::string>& requests = client.device->requests;
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(AuthorizationOf(requests[0]), "");
    const std::pair<const char*, const char*> sent[] = {
        {"dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000001"},
        {"dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000002"},
        {"dcd98b7102dd2f0e8b11d0f600bfb0c093", "00000003"},
        {"fresh", "00000001"},
    };
    // The first request went out without credentials, so the table begins with the second one and
    // is read at index - 1.
    for (size_t index = 1; index < requests.size(); ++index) {
        const std::string authorization = AuthorizationOf(requests[index]);
        EXPECT_NE(authorization.find(std::string("nonce=\"") + sent[index - 1].first + '"'), std::string::npos);
        EXPECT_NE(authorization.find(std::string(", nc=") + sent[index - 1].second + ','), std::string::npos)
            << authorization;
    }
    // By hand: MD5("939e7578ed9e3c518a452acee763bce9:dcd98b7102dd2f0e8b11d0f600bfb0c093:00000002:0a4f113b:auth:"
    // "39aff3a2bab6126f332b942af96d3366"), the last being the RFC's HA2 of "GET:/dir/index.html".
    EXPECT_NE(requests[2].find(R"(response="15b6bb427e3fecd23a43cb702ce447d5")"), std::string::npos);
}

// A server that has let a nonce grow old says so with stale=true, and the request is answered once more with the new
// one, even where it has been answered before. Any other second challenge, and a second stale one, end the exchange.
TEST(Authentication, DigestAnswersAStaleNonceOnceMoreWithTheNewOne)
{
    // `more` follows the closing quote of the nonce and therefore has to begin with its own comma.
    const auto digest = [](const std::string& nonce, const std::string& more = "") {
        return Challenge(R"(Digest realm="r", qop="auth", nonce=")" + nonce + '"' + more);
    };
    // With answeredBefore set, an earlier exchange has used the nonce "old" once, so the first
    // request of the case is "old:2". Otherwise the params are new and the first request carries
    // nothing.
    struct Case {
        const char* name;
        bool answeredBefore;
        std::deque<std::string> responses;
        // The nonce and count of each request of the exchange, "" for one without an Authorization line.
        std::vector<std::string> sent;
        int status;
    };
    // The answers called "never" are there to be left over: a client that asked once too often
    // would get 200 and add an entry to the list of requests.
    const Case cases[] = {
        {"stale", true, {digest("new", ", stale=true"), Ok("page")}, {"old:2", "new:1"}, 200},
        {"stale, quoted and in capitals",
         true,
         {digest("new", R"(, stale="TRUE")"), Ok("page")},
         {"old:2", "new:1"},
         200},
        {"stale first",
         true,
         {Challenge(R"(Digest stale=true, realm="r", qop=auth, nonce=new)"), Ok("page")},
         {"old:2", "new:1"},
         200},
        {"not stale", true, {digest("new", ", stale=false"), Ok("never asked for")}, {"old:2"}, 401},
        {"no stale", true, {digest("new"), Ok("never asked for")}, {"old:2"}, 401},
        {"basic", true, {Challenge("Basic realm=r, stale=true"), Ok("never asked for")}, {"old:2"}, 401},
        // Only a Digest answer has a nonce that can grow old.
        {"stale to a basic answer",
         false,
         {Challenge("Basic realm=r"), digest("new", ", stale=true"), Ok("never asked for")},
         {"", "Basic dXNlcjpzZWNyZXQ="},
         401},
        {"stale for ever",
         true,
         {digest("new", ", stale=true"), digest("newer", ", stale=true"), Ok("never")},
         {"old:2", "new:1"},
         401},
        {"stale after the first answer",
         false,
         {digest("old"), digest("new", ", stale=true"), digest("newer", ", stale=true"), Ok("never")},
         {"", "old:1", "new:1"},
         401},
        {"stale after the first answer, then good",
         false,
         {digest("old"), digest("new", ", stale=true"), Ok("page")},
         {"", "old:1", "new:1"},
         200},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        CScriptedClient client;
        client->SetUserName(L"user");
        client->SetPassword(L"secret");
        CHTTPNavigateParams params = Request(L"/a");
        if (entry.answeredBefore) {
            client.device->responses = {digest("old"), Ok("first")};
            ASSERT_EQ(client->Navigate(&params, nullptr), S_OK);
            ASSERT_EQ(client->GetStatusCode(), 200);
        }
        // Two requests where the nonce was used before, otherwise none. Only what follows them
        // belongs to the case.
        const size_t before = client.device->requests.size();
        client.device->responses = entry.responses;

        EXPECT_EQ(client->Navigate(&params, nullptr), S_OK);
        EXPECT_EQ(client->GetStatusCode(), entry.status);
        if (entry.status == 200) {
            EXPECT_EQ(BodyOf(*client.client), "page");
        }
        std::vector<std::string> sent;
        for (size_t index = before; index < client.device->requests.size(); ++index) {
            const std::string authorization = AuthorizationOf(client.device->requests[index]);
            // This finds the server's nonce only because it stands before cnonce in the line,
            // whose name ends in the same letters.
            const size_t nonce = authorization.find("nonce=\"");
            const size_t count = authorization.find(", nc=");
            // Shortens a Digest line to nonce and count: nonce="old" with nc=00000002 becomes
            // "old:2". The count is read as hexadecimal, as the protocol writes it. A Basic line
            // or an empty one has no count and is kept whole.
            sent.push_back(nonce == std::string::npos || count == std::string::npos
                               ? authorization
                               : authorization.substr(nonce + 7, authorization.find('"', nonce + 7) - nonce - 7) + ':' +
                                     std::to_string(std::stoi(authorization.substr(count + 5, 8), nullptr, 16)));
        }
        EXPECT_EQ(sent, entry.sent);
        EXPECT_EQ(client.device->OpenCount(), 0);
    }

    // Each exchange of a client may answer a stale nonce once, however the one before ended.
    CScriptedClient client({digest("old"), Ok("first"), digest("new", ", stale=true"), digest("newer", ", stale=true"),
                            digest("newest", ", stale=true"), Ok("page")});
    client->SetUserName(L"user");
    CHTTPNavigateParams params = Request(L"/a");
    // Each exchange sends two requests, six in all. The second answers with "new", is told that
    // this is stale too and ends with 401, yet leaves "newer" in the params. The third begins with
    // that, meets a stale nonce again and may answer once more.
    for (const int status : {200, 401, 200}) {
        EXPECT_EQ(client->Navigate(&params, nullptr), S_OK);
        EXPECT_EQ(client->GetStatusCode(), status);
    }
    EXPECT_EQ(client.device->requests.size(), 6u);
}

TEST(Authentication, TheChallengeChoosesTheScheme)
{
    // The qop list is compared by whole words: "auth" is found behind "auth-int", but "author" is
    // neither and falls back to the form without qop. A bare "Digest" without any directive cannot
    // be answered.
    const std::pair<std::string, HTTPAuthScheme> cases[] = {
        {"Digest qop=auth", HTTP_AUTH_DIGEST_AUTH},
        {R"(Digest qop="auth-int, auth", nonce=a)", HTTP_AUTH_DIGEST_AUTH},
        {"Digest qop=auth-int, nonce=abc", HTTP_AUTH_DIGEST_AUTH_INT},
        {"Digest qop=author", HTTP_AUTH_DIGEST},
        {"Digest", HTTP_AUTH_NONE},
        {"Negotiate abc", HTTP_AUTH_NONE},
    };
    for (const auto& [challenge, scheme] : cases) {
        SCOPED_TRACE(challenge);
        // The second challenge meets the repeated request and ends the exchange, so it is a 401
        // that leaves the scheme behind. No user name or password is set, which does not keep the
        // client from answering.
        CScriptedClient client({Challenge(challenge), Challenge(challenge)});
        CHTTPNavigateParams params = Request(L"/a");
        EXPECT_EQ(client->Navigate(&params, nullptr), S_OK);
        EXPECT_EQ(params.GetAuthScheme(), scheme);
        // Without a usable scheme there is nothing to answer with, so the request is not repeated.
        EXPECT_EQ(client.device->requests.size(), scheme == HTTP_AUTH_NONE ? 1u : 2u);
    }
}

} // namespace TransportTests
