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

// Each test file is a process of its own, so this replaces allocation for this file's tests alone.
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
            return;
        }
        if (result != Error_OutOfMemory) {
            EXPECT_TRUE(result == S_OK && trial.endedWell()) << std::hex << result;
        }
    }
}

std::string Challenge()
{
    return "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"scan\"\r\nContent-Length: 2\r\n\r\nno";
}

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

} // namespace TransportTests
