#include "iostack/HTTPStatus.h"
#include "iostack/IOFactory.h"
#include "iostack/IONetworkProxyCom.h"
#include "tests/iostack/FakeDevices.h"
#include "tests/iostack/ScriptedCommunicator.h"
#include "tests/iostack/ScriptedConnection.h"
#include "tests/support/Watchdog.h"

namespace TransportTests {

namespace {

using Start = CCommunicatorScript::Start;

HRESULT Respond(NAVIGATE_CLIENT_INFO& client, std::string_view body)
{
    client.statusCode = 200;
    Put(client.headerText, L"HTTP/1.1 200 OK\r\nETag: \xFFE9\r\nContent-Length: 999\r\n\r\n");
    Put(client.content, body);
    client.contentLength = static_cast<DWORD>(body.size());
    return S_OK;
}

// The nonce count of an Authorization line in the text, or "".
std::string NonceCountIn(std::string_view text)
{
    const size_t start = text.find(", nc=");
    return start == std::string_view::npos ? "" : std::string(text.substr(start + 5, 8));
}

enum class Told { BeforeTheBody, AfterItsFirstBytes, BehindTheBody };

// Passes the bytes to the read-status callback, if one is registered, as the communicator reports a read.
void Report(NAVIGATE_REQUEST& request, std::string_view bytes)
{
    if (!request.readStatusCallback)
        return;
    const XVWinApi::UniqueBstr text = XVWinApi::MakeBstr(BytesToCharacters(bytes));
    BSTR reported = text.get();
    EXPECT_EQ(
        request.readStatusCallback->OnStatus(&reported, static_cast<DWORD>(bytes.size()), request.readStatusParam),
        S_OK);
}

// A communicator that streams the body into the caller's window a byte at a time, or as much as the window holds at
// each hand-over, and puts the answer's status and header into the client's record before the body, behind its first
// three bytes or behind it. Where it reports its reads, it reports those of the header (`read`, the header itself
// unless given) in two, and each piece of the body before it hands it over.
auto StreamedAnswer(const std::string& header, const std::string& body, Told told, bool windowAtATime = false,
                    bool reportsReads = true, std::optional<std::string> read = std::nullopt)
{
    return [=](NAVIGATE_REQUEST& request, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
        const auto tell = [&] {
            info.statusCode = static_cast<DWORD>(std::stoi(header.substr(9, 3)));
            Put(info.headerText, BytesToCharacters(header).c_str());
        };
        if (reportsReads) {
            const std::string headerRead = read.value_or(header);
            Report(request, headerRead.substr(0, 11));
            Report(request, headerRead.substr(std::min<size_t>(11, headerRead.size())));
        }
        if (told == Told::BeforeTheBody)
            tell();
        for (size_t at = 0; at < body.size();) {
            if (told == Told::AfterItsFirstBytes && at == 3)
                tell();
            HTTP_CONTENT_BUFFER& window = *request.contentBuffer;
            size_t count = windowAtATime ? window.ulCapacity - window.ulUsed : 1;
            if (told == Told::AfterItsFirstBytes && at < 3)
                count = std::min<size_t>(count, 3 - at);
            count = std::min(count, body.size() - at);
            if (reportsReads)
                Report(request, std::string_view(body).substr(at, count));
            std::copy_n(body.data() + at, count, window.pBuffer + window.ulUsed);
            window.ulUsed += static_cast<ULONG>(count);
            at += count;
            if (request.readContentCallback->OnContent(&window, request.readContentParam) != S_OK)
                return E_ABORT;
        }
        if (told == Told::BehindTheBody || (told == Told::AfterItsFirstBytes && body.size() <= 3))
            tell();
        return S_OK;
    };
}

std::string Redirection(const std::string& status, const std::string& location)
{
    return "HTTP/1.1 " + status + " Elsewhere\r\nLocation: " + location + "\r\n\r\n";
}

} // namespace

class NetworkConnection : public testing::Test {
protected:
    static DisposablePtr<CIONetworkProxyCom> Connect(const wchar_t* address = L"192.0.2.1", bool secure = false)
    {
        DisposablePtr<CIONetworkProxyCom> connection(CreateIONetworkProxyCom(secure));
        return connection->Initialize(address) == S_OK ? connection : nullptr;
    }

    CCommunicatorScript script;
};

TEST_F(NetworkConnection, AnAddressIsSplitForTheCommunicatorAndForAClone)
{
    const std::pair<const wchar_t*, Start> cases[] = {
        {L"192.168.1.20", {L"192.168.1.20", L"8080", L"", true, false, {}}},
        {L"192.168.1.20", {L"192.168.1.20", L"443", L"", true, true, {}}},
        {L"[fe80::1]:8081", {L"fe80::1", L"8081", L"", true, false, {}}},
    };
    for (const auto& [address, start] : cases) {
        script.starts.clear();
        const auto connection = Connect(address, start.secure);
        EXPECT_STREQ(connection->GetServiceAddress(), address);
        EXPECT_EQ(connection->Initialize(address), S_OK);
        connection->Clone()->Dispose();
        EXPECT_EQ(script.starts, (std::vector{start, start}));
    }

    script.starts.clear();
    for (const wchar_t* address : {L"", L"printer", static_cast<const wchar_t*>(nullptr)})
        EXPECT_FALSE(Connect(address));
    EXPECT_TRUE(script.starts.empty());
}

TEST_F(NetworkConnection, AnInstalledDeviceGoesByItsIdAndAnyOtherByItsAddress)
{
    CFakeNetworkDevice device;
    const auto create = [&](const std::vector<FunctionType>& types) {
        return DisposablePtr<IDeviceConnection>::Adopt(CIOFactory::CreateDeviceConnection(&device, types));
    };
    device.Offer(FunctionType_Scan, L"192.0.2.7");
    device.Offer(FunctionType_REST, L"192.0.2.7");
    EXPECT_FALSE(create({FunctionType_Fax}));

    const auto connection = create({FunctionType_Scan, FunctionType_Fax, FunctionType_REST});
    EXPECT_EQ(connection->GetAddress(), nullptr);
    ASSERT_EQ(connection->Open(nullptr), S_OK);
    EXPECT_STREQ(connection->GetAddress(), L"192.0.2.9");
    EXPECT_STREQ(connection->GetPort(), L"81");
    EXPECT_STREQ(connection->GetServiceAddress(), L"service");

    device.installed = false;
    device.SetSecureConnection(true);
    EXPECT_TRUE(create({FunctionType_Scan}));
    EXPECT_EQ(script.starts, (std::vector<Start>{{L"", L"", L"CN123", true, false, {3, 1}},
                                                 {L"192.0.2.7", L"443", L"", true, true, {}}}));
}

TEST_F(NetworkConnection, AnAddressThatWasHandedOutOutlastsTheNextOpen)
{
    const auto connection = Connect(L"192.0.2.1");
    const wchar_t* before = connection->GetAddress();
    ASSERT_EQ(connection->Open(nullptr), S_OK);
    EXPECT_STREQ(connection->GetAddress(), L"192.0.2.9");
    EXPECT_STREQ(before, L"192.0.2.1");
}

TEST_F(NetworkConnection, OnlyAPlainYesIsTrueAndEveryFailureIsTheSame)
{
    const auto connection = Connect();
    EXPECT_TRUE(connection->IsOpen() && connection->IsHTTPCapable());

    script.answer = S_FALSE;
    EXPECT_FALSE(connection->IsOpen() || connection->IsHTTPCapable());
    EXPECT_EQ(connection->Open(nullptr), S_OK);
    EXPECT_EQ(connection->Close(), S_OK);

    script.answer = E_ACCESSDENIED;
    EXPECT_FALSE(connection->IsOpen() || connection->IsHTTPCapable());
    EXPECT_EQ(connection->Open(nullptr), IOError_Fail);
    EXPECT_EQ(connection->Close(), IOError_Fail);
    EXPECT_FALSE(Connect());
    EXPECT_EQ(MakeDisposable<CIONetworkProxyCom>(false)->Open(nullptr), IOError_Fail);
}

TEST_F(NetworkConnection, ATransferNeverReportsMoreThanItMoved)
{
    const auto connection = Connect();
    connection->SetReadTimeout(1234);
    const std::tuple<std::string, DWORD, std::string> cases[] = {
        {"abcdef", 2, "ab"}, {"abcdef", 6, "abcd"}, {"ab", 1000, "ab"}, {"", 0, ""}};
    for (const auto& [array, claimed, expected] : cases) {
        script.read = [&, &array = array, claimed = claimed](IO_TRANSFER_INFO& transfer) {
            EXPECT_EQ(std::tie(transfer.blockSize, transfer.byteCount, transfer.readTimeout, transfer.readWaitInterval),
                      std::make_tuple(sizeof transfer + 4, 4u, 1234u, 1000u));
            Put(transfer.data, array);
            transfer.bytesRead = claimed;
            return S_OK;
        };
        EXPECT_EQ(Read(*connection, 4).bytes, expected);
    }

    script.read = [](IO_TRANSFER_INFO& transfer) {
        transfer.data.vt = VT_I1;
        transfer.data.cVal = 1;
        transfer.bytesRead = 1;
        return S_OK;
    };
    EXPECT_EQ(Read(*connection, 4).result, IOError_Fail);

    script.write = [](IO_TRANSFER_INFO& transfer) {
        EXPECT_EQ(BytesIn(transfer.data), "abc");
        EXPECT_EQ(transfer.writeTimeout, 30000u);
        transfer.bytesWritten = 1000;
        return S_OK;
    };
    EXPECT_EQ(Write(*connection, "abc"), S_OK);
    EXPECT_EQ(Write(*connection, ""), IOError_Fail);
}

TEST_F(NetworkConnection, AnExchangeCrossesAndComesBack)
{
    const auto client = MakeDisposable<CHTTPClient>(Connect().get());
    client->SetRoot(L"/root");
    client->SetUserName(L"user");
    CHTTPNavigateParams params = Request(L"/jobs", HTTP_METHOD_POST);
    SetBody(params, "<job/>");
    std::string status;
    params.SetReadStatusParam(&status);
    params.SetReadStatusCallback([](const BYTE* bytes, DWORD count, void* text) {
        static_cast<std::string*>(text)->append(AsText(bytes, count));
        return true;
    });

    script.navigate = [](NAVIGATE_REQUEST& request, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
        EXPECT_EQ(std::wstring(info.root) + request.uri + request.userName + request.dataType + request.extraHeaders,
                  L"/root/jobsusertext/xmlHOST: 192.0.2.1:8080\r\n");
        EXPECT_EQ(request.method, HTTP_METHOD_POST);
        EXPECT_EQ(BytesIn(request.body), "<job/>");
        EXPECT_EQ(request.readContentCallback, nullptr);
        EXPECT_EQ(request.readStatusCallback->OnStatus(nullptr, 0, request.readStatusParam), S_FALSE);
        EXPECT_EQ(request.readStatusCallback->OnStatus(&info.root, 1000, request.readStatusParam), S_OK);

        Put(request.uri, L"/moved");
        Put(request.realm, nullptr);
        request.nonceCount = 7;
        request.dataLength = 1000;
        return Respond(info, "answer");
    };
    ASSERT_EQ(client->Navigate(&params, nullptr), S_OK);
    EXPECT_EQ(client->GetStatusCode(), 200);
    EXPECT_EQ(BodyOf(*client), "answer");
    EXPECT_STREQ(client->GetHeaderEntry(L"ETag"), L"\xE9");
    EXPECT_EQ(status, "/root");
    EXPECT_STREQ(params.GetURI(), L"/moved");
    EXPECT_EQ(params.GetNonceCount(), 7);
    EXPECT_EQ(params.GetDataLength(nullptr), 6u);
}

TEST_F(NetworkConnection, AUriThatTheCodePageCannotCarryNeverCrosses)
{
    std::vector<std::wstring> crossed;
    script.navigate = [&](NAVIGATE_REQUEST& request, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
        crossed.emplace_back(request.uri);
        return Respond(info, "");
    };
    const auto client = MakeDisposable<CHTTPClient>(Connect().get());
    for (const wchar_t* uri : {L"/a b", L"/\x0100", L"/a\x3000/", L"/\xDC00"})
        EXPECT_EQ(client->Navigate(uri, HTTP_METHOD_GET, nullptr), Error_InvalidArg);
    EXPECT_EQ(client->Navigate(L"/\x20AC", HTTP_METHOD_GET, nullptr), S_OK);
    EXPECT_EQ(crossed, std::vector<std::wstring>{L"/\x20AC"});
}

TEST_F(NetworkConnection, AnExchangeThatWentWrongInAnyWayFails)
{
    using Spoiler = std::function<HRESULT(NAVIGATE_REQUEST&, NAVIGATE_CLIENT_INFO&)>;
    const Spoiler spoilers[] = {
        [](auto&, auto&) { return S_FALSE; },
        [](auto&, auto&) { return E_FAIL; },
        [](auto& request, auto&) { return request.result = 1, S_OK; },
        [](auto&, auto& info) { return ++info.contentLength, S_OK; },
        [](auto&, auto& info) { return --info.contentLength, S_OK; },
        [](auto& request, auto&) { return request.contentBuffer->ulUsed = 4, S_OK; },
    };
    const auto client = MakeDisposable<CHTTPClient>(Connect().get());
    for (const Spoiler& spoil : spoilers) {
        script.navigate = [&](NAVIGATE_REQUEST& request, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
            Respond(info, "answer");
            return spoil(request, info);
        };
        CHTTPNavigateParams params = Request(L"/a");
        CBodyCollector collector(params, 4);
        EXPECT_EQ(client->Navigate(&params, nullptr), Error_Fail) << &spoil - spoilers;
    }

    // Nor is the status that the communicator told ahead of the body left behind.
    script.navigate = [](NAVIGATE_REQUEST& request, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
        Respond(info, "");
        request.contentBuffer->pBuffer[request.contentBuffer->ulUsed++] = 'a';
        EXPECT_EQ(request.readContentCallback->OnContent(request.contentBuffer, request.readContentParam), S_OK);
        return E_FAIL;
    };
    CHTTPNavigateParams params = Request(L"/a");
    CBodyCollector collector(params, 4);
    EXPECT_EQ(client->Navigate(&params, nullptr), Error_Fail);
    EXPECT_EQ(collector.body, "a");
    EXPECT_EQ(client->GetStatusCode(), 0);
    EXPECT_EQ(client->GetHeaderEntry(L"ETag"), nullptr);
}

// The communicator frames the body itself. A field that frames it, spelled with blanks before its colon or folded, or
// transfer codings that are not chunked alone, or a line that is no field, may have been read otherwise there, and the
// answer is refused; any other field is read without the blanks and unfolded, and lines of any length stay.
TEST_F(NetworkConnection, EveryLineOfTheHeaderHandedBackIsReadOrTheAnswerRefused)
{
    const std::string location = "http://192.0.2.1/" + std::string(8000, 'l');
    const std::tuple<std::string, HRESULT, const wchar_t*, std::string> cases[] = {
        {"Location: " + location, S_OK, L"Location", location},
        {"Content-Encoding : gzip", S_OK, L"Content-Encoding", "gzip"},
        {"X-Long: " + std::string(70000, 'v'), S_OK, L"X-Long", std::string(70000, 'v')},
        {"Transfer-Encoding : chunked", Error_Fail, nullptr, ""},
        {"Content-Length\t: 6", Error_Fail, nullptr, ""},
        {"X-Folded: a\r\n\tb", S_OK, L"X-Folded", "a b"},
        {"Transfer-Encoding: identity", S_OK, L"Transfer-Encoding", "identity"},
        {"Transfer-Encoding:\r\n chunked", Error_Fail, nullptr, ""},
        {"Content-Length: 6\r\nTransfer-Encoding: identity\r\n\t, chunked", Error_Fail, nullptr, ""},
        {"Content-Length:\r\n 6", Error_Fail, nullptr, ""},
        {"Transfer-Encoding: chunked, gzip", Error_Fail, nullptr, ""},
        {"Transfer-Encoding: chunked\r\nTransfer-Encoding: gzip", Error_Fail, nullptr, ""},
        {"Transfer-Encoding\v: chunked", Error_Fail, nullptr, ""},
        {"Transfer-Encoding chunked", Error_Fail, nullptr, ""},
        {"Content-Length: 6", S_OK, L"Content-Length", "6"},
        {"Content-Length: 6\r\nContent-Length: 6", S_OK, L"Content-Length", "6"},
        {"Transfer-Encoding: chunked\r\nContent-Length: 6", S_OK, L"Transfer-Encoding", "chunked"},
        {"Content-Length: 10abc", Error_Fail, nullptr, ""},
        {"Content-Length: -1", Error_Fail, nullptr, ""},
        {"Content-Length: +10", Error_Fail, nullptr, ""},
        {"Content-Length:  1 0", Error_Fail, nullptr, ""},
        {"Content-Length: 2147483648", Error_Fail, nullptr, ""},
        {"Content-Length: 6\r\nContent-Length: 7", Error_Fail, nullptr, ""},
        {"Content-Length: 10, 20", Error_Fail, nullptr, ""},
        {"Transfer-Encoding: chunked\r\nContent-Length: 6x", Error_Fail, nullptr, ""},
    };
    const auto client = MakeDisposable<CHTTPClient>(Connect().get());
    for (const auto& [line, result, name, value] : cases) {
        SCOPED_TRACE(line.substr(0, 30));
        script.navigate = [&](NAVIGATE_REQUEST&, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
            info.statusCode = 201;
            Put(info.headerText, BytesToCharacters("HTTP/1.1 201 Created\r\n" + line + "\r\n\r\n").c_str());
            return S_OK;
        };
        EXPECT_EQ(client->Navigate(L"/Scan/Jobs", HTTP_METHOD_POST, nullptr), result);
        if (name) {
            const wchar_t* found = client->GetHeaderEntry(name);
            EXPECT_EQ(found ? std::wstring(found) : L"-", std::wstring(value.begin(), value.end()));
        }
    }
}

TEST_F(NetworkConnection, ContentIsStreamedOrHandedOverAndMayBeRefused)
{
    const auto client = MakeDisposable<CHTTPClient>(Connect().get());
    for (const bool streamed : {true, false}) {
        script.navigate = [&](NAVIGATE_REQUEST& request, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
            if (!streamed)
                return Respond(info, "abcdef");
            for (const char byte : std::string_view("abcdef")) {
                HTTP_CONTENT_BUFFER& window = *request.contentBuffer;
                window.pBuffer[window.ulUsed++] = byte;
                if (request.readContentCallback->OnContent(&window, request.readContentParam) != S_OK)
                    return E_ABORT;
                EXPECT_EQ(window.ulUsed, 0u);
            }
            return S_OK;
        };
        CHTTPNavigateParams params = Request(L"/a");
        CBodyCollector collector(params, 16);
        EXPECT_EQ(client->Navigate(&params, nullptr), S_OK);
        EXPECT_EQ(collector.body, "abcdef");

        collector.goesOn = false;
        EXPECT_EQ(client->Navigate(&params, nullptr), Error_Cancelled);
    }
}

TEST_F(NetworkConnection, ProgressCancelsAndItsMessageIsNoFormat)
{
    bool stop = false;
    CStoppingProgress progress([&] { return stop; });
    script.navigate = [&](NAVIGATE_REQUEST&, NAVIGATE_CLIENT_INFO&, IProgressWrapper& wrapper) {
        EXPECT_EQ(wrapper.Progress(10, 0xBAD), S_OK);
        stop = true;
        EXPECT_EQ(wrapper.Progress(20, 0xBAD), S_FALSE);
        stop = false;
        return E_ABORT;
    };
    EXPECT_EQ(MakeDisposable<CHTTPClient>(Connect().get())->Navigate(L"/a", HTTP_METHOD_GET, &progress),
              Error_Cancelled);
}

TEST_F(NetworkConnection, ARedirectionIsFollowedAndLeavesTheCallersSessionOpen)
{
    const std::tuple<std::string, Start, std::string> cases[] = {
        {Redirection("307", "HTTPS://10.0.0.5/Scan/Jobs"), {L"10.0.0.5", L"443", L"", false, true, {}}, "/Scan/Jobs"},
        {Redirection("301", "http://10.0.0.5:81"), {L"10.0.0.5", L"81", L"", false, false, {}}, "/a"},
        {Redirection("403", "http://[fe80::2%3]:82/b"), {L"fe80::2%12", L"82", L"", false, false, {}}, "/b"},
    };
    script.navigate = [](NAVIGATE_REQUEST& request, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
        return Respond(info, CharactersToBytes(request.uri));
    };
    // One after the other on one client, more of them than one chain may hold, with refused ones between them.
    CScriptedClient client;
    client.device->host = L"fe80::1%12";
    ASSERT_EQ(client->OpenSession(nullptr, 0), S_OK);
    for (const auto& [response, start, path] : {cases[0], cases[1], cases[2], cases[0], cases[1], cases[2]}) {
        SCOPED_TRACE(response);
        for (const auto& [refused, result] :
             {std::pair{std::string("HTTP/1.1 301 Elsewhere\r\n\r\n"), Error_Redirect_NoLocation},
              {Redirection("307", "10.0.0.5/b"), Error_Redirect_BadLocation}}) {
            client.device->responses.push_back(refused);
            EXPECT_EQ(client.Get(), result);
        }
        script.starts.clear();
        client.device->responses.push_back(response);
        EXPECT_EQ(client.Get(), S_OK);
        EXPECT_EQ(script.starts, std::vector{start});
        EXPECT_EQ(BodyOf(*client.client), path);
        EXPECT_EQ(client->GetDeviceConnection(), client.device.get());
        EXPECT_EQ(client.device->OpenCount(), 1);
    }
    std::vector<std::wstring> followed;
    ASSERT_TRUE(client->GetRedirectLocations(followed));
    EXPECT_EQ(followed.size(), 6u);

    CScriptedClient unreachable({Redirection("301", "http://nameless/b")});
    EXPECT_EQ(unreachable.Get(), S_OK);
    EXPECT_EQ(unreachable->GetStatusCode(), 301);
    EXPECT_EQ(unreachable.device->OpenCount(), 0);
}

TEST_F(NetworkConnection, CredentialsFollowARedirectionOnlyWhereTheyWereGiven)
{
    // Where the redirection leads, and whether it is where the request that carried the credentials went.
    const std::pair<std::string, bool> hops[] = {
        {"http://10.0.0.5:8080/same", true},     {"http://10.0.0.6:8080/host", false},
        {"HTTP://10.0.0.5/default", true},       {"http://10.0.0.5:81/port", false},
        {"https://10.0.0.5:8080/scheme", false}, {"http://10.0.0.5:8080/again", true},
    };
    const std::pair<std::string, std::wstring> challenges[] = {
        {"Basic realm=r", L"1||"},
        {"Digest realm=r, nonce=n, qop=auth", L"3|r|n"},
    };
    for (const auto& [challenge, state] : challenges) {
        SCOPED_TRACE(challenge);
        std::deque<std::string> responses = {"HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + challenge +
                                             "\r\nContent-Length: 0\r\n\r\n"};
        for (const auto& hop : hops)
            responses.push_back(Redirection("301", hop.first));
        CScriptedClient client(responses);
        client.device->host = L"10.0.0.5";
        client.device->port = L"8080";
        client->SetUserName(L"user");
        client->SetPassword(L"secret");

        std::wstring seen;
        std::string nestedCount;
        script.navigate = [&](NAVIGATE_REQUEST& request, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
            const auto has = [](BSTR text) { return std::wstring(text).find(L"Authorization") != std::wstring::npos; };
            seen = std::to_wstring(has(request.extraHeaders)) + std::to_wstring(has(info.requestText)) + L'|' +
                   request.userName + L'|' + request.password + L'|' + info.userName + L'|' + info.password + L'|' +
                   std::to_wstring(request.authScheme) + L'|' + request.realm + L'|' + request.nonce;
            nestedCount = NonceCountIn(CharactersToBytes(request.extraHeaders));
            return Respond(info, "");
        };
        CHTTPNavigateParams params = Request(L"/a");
        std::vector<std::string> counts;
        for (const auto& [location, carried] : hops) {
            SCOPED_TRACE(location);
            ASSERT_EQ(client->Navigate(&params, nullptr), S_OK);
            EXPECT_EQ(client->GetStatusCode(), 200);
            EXPECT_EQ(seen, carried ? L"11|user|secret|user|secret|" + state : L"00|||||0||");
            EXPECT_NE(client.device->requests.back().find("Authorization: "), std::string::npos);
            for (const std::string& count : {NonceCountIn(client.device->requests.back()), nestedCount}) {
                if (!count.empty())
                    counts.push_back(count);
            }
        }
        // Each request that carried the nonce counts once, whatever happened elsewhere between them.
        if (challenge.starts_with("Digest")) {
            EXPECT_EQ(counts, (std::vector<std::string>{"00000001", "00000002", "00000003", "00000004", "00000005",
                                                        "00000006", "00000007", "00000008", "00000009"}));
        }
    }
}

// While a redirection elsewhere runs, the request may not answer a challenge; afterwards it says again whether it has
// tried to authenticate, as before, and a request that had not tried answers the challenge of its own server.
TEST_F(NetworkConnection, ARedirectionElsewhereGivesBackWhetherAuthenticationWasTried)
{
    script.navigate = [](NAVIGATE_REQUEST&, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
        return Respond(info, "there");
    };
    const std::string challenge =
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=r\r\nContent-Length: 0\r\n\r\n";
    struct Case {
        const char* name;
        bool answeredBefore;
        // Of the request that its own server challenges after the redirection.
        int status;
        size_t requests;
    };
    const Case cases[] = {
        {"no challenge before", false, 200, 2},
        {"a challenge answered before", true, 401, 1},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        CScriptedClient client;
        client.device->host = L"10.0.0.5";
        client.device->port = L"8080";
        client->SetUserName(L"user");
        client->SetPassword(L"secret");
        CHTTPNavigateParams params = Request(L"/a");
        if (entry.answeredBefore) {
            client.device->responses = {challenge, Ok("first")};
            ASSERT_EQ(client->Navigate(&params, nullptr), S_OK);
            ASSERT_EQ(client->GetStatusCode(), 200);
        }
        ASSERT_EQ(params.TriedAuthenticating(), entry.answeredBefore);

        client.device->responses = {Redirection("301", "http://10.0.0.6:8080/elsewhere")};
        ASSERT_EQ(client->Navigate(&params, nullptr), S_OK);
        EXPECT_EQ(BodyOf(*client.client), "there");
        EXPECT_EQ(params.TriedAuthenticating(), entry.answeredBefore);

        params.SetURI(L"/a");
        client.device->responses = {challenge, Ok("mine")};
        const size_t before = client.device->requests.size();
        EXPECT_EQ(client->Navigate(&params, nullptr), S_OK);
        EXPECT_EQ(client->GetStatusCode(), entry.status);
        EXPECT_EQ(client.device->requests.size() - before, entry.requests);
    }
}

// A communicator that takes nothing of a write has not moved the request on, and asking it again could go on for ever.
TEST_F(NetworkConnection, AWriteThatTheCommunicatorTakesNothingOfEndsTheExchange)
{
    const TestSupport::CWatchdog watchdog("an exchange whose writes the communicator takes nothing of");
    script.httpCapable = false;
    int writes = 0;
    script.write = [&](IO_TRANSFER_INFO& transfer) {
        ++writes;
        transfer.bytesWritten = 0;
        return S_OK;
    };
    script.read = [](IO_TRANSFER_INFO& transfer) {
        transfer.bytesRead = 0;
        return S_OK;
    };
    const auto connection = Connect();
    EXPECT_EQ(MakeDisposable<CHTTPClient>(connection.get())->Navigate(L"/a", HTTP_METHOD_GET, nullptr), Error_Timeout);
    EXPECT_EQ(writes, 1);
}

// An exchange changes the connection's read time-out and holds the progress for a while, also one that fails or follows
// a redirection, and all of it is as before when the next exchange starts.
TEST_F(NetworkConnection, WhatAnExchangeSetsForAWhileIsBackForTheNext)
{
    script.navigate = [](NAVIGATE_REQUEST&, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
        return Respond(info, "there");
    };
    const std::string responses[] = {
        Ok("body"),
        "HTTP/1.1 200 OK\r\n\r\nuntil the device falls silent",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nbody\r\n0\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nbo",
        "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nbody",
        Redirection("301", "http://10.0.0.5/there"),
        Redirection("301", "nowhere"),
    };
    for (const std::string& response : responses) {
        SCOPED_TRACE(response);
        // The drain before the request reads with a short time-out of its own.
        CScriptedClient client({response});
        client.device->channel = "stale";
        client.device->SetReadTimeout(7000);
        CStoppingProgress progress([] { return false; });
        CHTTPNavigateParams params = Request(L"/a");
        client->Navigate(&params, &progress);
        EXPECT_EQ(client.device->GetReadTimeout(), 7000u);
        EXPECT_EQ(progress.GetHoldCount(), 0u);

        // The next one reads with the time-out of the connection.
        client.device->responses = {Ok("again")};
        params.SetURI(L"/a");
        params.SetFlags(NAVIGATE_FLAG_NO_DRAIN);
        EXPECT_EQ(client->Navigate(&params, &progress), S_OK);
        EXPECT_EQ(BodyOf(*client.client), "again");
        EXPECT_EQ(client.device->lastReadTimeout, 7000u);
    }
}

// What a page of ten-byte buffers hands over of an answer that is not the page, and the result, where the communicator
// tells the status and the header before the body, and where it tells them only once the body has passed. Each report
// of a read would cost a copy of its bytes across the communicator's interface, so a page asks for none: where the
// header comes only behind the body, the body counts as wanted until then, and all that can be done is to fail the page
// behind the buffers that were full, never to take it for a good one.
TEST_F(NetworkConnection, APageIsJudgedByTheHeaderThatTheCommunicatorTellsBeforeItsBody)
{
    const std::tuple<std::string, HRESULT> cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\n", S_FALSE},
        {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 25\r\n", S_FALSE},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n", S_FALSE},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nContent-Length: 25\r\n", S_FALSE},
        {"HTTP/1.1 200 OK\r\nX-Folded: a\r\n b\r\nContent-Length: 25\r\n", S_FALSE},
        {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n", Error_Fail},
        {"HTTP/1.1 500 Oops\r\nContent-Length: 25\r\n", 0x801901F4},
        {"HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n", 0x80190194},
        // The communicator framed the body by its own reading of these.
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding : chunked\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nContent-Length\t: 25\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding:\r\n chunked\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n , chunked\r\nContent-Length: 25\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nContent-Length:\r\n\t25\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked,\r\n gzip\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding\v: chunked\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding chunked\r\n", Error_Fail},
        // A length that cannot be believed, or two that differ.
        {"HTTP/1.1 200 OK\r\nContent-Length: 25\r\nContent-Length: 25\r\n", S_FALSE},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 25\r\n", S_FALSE},
        {"HTTP/1.1 200 OK\r\nContent-Length: 10abc\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nContent-Length: -1\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nContent-Length: +25\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2 5\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nContent-Length: 4294967321\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nContent-Length: 25\r\nContent-Length: 5\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nContent-Length: 25, 5\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 25x\r\n", Error_Fail},
        {"HTTP/1.1 500 Oops\r\nContent-Length: 25\r\nContent-Length: 5\r\n", Error_Fail},
    };
    const auto connection = Connect();
    for (const auto& [header, result] : cases) {
        for (const std::string body : {"0123456789abcdefghijKLMNO", "01234"}) {
            // A communicator may fill the record at any hand-over of content, before the first buffer is full, or
            // behind the body, where the reports of its reads show the header first.
            for (const Told told : {Told::BeforeTheBody, Told::AfterItsFirstBytes, Told::BehindTheBody}) {
                for (const bool windowAtATime : {false, true}) {
                    for (const bool reportsReads : {true, false}) {
                        SCOPED_TRACE(testing::Message()
                                     << header << body.size() << " bytes, told " << static_cast<int>(told)
                                     << (windowAtATime ? ", a window at a time" : "")
                                     << (reportsReads ? ", reads reported" : ", no read reported"));
                        script.navigate = StreamedAnswer(header + "\r\n", body, told, windowAtATime, reportsReads);
                        const Outcome outcome = StreamPage(*connection, L"/page", 10);
                        EXPECT_EQ(outcome.result, result);
                        // Only a communicator that tells nothing of the answer before its end has the full buffers
                        // passed on, and its page fails behind them.
                        const bool toldLate = told == Told::BehindTheBody && !reportsReads;
                        const std::string fullBuffers = body.substr(0, body.size() / 10 * 10);
                        EXPECT_EQ(outcome.bytes, result == S_FALSE ? body : toldLate ? fullBuffers : "");
                    }
                }
            }
        }
    }
}

// A communicator that tells the header only behind the body: the reports of its reads are watched until the header's
// end, wherever it falls among them, and the header that they show judges the page before its first buffer goes on.
// Reports that show no status line, or an answer that another may follow, judge nothing; the header that comes back
// decides at the end, as does one that the communicator puts into the record before the body.
TEST_F(NetworkConnection, APageIsJudgedByTheHeaderThatTheReportsOfItsReadsShow)
{
    const std::string body = "0123456789abcdefghijKLMNO";
    const std::string fullBuffers = body.substr(0, 20);
    const std::string good = "HTTP/1.1 200 OK\r\nContent-Length: 25\r\n\r\n";
    const std::string error = "HTTP/1.1 500 Oops\r\nContent-Length: 25\r\n\r\n";
    const std::string challenge = "HTTP/1.1 401 Who\r\nWWW-Authenticate: Basic realm=r\r\nContent-Length: 3\r\n\r\n";
    const HRESULT kError = ResultFromStatus(500);
    struct Case {
        const char* name;
        std::string read;   // all that the reports of the header's reads hold
        std::string header; // handed back
        Told told;
        HRESULT result;
        std::string bytes;
    };
    const Case cases[] = {
        {"a 500", error, error, Told::BehindTheBody, kError, ""},
        {"a 500 and the body's start in one read", error + "0123", error, Told::BehindTheBody, kError, ""},
        {"gzip", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n",
         "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n", Told::BehindTheBody, Error_Fail, ""},
        {"an interim answer, then a 500", "HTTP/1.1 100 Continue\r\n\r\n" + error, error, Told::BehindTheBody, kError,
         ""},
        {"a good page", good, good, Told::BehindTheBody, S_FALSE, body},
        {"a challenge that the communicator answers, then the page", challenge + good, good, Told::BehindTheBody,
         S_FALSE, body},
        {"a redirection that the communicator follows, then the page",
         "HTTP/1.1 301 Elsewhere\r\nLocation: /b\r\n\r\n" + good, good, Told::BehindTheBody, S_FALSE, body},
        {"a challenge, then a 500", challenge + error, error, Told::BehindTheBody, kError, fullBuffers},
        {"no status line", "\r\n" + error, error, Told::BehindTheBody, kError, fullBuffers},
        {"no status line, then the page", "HTTX/1.1 500 Oops\r\n\r\n", good, Told::BehindTheBody, S_FALSE, body},
        {"no end of the header", "HTTP/1.1 500 Oops\r\n", error, Told::BehindTheBody, kError, fullBuffers},
        {"a header longer than any", "HTTP/1.1 500 Oops\r\nX: " + std::string(0x10000, 'x') + "\r\n\r\n", error,
         Told::BehindTheBody, kError, fullBuffers},
        {"the record before the body holds", error, good, Told::BeforeTheBody, S_FALSE, body},
        {"the header handed back decides", good, error, Told::BehindTheBody, kError, fullBuffers},
    };
    const auto connection = Connect();
    for (const Case& test : cases) {
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(testing::Message() << test.name << (byteByByte ? ", a byte a report" : ""));
            const auto answer = StreamedAnswer(test.header, body, test.told, false, !byteByByte, test.read);
            script.navigate = [&](NAVIGATE_REQUEST& request, NAVIGATE_CLIENT_INFO& info, IProgressWrapper& progress) {
                for (size_t at = 0; byteByByte && at < test.read.size(); ++at)
                    Report(request, std::string_view(test.read).substr(at, 1));
                return answer(request, info, progress);
            };
            const Outcome outcome = StreamPage(*connection, L"/page", 10);
            EXPECT_EQ(outcome.result, test.result);
            EXPECT_EQ(outcome.bytes, test.bytes);
        }
    }
}

// A page whose request the communicator answers again after a challenge, and which put the challenge's header into the
// record first, is judged by the header of the answer whose body comes.
TEST_F(NetworkConnection, APageIsJudgedByTheAnswerThatBringsItsBody)
{
    const std::string body = "0123456789abcdefghijKLMNO";
    const std::tuple<std::string, HRESULT> answers[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 25\r\n\r\n", S_FALSE},
        {"HTTP/1.1 500 Oops\r\nContent-Length: 25\r\n\r\n", 0x801901F4},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n", Error_Fail},
    };
    for (const auto& [header, result] : answers) {
        SCOPED_TRACE(header);
        const auto answer = StreamedAnswer(header, body, Told::BeforeTheBody);
        script.navigate = [&](NAVIGATE_REQUEST& request, NAVIGATE_CLIENT_INFO& info, IProgressWrapper& progress) {
            info.statusCode = 401;
            Put(info.headerText, L"HTTP/1.1 401 Who\r\nWWW-Authenticate: Basic realm=r\r\n\r\n");
            return answer(request, info, progress);
        };
        const Outcome answered = StreamPage(*Connect(), L"/page", 10);
        EXPECT_EQ(answered.result, result);
        EXPECT_EQ(answered.bytes, result == S_FALSE ? body : "");
    }
}

// Each answer is judged by its own header alone, whatever the one before it on the same client had: a document handed
// back whole, or a body that streams, told before it or behind it.
TEST_F(NetworkConnection, ARefusedAnswerLeavesNothingBehindForTheNext)
{
    const std::string refused[] = {
        "HTTP/1.1 200 OK\r\nTransfer-Encoding : chunked\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length:\r\n 6\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n",
        "HTTP/1.1 200 OK\r\nTransfer-Encoding\f: chunked\r\n\r\n",
        "HTTP/1.1 200 OK\r\nContent-Length: 6\r\nContent-Length: 7\r\n\r\n",
    };
    const std::string good = "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\n";
    const auto client = MakeDisposable<CHTTPClient>(Connect().get());
    for (const std::string& first : refused) {
        for (const Told told : {Told::BeforeTheBody, Told::BehindTheBody}) {
            for (const bool streamed : {true, false}) {
                SCOPED_TRACE(testing::Message() << first << (streamed ? "streamed" : "handed back"));
                for (const std::string* header : {&first, &good}) {
                    script.navigate = [&](NAVIGATE_REQUEST&, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
                        info.statusCode = 200;
                        Put(info.headerText, BytesToCharacters(*header).c_str());
                        Put(info.content, "answer");
                        info.contentLength = 6;
                        return S_OK;
                    };
                    if (streamed)
                        script.navigate = StreamedAnswer(*header, "answer", told);
                    CHTTPNavigateParams params = Request(L"/a");
                    std::optional<CBodyCollector> collector;
                    if (streamed)
                        collector.emplace(params, 16);
                    const HRESULT result = client->Navigate(&params, nullptr);
                    if (header == &good) {
                        EXPECT_EQ(result, S_OK);
                        EXPECT_EQ(streamed ? collector->body : BodyOf(*client), "answer");
                    } else {
                        EXPECT_EQ(result, Error_Fail);
                    }
                }
            }
        }
    }
}

// A caller that asks for the reports of a page's reads gets every one itself, with its own value, whether the page is
// delivered or refused by the header that they show.
TEST_F(NetworkConnection, ThePageOfACallerThatWantsItsReadsReportsThemToIt)
{
    const std::string body = "0123456789abcdefghijKLMNO";
    const std::tuple<std::string, HRESULT, std::string> cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", S_FALSE, body},
        {"HTTP/1.1 500 Oops\r\n\r\n", 0x801901F4, ""},
        {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n", Error_Fail, ""},
    };
    const auto connection = Connect();
    for (const auto& [header, result, delivered] : cases) {
        SCOPED_TRACE(header);
        script.navigate = StreamedAnswer(header, body, Told::BehindTheBody);
        std::string reads;
        CHTTPNavigateParams params = Request(L"/page");
        params.SetReadStatusParam(&reads);
        params.SetReadStatusCallback([](const BYTE* bytes, DWORD count, void* param) {
            *static_cast<std::string*>(param) += AsText(bytes, count);
            return true;
        });
        CBufferedHTTPTransaction transaction;
        ASSERT_EQ(transaction.Initialize(connection.get(), 10, 3), S_OK);
        ASSERT_EQ(transaction.StartTransaction(&params), S_OK);
        const Outcome outcome = ReadToEnd(transaction);
        EXPECT_EQ(outcome.result, result);
        EXPECT_EQ(outcome.bytes, delivered);
        ASSERT_TRUE(transaction.WaitUntilComplete(INFINITE));
        EXPECT_EQ(reads, header + body);
    }
}

// The communicator copies every read into its report. A page whose caller wants no report of its reads is reported
// through the record only until the header has been seen, or the reports have shown that they cannot tell it.
TEST_F(NetworkConnection, APageIsReportedOnlyUntilItsHeaderIsKnown)
{
    const std::tuple<std::string, bool> cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 25\r\n\r\n", false},
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 500 Oops\r\n\r\n", false},
        {"HTTP/1.1 401 Who\r\nWWW-Authenticate: Basic realm=r\r\n\r\n", false},
        {"\r\nHTTP/1.1 200 OK\r\n\r\n", false},
        {"HTTP/1.1 100 Continue\r\n\r\n", true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 25\r\n", true},
    };
    const auto connection = Connect();
    for (const auto& [read, stillAsked] : cases) {
        SCOPED_TRACE(read);
        bool asked = false;
        script.navigate = [&](NAVIGATE_REQUEST& request, NAVIGATE_CLIENT_INFO& info, IProgressWrapper& progress) {
            EXPECT_NE(request.readStatusCallback, nullptr);
            Report(request, read);
            asked = request.readStatusCallback != nullptr;
            return StreamedAnswer("HTTP/1.1 200 OK\r\n\r\n", "body", Told::BehindTheBody, false, false)(request, info,
                                                                                                        progress);
        };
        EXPECT_EQ(StreamPage(*connection, L"/page", 10).bytes, "body");
        EXPECT_EQ(asked, stillAsked);
    }
}

// A transaction that is set up again for the next page holds that page to its own header, whichever the page before
// had. The communicator reports the reads of the header, if it is asked to, before the body, and hands the header over
// behind it.
TEST_F(NetworkConnection, ASecondPageIsJudgedByItsOwnHeader)
{
    const std::string body = "0123456789abcdefghijKLMNO";
    const std::string good = "HTTP/1.1 200 OK\r\n\r\n";
    const std::string error = "HTTP/1.1 500 Oops\r\n\r\n";
    const std::string encoded = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\n\r\n";
    // The first page's header, the second's, and the second's result.
    const std::tuple<std::string, std::string, HRESULT> cases[] = {
        {good, error, 0x801901F4},
        {good, encoded, Error_Fail},
        {error, good, S_FALSE},
        {encoded, good, S_FALSE},
    };
    const auto connection = Connect();
    for (const auto& [first, second, result] : cases) {
        SCOPED_TRACE(first + " then " + second);
        const std::string* header = &first;
        script.navigate = [&](NAVIGATE_REQUEST& request, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
            if (request.readStatusCallback) {
                const XVWinApi::UniqueBstr text = XVWinApi::MakeBstr(BytesToCharacters(*header));
                BSTR reported = text.get();
                EXPECT_EQ(request.readStatusCallback->OnStatus(&reported, static_cast<DWORD>(header->size()),
                                                               request.readStatusParam),
                          S_OK);
            }
            for (const char byte : body) {
                HTTP_CONTENT_BUFFER& window = *request.contentBuffer;
                window.pBuffer[window.ulUsed++] = byte;
                if (request.readContentCallback->OnContent(&window, request.readContentParam) != S_OK)
                    return E_ABORT;
            }
            info.statusCode = static_cast<DWORD>(std::stoi(header->substr(9, 3)));
            Put(info.headerText, BytesToCharacters(*header).c_str());
            return S_OK;
        };
        CBufferedHTTPTransaction transaction;
        for (const std::string* page : {&first, &second}) {
            header = page;
            CHTTPNavigateParams params = Request(L"/page");
            ASSERT_EQ(transaction.Initialize(connection.get(), 10, 3), S_OK);
            ASSERT_EQ(transaction.StartTransaction(&params), S_OK);
            const Outcome outcome = ReadToEnd(transaction);
            // The worker is done with the params once it has ended.
            while (!transaction.IsTransactionComplete())
                Sleep(1);
            if (page == &second) {
                EXPECT_EQ(outcome.result, result);
                if (result == S_FALSE) {
                    EXPECT_EQ(outcome.bytes, body);
                }
            }
        }
    }
}

TEST_F(NetworkConnection, EndlessRedirectionsAreStopped)
{
    const std::string response = Redirection("301", "http://10.0.0.5/again");
    std::string channel;
    script.httpCapable = false;
    script.write = [&](IO_TRANSFER_INFO& transfer) {
        channel = response;
        transfer.bytesWritten = transfer.byteCount;
        return S_OK;
    };
    script.read = [&](IO_TRANSFER_INFO& transfer) {
        transfer.bytesRead = static_cast<DWORD>(channel.size());
        Put(transfer.data, std::exchange(channel, ""));
        return S_OK;
    };

    CScriptedClient client({Redirection("307", "http://10.0.0.4/first")});
    EXPECT_EQ(client.Get(), Error_Fail);
    std::vector<std::wstring> followed;
    ASSERT_TRUE(client->GetRedirectLocations(followed));
    ASSERT_EQ(followed.size(), 5u);
    EXPECT_EQ(followed[0] + followed[1], L"http://10.0.0.4/firsthttp://10.0.0.5/again");
}

} // namespace TransportTests
