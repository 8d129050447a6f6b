#include "tests/iostack/ScriptedConnection.h"
#include "tests/support/Fuzz.h"

namespace TransportTests {

namespace {

const std::string kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: CHUNKED\r\n\r\n";

struct GoodResponse {
    // What has to come, and what may be missing because it is unframed or left to the next drain.
    std::string needed;
    std::string optional;
    int status;
    std::string body;
    HTTPMethod method = HTTP_METHOD_GET;
    // The raw header, where it is not all of `needed` up to its first blank line.
    std::string header;

    std::string Header() const { return header.empty() ? needed.substr(0, needed.find("\r\n\r\n") + 4) : header; }
};

const GoodResponse kGoodResponses[] = {
    {Ok("hello"), "", 200, "hello"},
    {Ok(""), "", 200, ""},
    {Ok("hello"), "HTTP/1.1 and more", 200, "hello"},
    {"\r\n" + Ok("behind chunks"), "", 200, "behind chunks"},
    {"HTTP/1.1 200\r\ncontent-length:  2x\r\n\r\nhi", "", 200, "hi"},
    {"HTTP/1.1 100 Continue\r\n\r\n" + Ok("hello"), "", 200, "hello", HTTP_METHOD_GET,
     "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n"},
    {kChunked + "5\r\nhello\r\n 1A;a=b\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n", "\r\n", 200,
     "helloabcdefghijklmnopqrstuvwxyz"},
    {kChunked + "0\r\n", "\r\n", 200, ""},
    {"HTTP/1.1 200 OK\r\nContent-Length: 999\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n", "\r\n", 200, "hi"},
    {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: A, Content-Length\r\n\r\n2\r\nhi\r\n0\r\n"
     "A: 1\r\nContent-Length: 999\r\n",
     "\r\n", 200, "hi", HTTP_METHOD_GET,
     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: A, Content-Length\r\n"
     "A: 1\r\nContent-Length: 999\r\n\r\n"},
    {"HTTP/1.1 200 OK\r\n\r\n", "until silence", 200, "until silence"},
    {"HTTP/1.1 200 OK\r\n\r\n", "unread", 200, "", HTTP_METHOD_PUT},
    {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n", "", 200, "", HTTP_METHOD_HEAD},
    {"HTTP/1.1 201 Created\r\nContent-Length: 6\r\n\r\n", "unread", 201, ""},
    {"HTTP/1.1 302 Found\r\nLocation: http://192.0.2.1/\r\n\r\n", "", 302, ""},
    {"HTTP/1.1 304 Not Modified\r\n\r\n", "", 304, ""},
    {"HTTP/1.1 401 Unauthorized\r\nContent-Length: 2\r\n\r\nno", "", 401, "no"},
    {"HTTP/1.1 505 Bad\r\nContent-Length: 6\r\n\r\n", "unread", 505, ""},
};

struct Answer {
    HRESULT result;
    int status;
    std::string body;
    std::string header;
    bool operator==(const Answer&) const = default;
};

void PrintTo(const Answer& answer, std::ostream* out)
{
    *out << std::hex << answer.result << std::dec << ' ' << answer.status << ' ' << answer.header << answer.body;
}

Answer Fetch(const std::string& response, DWORD pieceSize, HTTPMethod method = HTTP_METHOD_GET)
{
    CScriptedClient client({response});
    client.device->pieceSize = pieceSize;
    const HRESULT result = client->Navigate(L"/a", method, nullptr);
    return {result, client->GetStatusCode(), BodyOf(*client.client),
            std::string(client->GetHeader(), client->GetHeaderLength())};
}

constexpr DWORD kWhole = ULONG_MAX;

} // namespace

TEST(Response, IsTheSameWholeAndByteByByte)
{
    for (const GoodResponse& good : kGoodResponses) {
        SCOPED_TRACE(good.needed);
        const Answer whole = Fetch(good.needed + good.optional, kWhole, good.method);
        EXPECT_EQ(whole, (Answer{S_OK, good.status, good.body, good.Header()}));
        EXPECT_EQ(Fetch(good.needed + good.optional, 1, good.method), whole);
    }
}

TEST(Response, FailsWhenCutAnywhereButInWhatIsOptional)
{
    for (const GoodResponse& good : kGoodResponses) {
        const std::string all = good.needed + good.optional;
        for (size_t length = 0; length < all.size(); ++length) {
            const Answer answer = Fetch(all.substr(0, length), kWhole, good.method);
            EXPECT_EQ(FAILED(answer.result), length < good.needed.size()) << all.substr(0, length);
            EXPECT_TRUE(good.body.starts_with(answer.body)) << all.substr(0, length);
        }
    }
}

TEST(Response, AMalformedOneIsRefused)
{
    std::vector<std::pair<std::string, HRESULT>> cases = {
        {"HTTP/1.1 600 Odd\r\n\r\n", Error_IO_Read_Fail},
        {"HTTP/1.1 506 Odd\r\n\r\n", Error_IO_Read_Fail},
        {"HTTP/1.1\r\n\r\n", Error_IO_Read_Fail},
        {"\r\n\r\n", Error_IO_Read_Fail},
        {"HTTP/1.1 200 OK\r\nX: " + std::string(4096, 'x') + "\r\n\r\n", Error_IO_Read_Fail},
        {"HTTP/1.1 200 OK\r\nContent-Length: 4294967298\r\n\r\nhi", Error_IO_Read_Fail},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n", Error_IO_Read_Fail},
        {kChunked + "2;" + std::string(4096, 'x') + "\r\nhi\r\n0\r\n\r\n", Error_Fail},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: A\r\n\r\n0\r\nB: 1\r\n\r\n", Error_Fail},
        {"HTTP/1.1 301 Moved\r\n\r\n", Error_Redirect_NoLocation},
        {"HTTP/1.1 403 Forbidden\r\nLocation: /b\r\n\r\n", Error_Redirect_BadLocation},
    };
    for (const char* line : {"", " ", "xyz", "-1", "+4", "80000000", "100000004", "FFFFFFFFFFFFFFFFF"})
        cases.emplace_back(kChunked + line + "\r\ndata\r\n0\r\n\r\n", Error_Fail);

    for (const auto& [response, expected] : cases) {
        EXPECT_EQ(Fetch(response, kWhole).result, expected) << response;
        EXPECT_EQ(Fetch(response, 1).result, expected) << response;
    }
}

TEST(Response, ASizeLineMayLieAcrossTheEndOfTheFirstRead)
{
    for (size_t size = 0xFB8; size < 0xFD0; ++size) {
        char line[16];
        std::snprintf(line, sizeof line, "%X\r\n", static_cast<unsigned>(size));
        const std::string first(size, 'x');
        EXPECT_EQ(Fetch(kChunked + line + first + "\r\n00003;a\r\nend\r\n0\r\n\r\n", kWhole).body, first + "end");
    }
}

TEST(Response, HeadersAreFoundInAnyCaseAndTrailersJoinThem)
{
    const std::string header =
        "HTTP/1.1 200 OK\r\netag: old\r\nETAG: \xE9\x80 \r\nX:1\r\nLong: " + std::string(1024, 'x') +
        "\r\nTransfer-Encoding: chunked\r\nTrailer: X-Sum\r\n";
    CScriptedClient client({header + "\r\n0\r\nX-Sum: 1\r\n\r\n", "HTTP/1.1 204 No Content\r\n\r\n"});
    ASSERT_EQ(client.Get(), S_OK);
    EXPECT_STREQ(client->GetHeaderEntry(L"ETag"), L"\xE9\x20AC ");
    EXPECT_STREQ(client->GetHeaderEntry(L"x-sum"), L"1");
    for (const wchar_t* name : {L"X", L"Long", static_cast<const wchar_t*>(nullptr)})
        EXPECT_EQ(client->GetHeaderEntry(name), nullptr);
    EXPECT_EQ(client->GetHeader(), header + "X-Sum: 1\r\n\r\n");

    ASSERT_EQ(client.Get(), S_OK);
    EXPECT_EQ(client->GetHeaderEntry(L"ETag"), nullptr);
    EXPECT_EQ(client->GetContentLength(), -1);
}

TEST(Response, KeepsAHeaderWhoseNameAndValueHaveAtMost1023Characters)
{
    const std::string longest(1023, 'n');
    const std::tuple<std::string, std::string, bool> cases[] = {
        {longest, "v", true},
        {longest + 'n', "v", false},
        {"A", longest, true},
        {"A", longest + 'n', false},
    };
    for (const auto& [name, value, kept] : cases) {
        SCOPED_TRACE(testing::Message() << name.size() << ' ' << value.size());
        CScriptedClient client({"HTTP/1.1 200 OK\r\n" + name + ": " + value + "\r\nContent-Length: 0\r\n\r\n"});
        ASSERT_EQ(client.Get(), S_OK);
        const std::wstring wideName(name.begin(), name.end());
        const wchar_t* found = client->GetHeaderEntry(wideName.c_str());
        EXPECT_EQ(found ? std::wstring(found) : L"-", kept ? std::wstring(value.begin(), value.end()) : L"-");
    }
}

TEST(Response, AnUnframedBodyEndsInSilenceButNotWithALocalDeviceThatFails)
{
    const std::string body(20000, 'b');
    const std::tuple<HRESULT, bool, HRESULT> cases[] = {
        {IOError_Timeout, true, S_OK}, {IOError_Fail, false, S_OK}, {IOError_Fail, true, Error_IO_Read_Fail}};
    for (const auto& [ending, local, expected] : cases) {
        CScriptedClient client({"HTTP/1.1 200 OK\r\n\r\n" + body});
        client.device->whenEmpty = ending;
        client.device->local = local;
        EXPECT_EQ(client.Get(), expected);
        EXPECT_EQ(BodyOf(*client.client), body);
        EXPECT_EQ(client.device->lastReadTimeout, 500u);
        EXPECT_EQ(client.device->GetReadTimeout(), 8000u);
    }
}

TEST(Response, TheCallersWindowIsFilledPieceByPiece)
{
    const std::string body = "0123456789abcdefghijKLMNO";
    const std::tuple<bool, bool, HRESULT, std::vector<DWORD>> cases[] = {
        {true, true, S_OK, {10, 10, 5}}, {false, true, Error_BufferFull, {10}}, {true, false, Error_Cancelled, {10}}};
    for (const auto& [makesRoom, goesOn, expected, pieces] : cases) {
        // The body comes with the header, or in reads of its own.
        for (const size_t pieceSize : {size_t{kWhole}, Ok(body).size() - body.size()}) {
            CScriptedClient client({Ok(body)});
            client.device->pieceSize = static_cast<DWORD>(pieceSize);
            CHTTPNavigateParams params = Request(L"/a");
            CBodyCollector collector(params, 10);
            collector.makesRoom = makesRoom;
            collector.goesOn = goesOn;
            EXPECT_EQ(client->Navigate(&params, nullptr), expected);
            EXPECT_EQ(collector.pieces, pieces);
            EXPECT_TRUE(body.starts_with(collector.body));
            EXPECT_EQ(client->GetContent(), nullptr);
        }
    }
}

// However it is divided, a response means the same, and its body is made of bytes that were sent.
TEST(Response, KeepsNothingOfAChunkThatIsTooLargeToHold)
{
    const Answer answer = Fetch("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n7FFFFFFF\r\nmore",
                                kWhole, HTTP_METHOD_GET);
    EXPECT_EQ(answer.result, Error_OutOfMemory);
    EXPECT_EQ(answer.body, "hi");
}

TEST(Response, AHeaderMayFillTheReadersBufferButNoMore)
{
    for (const size_t size : {4096, 4097}) {
        const std::string start = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX: ";
        const std::string header = start + std::string(size - start.size() - 4, 'x') + "\r\n\r\n";
        for (const DWORD pieceSize : {kWhole, DWORD{1}}) {
            SCOPED_TRACE(testing::Message() << size << ' ' << pieceSize);
            const Answer answer = Fetch(header + "hi", pieceSize);
            const Answer expected =
                size <= 4096 ? Answer{S_OK, 200, "hi", header} : Answer{Error_IO_Read_Fail, 0, "", ""};
            EXPECT_EQ(answer, expected);
        }
    }
}

// Both end in the same failure, as the device falls silent: only a length that is believed lets the bytes that came
// through. They go to the caller's window, so that nothing of the stated size is allocated.
TEST(Response, TheLargestContentLengthIsBelievedAndOneMoreIsNot)
{
    for (const auto& [length, passed] : {std::pair{"2147483647", "hi"}, {"2147483648", ""}}) {
        CScriptedClient client({std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + length + "\r\n\r\nhi"});
        CHTTPNavigateParams params = Request(L"/a");
        CBodyCollector collector(params, 10);
        EXPECT_EQ(client->Navigate(&params, nullptr), Error_IO_Read_Fail) << length;
        EXPECT_EQ(collector.body, passed) << length;
    }
}

// Nor is the stated size allocated for the client's own buffer: only what arrives is held.
TEST(Response, HoldsWhatArrivesOfTheLargestContentLength)
{
    for (const auto& [length, held] : {std::pair{"2147483647", "hi"}, {"2147483648", ""}}) {
        CScriptedClient client({std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + length + "\r\n\r\nhi"});
        EXPECT_EQ(client.Get(), Error_IO_Read_Fail) << length;
        EXPECT_EQ(BodyOf(*client.client), held) << length;
    }
}

TEST(Response, SurvivesRandomDamage)
{
    TestSupport::FuzzRounds(1500, [](std::mt19937& random) {
        const GoodResponse& good = kGoodResponses[random() % std::size(kGoodResponses)];
        const std::string response = TestSupport::Damage(good.needed + good.optional, random);
        SCOPED_TRACE(testing::PrintToString(response));

        const Answer whole = Fetch(response, kWhole, good.method);
        EXPECT_EQ(Fetch(response, 1 + random() % 20, good.method), whole);
        size_t position = 0;
        for (const char byte : whole.body)
            ASSERT_NE(position = response.find(byte, position + 1), std::string::npos);

        CScriptedClient client({response});
        CHTTPNavigateParams params = Request(L"/a", good.method);
        CBodyCollector collector(params, 1 + random() % 8);
        if (SUCCEEDED(client->Navigate(&params, nullptr)) && whole.status != 401) {
            EXPECT_EQ(collector.body, whole.body);
        }
    });
}

} // namespace TransportTests
