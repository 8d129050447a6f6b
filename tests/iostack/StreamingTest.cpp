#include "tests/iostack/PipeDevice.h"
#include "tests/iostack/ScriptedConnection.h"
#include "tests/support/Resources.h"
#include "tests/support/ScopedApi.h"
#include "tests/support/Watchdog.h"
#include "winapi/KernelApi.h"

#include <chrono>
#include <source_location>
#include <thread>

namespace TransportTests {

namespace {

constexpr DWORD kBufferSize = 131064;
constexpr size_t kRingSize = size_t{kBufferSize} * CBufferedHTTPTransaction::kMaxBuffers;
constexpr size_t kMegabyte = 1 << 20;

// The bytes of an endless page from some offset on. Its period is a prime, so no misplaced block goes unnoticed.
std::string_view PageBytes(size_t offset, size_t count)
{
    constexpr size_t kPeriod = 251;
    static const std::string pattern = [] {
        std::string bytes(kMegabyte + kPeriod, '\0');
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i % kPeriod);
        return bytes;
    }();
    return std::string_view(pattern).substr(offset % kPeriod, count);
}

// What the device or the worker must soon bring about; a wait that ends without it fails the test where it waited.
bool WaitUntil(const std::function<bool()>& condition, std::source_location where = std::source_location::current())
{
    constexpr DWORD kPatienceMs = 60000;
    for (const DWORD start = ::GetTickCount(); !condition(); Sleep(1)) {
        if (::GetTickCount() - start > kPatienceMs) {
            ADD_FAILURE_AT(where.file_name(), where.line()) << "waited " << kPatienceMs << " ms in vain";
            return false;
        }
    }
    return true;
}

// A page on its way from a device behind a pipe into a transaction.
class CPageTransfer {
public:
    // The device calls `pace` before each block, with the bytes sent so far, and stops for good when it is false.
    CPageTransfer(size_t size, std::function<bool(size_t)> pace, XVUtils::IProgress* progress = nullptr)
    {
        m_device = std::jthread([this, size, pace] {
            pipe.Receive();
            pipe.Send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n");
            while (sent < size && pace(sent)) {
                const std::string_view block = PageBytes(sent, std::min<size_t>(size - sent, 60000));
                if (!pipe.Send(block))
                    return;
                sent += block.size();
            }
        });
        EXPECT_EQ(transaction->Initialize(connection.get(), kBufferSize, 40), S_OK);
        EXPECT_FALSE(transaction->IsTransactionComplete());
        EXPECT_EQ(transaction->StartTransaction(&m_params, progress), S_OK);
    }

    ~CPageTransfer()
    {
        transaction.reset();
        connection->Close();
    }

    void WaitForFullRing(std::source_location where = std::source_location::current()) const
    {
        WaitUntil([this] { return sent >= kRingSize; }, where);
    }

    CPipeDevice pipe;
    DisposablePtr<CIOUSB> connection = pipe.Connect();
    std::optional<CBufferedHTTPTransaction> transaction{std::in_place};
    std::atomic<size_t> sent = 0;

private:
    CHTTPNavigateParams m_params = Request(L"/page");
    std::jthread m_device;
};

bool FlatOut(size_t)
{
    return true;
}

// A wait with a time-out ends at once, and so a ring that nobody empties counts as stalled without delay.
struct CImpatientKernel : XVWinApi::CKernelApi {
    DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL all, DWORD timeout) override
    {
        return ::WaitForMultipleObjects(count, objects, all, timeout == INFINITE ? INFINITE : 0);
    }

    TestSupport::CScopedApi<XVWinApi::IKernelApi> scope{XVWinApi::g_pKernelApi, *this};
};

} // namespace

// The reader and the worker wait for each other through the ring's semaphores, so a wake-up that is lost would leave
// the test waiting for good. The bound is longer than the waits of WaitUntil, which say more.
class Streaming : public testing::Test {
    const TestSupport::CWatchdog m_watchdog{std::string("Streaming.") +
                                                testing::UnitTest::GetInstance()->current_test_info()->name(),
                                            std::chrono::seconds(90)};
};

TEST_F(Streaming, AHugeBodyPassesUnchangedInTheMemoryOfTheRing)
{
    constexpr size_t kSize = 100 * kMegabyte;
    for (const bool slowReader : {true, false}) {
        SCOPED_TRACE(slowReader);
        std::vector<BYTE> block(100000);
        PageBytes(0, 0);
        const size_t memoryBefore = TestSupport::MeasureHeaps().bytes;
        unsigned blocks = 0;
        CPageTransfer page(kSize, [&](size_t) {
            if (!slowReader && ++blocks % 100 == 0)
                Sleep(20);
            return true;
        });

        size_t received = 0;
        HRESULT result = S_OK;
        for (unsigned reads = 0; result == S_OK; ++reads) {
            if (reads % 100 == 0) {
                Sleep(slowReader ? 20 : 0);
                ASSERT_LE(page.sent, received + kRingSize + 2 * CPipeDevice::kPipeBuffer);
                ASSERT_LE(TestSupport::MeasureHeaps().bytes, memoryBefore + 2 * kRingSize);
            }
            DWORD count = 0;
            result = page.transaction->ReadData(block.data(), static_cast<DWORD>(block.size()), &count);
            ASSERT_TRUE(AsText(block.data(), count) == PageBytes(received, count)) << received;
            received += count;
        }
        EXPECT_EQ(result, S_FALSE);
        EXPECT_EQ(received, kSize);
    }
}

TEST_F(Streaming, ACancelEndsItAtTheNextBufferChange)
{
    CPageTransfer page(100 * kMegabyte, FlatOut);
    page.WaitForFullRing();
    EXPECT_EQ(page.transaction->CancelTransaction(), S_OK);
    EXPECT_TRUE(page.transaction->IsTransactionComplete());

    const Outcome rest = ReadToEnd(*page.transaction);
    EXPECT_EQ(rest.result, Error_Cancelled);
    EXPECT_EQ(rest.bytes.size() % kBufferSize, 0u);
    EXPECT_LE(rest.bytes.size(), kRingSize);
}

TEST_F(Streaming, ACancelWhileTheReaderKeepsUpEndsTheBodyEarly)
{
    std::atomic<bool> cancelled = false;
    CStoppingProgress progress([&] { return cancelled.load(); });
    // Until the cancel, the device keeps a few buffers ahead of the reader, so that the ring never fills whatever the
    // scheduler does; then it sends flat out.
    constexpr size_t kAhead = 4 * kBufferSize;
    std::atomic<size_t> received = 0;
    CPageTransfer page(
        100 * kMegabyte,
        [&](size_t sent) {
            WaitUntil([&] { return cancelled || sent < received + kAhead; });
            return true;
        },
        &progress);

    std::vector<BYTE> block(100000);
    size_t sentAtCancel = 0;
    HRESULT result = S_OK;
    while (result == S_OK) {
        if (!cancelled && received >= 8 * kMegabyte) {
            // The device counts a block as sent once its write has returned, which may be after the reader has it.
            sentAtCancel = page.sent;
            ASSERT_LT(sentAtCancel, received + kRingSize / 2) << "the reader did not keep up";
            cancelled = true;
        }
        DWORD count = 0;
        result = page.transaction->ReadData(block.data(), static_cast<DWORD>(block.size()), &count);
        received += count;
    }
    EXPECT_EQ(result, Error_Cancelled);
    EXPECT_LT(page.sent, sentAtCancel + 4 * kBufferSize) << "the body went on after the cancel";
}

TEST_F(Streaming, ACancelEndsAReadThatTheDeviceLeavesWaiting)
{
    constexpr auto kPatience = std::chrono::seconds(5);
    for (const bool byTheCaller : {false, true}) {
        SCOPED_TRACE(byTheCaller ? "the caller's progress object" : "CancelTransaction");
        std::atomic<bool> cancelled = false;
        CStoppingProgress progress([&] { return cancelled.load(); });
        // Two buffers and a little, and then silence on a connection that stays.
        CPageTransfer page(
            kMegabyte, [](size_t sent) { return sent <= 2 * kBufferSize; }, &progress);
        page.connection->SetReadTimeout(30000);
        // Once the second is in hand, no buffer change is left before the silence.
        std::vector<BYTE> buffer(kBufferSize);
        for (int full = 0; full < 2; ++full) {
            DWORD count = 0;
            ASSERT_EQ(page.transaction->ReadData(buffer.data(), kBufferSize, &count), S_OK);
            ASSERT_EQ(count, kBufferSize);
        }

        const auto start = std::chrono::steady_clock::now();
        if (byTheCaller)
            cancelled = true;
        else
            EXPECT_EQ(page.transaction->CancelTransaction(), S_OK);
        EXPECT_EQ(ReadToEnd(*page.transaction).result, Error_Cancelled);
        EXPECT_LT(std::chrono::steady_clock::now() - start, kPatience) << "the cancel waited for the read time-out";
    }
}

TEST_F(Streaming, DestructionOutwaitsAReadOfAStalledDeviceAndLeavesNothing)
{
    const size_t threads = TestSupport::CountThreads();
    const size_t objects = XVUtils::CountLiveDisposables();
    {
        // The read that hangs is one that starts after the first block.
        std::atomic<CIOUSB*> connection = nullptr;
        CPageTransfer page(kMegabyte, [&](size_t sent) {
            if (!WaitUntil([&] { return connection != nullptr; }))
                return false;
            connection.load()->SetReadTimeout(5500);
            return sent == 0;
        });
        connection = page.connection.get();
        WaitUntil([&] { return page.sent > 0; });
    }
    EXPECT_EQ(XVUtils::CountLiveDisposables(), objects);
    WaitUntil([&] { return TestSupport::CountThreads() <= threads; });
}

TEST_F(Streaming, AFlushReadsTheBodyToItsEndWithoutAReader)
{
    CPageTransfer page(10 * kMegabyte, FlatOut);
    page.WaitForFullRing();
    page.transaction->SetTransactionState(TransactionState_Flush);

    BYTE byte = 0;
    DWORD count = 1;
    EXPECT_EQ(page.transaction->ReadData(&byte, 1, &count), S_OK);
    EXPECT_EQ(count, 0u);
    WaitUntil([&] { return page.transaction->IsTransactionComplete(); });
    WaitUntil([&] { return page.sent == 10 * kMegabyte; });
}

TEST_F(Streaming, ARequestWithoutADrainReachesTheDeviceInMidPage)
{
    std::atomic<CPipeDevice*> pipe = nullptr;
    std::string request;
    CPageTransfer page(120000, [&](size_t sent) {
        if (sent > 0)
            request = pipe.load()->Receive();
        return WaitUntil([&] { return pipe != nullptr; });
    });
    pipe = &page.pipe;
    WaitUntil([&] { return page.sent > 0; });

    const std::jthread answer([&] {
        if (WaitUntil([&] { return page.sent == 120000; }))
            page.pipe.Send(Ok("cancelled"));
    });
    const auto client = MakeDisposable<CHTTPClient>(page.connection.get());
    CHTTPNavigateParams cancel = Request(L"/job", HTTP_METHOD_PUT);
    cancel.SetFlags(NAVIGATE_FLAG_NO_DRAIN);
    EXPECT_EQ(client->Navigate(&cancel, nullptr), S_OK);
    EXPECT_EQ(BodyOf(*client), "cancelled");
    EXPECT_TRUE(request.starts_with("PUT /job"));
    EXPECT_TRUE(ReadToEnd(*page.transaction).bytes == PageBytes(0, 120000));
}

// The reader of the page is the one who asks, so waiting for the page to end would never end.
TEST_F(Streaming, ARequestOfTheReaderOfAFullRingFailsWithOrWithoutADrain)
{
    for (const DWORD flags : {DWORD{0}, NAVIGATE_FLAG_NO_DRAIN}) {
        SCOPED_TRACE(flags);
        const CImpatientKernel kernel;
        CPageTransfer page(10 * kMegabyte, FlatOut);
        page.WaitForFullRing();

        CHTTPNavigateParams request = Request(L"/job", HTTP_METHOD_PUT);
        request.SetFlags(flags);
        EXPECT_EQ(MakeDisposable<CHTTPClient>(page.connection.get())->Navigate(&request, nullptr), Error_ChannelBusy);
        const Outcome rest = ReadToEnd(*page.transaction);
        EXPECT_EQ(rest.result, S_FALSE);
        EXPECT_EQ(rest.bytes.size(), 10 * kMegabyte);
        EXPECT_TRUE(rest.bytes.starts_with(PageBytes(0, kMegabyte)));
    }
}

TEST_F(Streaming, OnlyAWholeBodyEndsWellAndOnlyItsLastBufferIsDelivered)
{
    const std::string body = "0123456789abcdefghijKLMNO";
    const std::string chunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n19\r\n" + body + "\r\n";
    const std::tuple<std::string, HRESULT, size_t> cases[] = {
        {Ok(""), S_FALSE, 0},
        {Ok(body.substr(0, 10)), S_FALSE, 10},
        {Ok(body), S_FALSE, 25},
        {chunks + "0\r\n\r\n", S_FALSE, 25},
        {chunks, Error_Timeout, 20},
        {"HTTP/1.1 200 OK\r\nContent-Length: 26\r\n\r\n" + body, Error_IO_Read_Fail, 20},
        {"HTTP/1.1 500 Oops\r\nContent-Length: 25\r\n\r\n" + body, 0x801901F4, 0},
        {"HTTP/1.1 401 Who\r\nContent-Length: 25\r\n\r\n" + body, 0x80190191, 0},
        // A framing that is no field: the chunk lines would be taken for the page.
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding\v: chunked\r\n\r\n19\r\n" + body + "\r\n0\r\n\r\n", Error_IO_Read_Fail,
         0},
        // An interim answer, and no final one after it, also when its body is longer than a buffer.
        {"HTTP/1.1 199 Odd\r\nContent-Length: 5\r\n\r\nabcde", Error_IO_Read_Fail, 0},
        {"HTTP/1.1 199 Odd\r\nContent-Length: 25\r\n\r\n" + body, Error_IO_Read_Fail, 0},
    };
    for (const auto& [response, expected, delivered] : cases) {
        SCOPED_TRACE(response);
        const CScriptedClient script({response});
        const Outcome outcome = StreamPage(*script.device, L"/page", 10);
        EXPECT_EQ(outcome.result, expected);
        EXPECT_EQ(outcome.bytes, body.substr(0, delivered));
    }
}

// A body in a content coding fails as an answer outside 2xx does, without a byte of it, however many buffers it fills:
// such bytes are not the page. Its type tells nothing, for devices label pages as they please; a page is held by its
// length, the lines of its job and the decoder.
TEST_F(Streaming, OnlyAContentCodingKeepsABodyFromBeingHandedOver)
{
    const std::string body = "0123456789abcdefghijKLMNO";
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"Content-Type: image/jpeg\r\n", true},
        {"Content-Type: IMAGE/JPEG; q=1\r\n", true},
        {"Content-Type: image/svg+xml\r\n", true},
        {"Content-Type: application/octet-stream\r\n", true},
        {"Content-Type:\r\n", true},
        {"Content-Type: text/html\r\n", true},
        {"Content-Type: text/xml; charset=utf-8\r\n", true},
        {"Content-Type:\tText/Plain \r\n", true},
        {"Content-Type: application/soap+xml; charset=utf-8\r\n", true},
        {"Content-Encoding: identity\r\n", true},
        {"Content-Encoding: Identity, , IDENTITY\r\n", true},
        {"Content-Encoding:\r\n", true},
        {"Content-Type: text/plain\r\nContent-Encoding: identity\r\n", true},
        {"Content-Encoding: gzip\r\n", false},
        {"Content-Encoding: identity, gzip\r\n", false},
        {"Content-Encoding: identity\r\nContent-Encoding: deflate\r\n", false},
        {"Content-Encoding: x-compress\r\n", false},
        {"Content-Type: image/jpeg\r\nContent-Encoding: gzip\r\n", false},
    };
    for (const auto& [header, handedOver] : cases) {
        SCOPED_TRACE(header);
        for (const std::string& framing : {"Content-Length: 25\r\n\r\n" + body,
                                           "Transfer-Encoding: chunked\r\n\r\n19\r\n" + body + "\r\n0\r\n\r\n"}) {
            const CScriptedClient script({"HTTP/1.1 200 OK\r\n" + header + framing});
            const Outcome outcome = StreamPage(*script.device, L"/page", 10);
            EXPECT_EQ(outcome.result, handedOver ? S_FALSE : Error_Fail);
            EXPECT_EQ(outcome.bytes, handedOver ? body : "");
        }
    }
}

// A transaction that is set up again for the next page holds that page to its own header, whichever the page before
// had, and hands over nothing of a second page that fails.
TEST_F(Streaming, ASecondPageIsJudgedByItsOwnHeader)
{
    const std::string body = "0123456789abcdefghijKLMNO";
    const std::string good = "HTTP/1.1 200 OK\r\nContent-Length: 25\r\n\r\n" + body;
    const std::string error = "HTTP/1.1 500 Oops\r\nContent-Length: 25\r\n\r\n" + body;
    const std::string encoded = "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 25\r\n\r\n" + body;
    // The first page, the second, and the second's result.
    const std::tuple<std::string, std::string, HRESULT> cases[] = {
        {good, error, 0x801901F4},
        {good, encoded, Error_Fail},
        {error, good, S_FALSE},
        {encoded, good, S_FALSE},
    };
    for (const auto& [first, second, result] : cases) {
        SCOPED_TRACE(first + " then " + second);
        const CScriptedClient script({first, second});
        CBufferedHTTPTransaction transaction;
        for (int page = 0; page < 2; ++page) {
            CHTTPNavigateParams params = Request(L"/page");
            ASSERT_EQ(transaction.Initialize(script.device.get(), 10, 3), S_OK);
            ASSERT_EQ(transaction.StartTransaction(&params), S_OK);
            const Outcome outcome = ReadToEnd(transaction);
            ASSERT_TRUE(WaitUntil([&] { return transaction.IsTransactionComplete(); }));
            if (page == 1) {
                EXPECT_EQ(outcome.result, result);
                EXPECT_EQ(outcome.bytes, result == S_FALSE ? body : "");
            }
        }
    }
}

// The ring lends the request a window of its own while the page comes, and takes it back, also from a page that fails.
TEST_F(Streaming, TheRequestOfAPageIsGivenBackWithoutTheWindowOfTheRing)
{
    for (const std::string& response :
         {Ok("page"), std::string("HTTP/1.1 500 Oops\r\nContent-Length: 4\r\n\r\npage")}) {
        SCOPED_TRACE(response);
        const CScriptedClient script({response, Ok("again")});
        CHTTPNavigateParams params = Request(L"/page");
        {
            CBufferedHTTPTransaction transaction;
            ASSERT_EQ(transaction.Initialize(script.device.get(), 10, 2), S_OK);
            ASSERT_EQ(transaction.StartTransaction(&params), S_OK);
            ReadToEnd(transaction);
        }
        EXPECT_EQ(params.GetContentBuffer(), nullptr);
        EXPECT_EQ(params.GetReadContentCallback(), nullptr);

        // The next body goes to the client, and not to a ring that is gone.
        EXPECT_EQ(script->Navigate(&params, nullptr), S_OK);
        EXPECT_EQ(BodyOf(*script.client), "again");
    }
}

TEST_F(Streaming, NeedsAConnectionAndAtLeastOneBuffer)
{
    const CScriptedClient script({Ok("one buffer is enough")});
    CHTTPNavigateParams params = Request(L"/page");
    CBufferedHTTPTransaction transaction;
    EXPECT_EQ(transaction.Initialize(nullptr, 4, 1), E_FAIL);
    EXPECT_EQ(transaction.Initialize(script.device.get(), 0, 1), E_FAIL);
    EXPECT_EQ(transaction.Initialize(script.device.get(), 4, 0), E_FAIL);
    EXPECT_EQ(transaction.StartTransaction(&params), E_FAIL);

    ASSERT_EQ(transaction.Initialize(script.device.get(), 4, 1), S_OK);
    ASSERT_EQ(transaction.StartTransaction(&params), S_OK);
    EXPECT_EQ(ReadToEnd(transaction).bytes, "one buffer is enough");
}

} // namespace TransportTests
