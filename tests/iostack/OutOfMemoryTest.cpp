#include "iostack/IONetworkProxyCom.h"
#include "tests/iostack/FakeDevices.h"
#include "tests/iostack/ScriptedCommunicator.h"
#include "tests/iostack/ScriptedConnection.h"

#include <cstdlib>
#include <new>

namespace {

// While it is not 0, this thread's allocations are counted down, and the one that finds the count at 0 fails.
std::atomic<DWORD> g_failingThread = 0;
std::atomic<long> g_allocationsLeft = -1;

} // namespace

// This replaces allocation for every test of the program, but fails nothing until a test of this file names a thread.
void* operator new(size_t size)
{
    if (g_failingThread == GetCurrentThreadId() && g_allocationsLeft-- == 0) {
        g_failingThread = 0;
        throw std::bad_alloc();
    }
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, size_t) noexcept
{
    std::free(memory);
}

namespace TransportTests {

namespace {

// What one operation needs; it is made while allocation still works.
struct Trial {
    std::function<HRESULT()> run;
    std::function<bool()> endedWell;
    // Checks what must hold after each try, however it ended.
    std::function<void()> afterwards = [] {};
};

// Fails the operation's first allocation, then its second, and so on, until it needs no more. Each time it has to give
// Error_OutOfMemory or end well, and nothing may throw.
void FailEachAllocation(const std::function<Trial()>& prepare)
{
    for (long count = 0;; ++count) {
        SCOPED_TRACE(count);
        const Trial trial = prepare();
        g_allocationsLeft = count;
        g_failingThread = GetCurrentThreadId();
        HRESULT result = E_UNEXPECTED;
        try {
            result = trial.run();
        } catch (const std::bad_alloc&) {
            ADD_FAILURE() << "the failed allocation has left the operation";
        }
        g_failingThread = 0;

        if (g_allocationsLeft >= 0) {
            EXPECT_EQ(result, S_OK);
            EXPECT_TRUE(trial.endedWell());
            EXPECT_GT(count, 0) << "nothing was allocated";
            trial.afterwards();
            return;
        }
        if (result != Error_OutOfMemory) {
            EXPECT_TRUE(result == S_OK && trial.endedWell()) << std::hex << result;
        }
        trial.afterwards();
    }
}

std::string Challenge(const std::string& value = "Basic realm=\"scan\"")
{
    return "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: " + value + "\r\nContent-Length: 2\r\n\r\nno";
}

std::string AuthorizationOf(const std::string& request)
{
    const size_t start = request.find("Authorization: ");
    return start == std::string::npos ? "" : request.substr(start, request.find("\r\n", start) - start);
}

// Takes the nonce count and the response made with it out of a Digest line, and gives the count, or 0.
unsigned long WithoutCount(std::string& line)
{
    const size_t count = line.find(", nc=");
    const size_t response = line.find(", response=");
    if (count == std::string::npos || response == std::string::npos)
        return 0;
    const unsigned long value = std::stoul(line.substr(count + 5, 8), nullptr, 16);
    line.erase(response, line.find('"', response + 12) + 1 - response);
    line.erase(count, 13);
    return value;
}

// A client of a USB device, and a request that a challenge has been answered for, with the client's credentials or
// with the request's own.
struct Authenticated {
    Authenticated(const std::string& challenge, bool clients)
        : client(std::make_shared<CScriptedClient>(
              std::deque<std::string>{Challenge(challenge), "HTTP/1.1 200 OK\r\n\r\n"})),
          params(std::make_shared<CHTTPNavigateParams>(Request(L"/a")))
    {
        if (clients) {
            (*client)->SetUserName(L"user");
            (*client)->SetPassword(L"secret");
        } else {
            params->SetUserName(L"own");
            params->SetPassword(L"word");
        }
        params->SetCNonce(L"0a4f113b");
        params->AddExtraHeader(L"X-Job", L"7");
        EXPECT_EQ((*client)->Navigate(params.get(), nullptr), S_OK);
        EXPECT_EQ((*client)->GetStatusCode(), 200);
        // The device's unlocking, which no exception may leave, then needs no memory.
        client->device->channel.reserve(1000);
        client->device->events.reserve(1000);
    }

    // What the device is sent next: the request again, and a new one that meets the same challenge.
    std::vector<std::string> AskAgain(const std::string& challenge) const
    {
        std::vector<std::string> sent;
        sent.push_back(CharactersToBytes(
            std::wstring(params->GetUserName()) + L'|' + params->GetPassword() + L'|' +
            std::to_wstring(params->GetAuthScheme()) + std::to_wstring(params->TriedAuthenticating()) + L'|' +
            params->GetRealm() + L'|' + params->GetNonce() + L'|' + params->GetOpaque() + L'|' + params->GetCNonce()));
        params->SetURI(L"/a");
        client->device->responses = {"HTTP/1.1 200 OK\r\n\r\n"};
        EXPECT_EQ((*client)->Navigate(params.get(), nullptr), S_OK);
        sent.push_back(AuthorizationOf(client->device->requests.back()));
        EXPECT_NE(client->device->requests.back().find("\r\nX-Job: 7\r\n"), std::string::npos);

        CHTTPNavigateParams fresh = Request(L"/b");
        fresh.SetCNonce(L"0b");
        client->device->responses = {Challenge(challenge), "HTTP/1.1 200 OK\r\n\r\n"};
        EXPECT_EQ((*client)->Navigate(&fresh, nullptr), S_OK);
        sent.push_back(AuthorizationOf(client->device->requests.back()));
        sent.push_back(std::to_string((*client)->GetStatusCode()));
        return sent;
    }

    std::shared_ptr<CScriptedClient> client;
    std::shared_ptr<CHTTPNavigateParams> params;
};

HRESULT Respond(NAVIGATE_CLIENT_INFO& client, const wchar_t* header, std::string_view body)
{
    client.statusCode = 200;
    Put(client.headerText, header);
    Put(client.content, body);
    client.contentLength = static_cast<DWORD>(body.size());
    return S_OK;
}

} // namespace

class OutOfMemory : public testing::Test {
protected:
    static DisposablePtr<CIONetworkProxyCom> Connect()
    {
        DisposablePtr<CIONetworkProxyCom> connection(CreateIONetworkProxyCom(false));
        EXPECT_EQ(connection->Initialize(L"192.0.2.1"), S_OK);
        return connection;
    }

    CCommunicatorScript script;
};

TEST_F(OutOfMemory, AnExchangeOfTheOwnClientGivesItsCode)
{
    FailEachAllocation([] {
        auto client = std::make_shared<CScriptedClient>(std::deque<std::string>{
            Challenge(), "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nETag: 1\r\n\r\n5\r\nhello\r\n0\r\n\r\n"});
        client->client->SetUserName(L"user");
        // The device's unlocking, which no exception may leave, then needs no memory.
        client->device->channel.reserve(1000);
        client->device->events.reserve(1000);
        auto params = std::make_shared<CHTTPNavigateParams>(Request(L"/jobs", HTTP_METHOD_POST));
        SetBody(*params, "<job/>");
        return Trial{[=] { return client->client->Navigate(params.get(), nullptr); },
                     [=] { return client->device->OpenCount() == 0 && BodyOf(*client->client) == "hello"; }};
    });
}

TEST_F(OutOfMemory, TheNetworkConnectionGivesItsCode)
{
    CFakeNetworkDevice device;
    device.Offer(FunctionType_Scan, L"192.0.2.7");
    const std::vector<FunctionType> types = {FunctionType_Scan};
    FailEachAllocation([&] {
        auto connection = DisposablePtr<CIONetworkProxyCom>(CreateIONetworkProxyCom(false));
        return Trial{[=, &device, &types] { return connection->Initialize(&device, types); },
                     [=] { return connection->Open(nullptr) == S_OK; }};
    });
    FailEachAllocation([] {
        auto connection = DisposablePtr<CIONetworkProxyCom>(CreateIONetworkProxyCom(true));
        return Trial{[=] { return connection->Initialize(L"[fe80::1]:81"); },
                     [=] { return connection->GetPort() == std::wstring(L"81"); }};
    });

    script.read = [](IO_TRANSFER_INFO& transfer) {
        Put(transfer.data, "abc");
        transfer.bytesRead = 3;
        return S_OK;
    };
    script.write = [](IO_TRANSFER_INFO& transfer) {
        transfer.bytesWritten = transfer.byteCount;
        return S_OK;
    };
    const auto connection = Connect();
    FailEachAllocation([&] {
        auto read = std::make_shared<std::array<BYTE, 10>>();
        auto count = std::make_shared<DWORD>(0);
        return Trial{[=, &connection] { return connection->Read(read->data(), 10, count.get(), nullptr); },
                     [=] { return AsText(read->data(), *count) == "abc"; }};
    });
    FailEachAllocation([&] {
        auto count = std::make_shared<DWORD>(0);
        return Trial{[=, &connection] { return connection->Write(AsBytes("xyz"), 3, count.get(), nullptr); },
                     [=] { return *count == 3; }};
    });
    FailEachAllocation([&] {
        return Trial{[&] { return connection->Open(nullptr); },
                     [&] { return connection->GetAddress() == std::wstring(L"192.0.2.9"); }};
    });
}

TEST_F(OutOfMemory, AnExchangeOverTheNetworkConnectionGivesItsCode)
{
    script.navigate = [](NAVIGATE_REQUEST&, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
        return Respond(info, L"HTTP/1.1 200 OK\r\nETag: 1\r\n\r\n", "answer");
    };
    const auto connection = Connect();
    FailEachAllocation([&] {
        auto client = MakeDisposable<CHTTPClient>(nullptr);
        auto params = std::make_shared<CHTTPNavigateParams>(Request(L"/jobs", HTTP_METHOD_POST));
        SetBody(*params, "<job/>");
        return Trial{[=, &connection] { return connection->Navigate(params.get(), client.get(), nullptr); },
                     [=] { return BodyOf(*client) == "answer" && client->GetHeaderEntry(L"ETag"); }};
    });
}

TEST_F(OutOfMemory, ARedirectionGivesItsCode)
{
    script.navigate = [](NAVIGATE_REQUEST& request, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
        return Respond(info, L"HTTP/1.1 200 OK\r\n\r\n", std::string(CharactersToBytes(request.uri)));
    };
    FailEachAllocation([] {
        auto client = std::make_shared<CScriptedClient>(
            std::deque<std::string>{"HTTP/1.1 301 Moved\r\nLocation: http://10.0.0.5/there\r\n\r\n"});
        client->device->channel.reserve(1000);
        client->device->events.reserve(1000);
        return Trial{[=] { return client->Get(); },
                     [=] { return client->client->GetStatusCode() == 200 && BodyOf(*client->client) == "/there"; }};
    });
}

// The credentials and the state of the challenge are kept from another origin, and come back whole, whichever
// allocation fails on the way there or back.
TEST_F(OutOfMemory, ARedirectionElsewhereGivesTheCredentialsBack)
{
    script.navigate = [](NAVIGATE_REQUEST&, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
        return Respond(info, L"HTTP/1.1 200 OK\r\n\r\n", "there");
    };
    for (const std::string challenge :
         {"Basic realm=\"r\"", R"(Digest realm="r", qop="auth", nonce="n", opaque="o")"}) {
        for (const bool clients : {true, false}) {
            SCOPED_TRACE(challenge + (clients ? " with the client's credentials" : " with the request's own"));
            FailEachAllocation([&] {
                const Authenticated authenticated(challenge, clients);
                authenticated.client->device->responses = {
                    "HTTP/1.1 301 Moved\r\nLocation: http://10.0.0.5/there\r\n\r\n"};
                return Trial{[=] { return (*authenticated.client)->Navigate(authenticated.params.get(), nullptr); },
                             [=] { return BodyOf(*authenticated.client->client) == "there"; },
                             [=, &challenge, &clients] {
                                 // The same client, asked as often without a redirection.
                                 const Authenticated twin(challenge, clients);
                                 if (authenticated.client->device->requests.size() > 2)
                                     twin.AskAgain(challenge);
                                 // A count that a failed try has taken is not given back: it may only rise.
                                 std::vector<std::string> sent = authenticated.AskAgain(challenge);
                                 std::vector<std::string> expected = twin.AskAgain(challenge);
                                 EXPECT_GE(WithoutCount(sent[1]), WithoutCount(expected[1]));
                                 EXPECT_EQ(sent, expected);
                             }};
            });
        }
    }
}

} // namespace TransportTests
