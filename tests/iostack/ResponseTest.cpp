#include "iostack/HTTPResponseReader.h"
#include "tests/iostack/ScriptedConnection.h"
#include "tests/support/Fuzz.h"

namespace TransportTests {

namespace {

const std::string kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: CHUNKED\r\n\r\n";
constexpr size_t kLongestHeader = CHTTPResponseReader::kLongestHeader;
const std::string kOkHeader = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n";

std::string ChunkedAs(const std::string& coding)
{
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding:" + coding + "\r\n\r\n2\r\nhi\r\n0\r\n";
}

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
    {"HTTP/1.1 200\r\ncontent-length:\t 2 \r\n\r\nhi", "", 200, "hi"},
    {"HTTP/1.1 200 OK\r\nContent-Length:5\r\n\r\nhello", "", 200, "hello"},
    {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 05\r\n\r\nhello", "", 200, "hello"},
    {"HTTP/1.1 100 Continue\r\n\r\n" + Ok("hello"), "", 200, "hello", HTTP_METHOD_GET, kOkHeader},
    {"HTTP/1.1 101 Switching Protocols\r\n\r\n" + Ok("hello"), "", 200, "hello", HTTP_METHOD_GET, kOkHeader},
    {"HTTP/1.1 102 Processing\r\nContent-Length: 3\r\n\r\n" + Ok("hello"), "", 200, "hello", HTTP_METHOD_GET,
     kOkHeader},
    {"HTTP/1.1 199 Odd\r\n\r\n" + Ok("hello"), "", 200, "hello", HTTP_METHOD_GET, kOkHeader},
    {ChunkedAs("chunked"), "\r\n", 200, "hi"},
    {ChunkedAs(" chunked "), "\r\n", 200, "hi"},
    {ChunkedAs("\tChunked\t"), "\r\n", 200, "hi"},
    {ChunkedAs(" , chunked,"), "\r\n", 200, "hi"},
    {kChunked + "10;ext\r\n0123456789abcdef\r\n10 \t\r\nABCDEF0123456789\r\n0\r\n", "\r\n", 200,
     "0123456789abcdefABCDEF0123456789"},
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
    // Whatever follows the status's digits.
    {"HTTP/1.1 200\r\n\r\n", "until silence", 200, "until silence"},
    {"HTTP/1.1 200 \r\n\r\n", "until silence", 200, "until silence"},
    {"HTTP/1.1 200 \r\nContent-Length: 2\r\n\r\nhi", "", 200, "hi"},
    {"HTTP/1.1 204\r\n\r\n", "", 204, ""},
    {"HTTP/1.1 204 \r\n\r\n", "", 204, ""},
    // A status that the client does not know is the first of its class, and keeps its number.
    {"HTTP/1.1 299 Odd\r\nContent-Length: 2\r\n\r\nhi", "", 299, "hi"},
    {"HTTP/1.1 207 Multi-Status\r\nContent-Length: 2\r\n\r\nhi", "", 207, "hi"},
    {"HTTP/1.1 399 Odd\r\nContent-Length: 6\r\n\r\n", "unread", 399, ""},
    {"HTTP/1.1 499 Odd\r\nContent-Length: 6\r\n\r\n", "unread", 499, ""},
    {"HTTP/1.1 506 Odd\r\n\r\n", "", 506, ""},
    {"HTTP/1.1 507 Insufficient Storage\r\nContent-Length: 6\r\n\r\n", "unread", 507, ""},
    {"HTTP/1.1 511\r\n\r\n", "", 511, ""},
    {"HTTP/1.1 599 Odd\r\nTransfer-Encoding: chunked\r\n\r\n", "unread", 599, ""},
    // A header folded onto the next lines goes on there.
    {"HTTP/1.1 200 OK\r\nContent-Length:\r\n 5\r\n\r\nhello", "", 200, "hello"},
    {"HTTP/1.1 200 OK\r\nContent-Length: \r\n\t \r\n\t5 \r\n\r\nhello", "", 200, "hello"},
    {"HTTP/1.1 200 OK\r\nTransfer-Encoding:\r\n\tchunked\r\n\r\n2\r\nhi\r\n0\r\n", "\r\n", 200, "hi"},
    {"HTTP/1.1 200 OK\r\n Content-Length: 9\r\nContent-Length: 2\r\n\r\nhi", "", 200, "hi"},
    // Blanks between a name and its colon are removed, as a proxy removes them.
    {"HTTP/1.1 200 OK\r\nTransfer-Encoding : chunked\r\n\r\n2\r\nhi\r\n0\r\n", "\r\n", 200, "hi"},
    {"HTTP/1.1 200 OK\r\nContent-Length\t \t: 2\r\n\r\nhi", "", 200, "hi"},
    // A line of any length that the header can hold.
    {"HTTP/1.1 200 OK\r\nTransfer-Encoding: " + std::string(1500, ',') + "chunked\r\n\r\n2\r\nhi\r\n0\r\n", "\r\n", 200,
     "hi"},
    // `identity` is no coding, and leaves the length to Content-Length.
    {"HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\nContent-Length: 2\r\n\r\nhi", "", 200, "hi"},
    {"HTTP/1.1 200 OK\r\nTransfer-Encoding: Identity\r\n\r\n", "until silence", 200, "until silence"},
    {"HTTP/1.1 200 OK\r\nTransfer-Encoding: identity, chunked\r\n\r\n2\r\nhi\r\n0\r\n", "\r\n", 200, "hi"},
};

struct Answer {
    HRESULT result;
    int status;
    std::string body;
    std::string header;
    // Whether the channel was given up, to be opened anew by the next exchange.
    bool broken = false;
    bool operator==(const Answer&) const = default;
};

void PrintTo(const Answer& answer, std::ostream* out)
{
    *out << std::hex << answer.result << std::dec << ' ' << answer.status << ' ' << answer.header << answer.body
         << (answer.broken ? " (broken)" : "");
}

Answer Fetch(const std::string& response, DWORD pieceSize, HTTPMethod method = HTTP_METHOD_GET)
{
    CScriptedClient client({response});
    client.device->pieceSize = pieceSize;
    const HRESULT result = client->Navigate(L"/a", method, nullptr);
    return {result, client->GetStatusCode(), BodyOf(*client.client),
            std::string(client->GetHeader(), client->GetHeaderLength()), client.device->broken};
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

// The device falls silent where the response is cut. The rest of it, or the whole of it when none has come, could come
// at any time and be taken for the next answer, so the channel is given up.
TEST(Response, FailsWhenCutAnywhereButInWhatIsOptional)
{
    for (const GoodResponse& good : kGoodResponses) {
        const std::string all = good.needed + good.optional;
        for (size_t length = 0; length < all.size(); ++length) {
            const Answer answer = Fetch(all.substr(0, length), kWhole, good.method);
            const bool cut = length < good.needed.size();
            EXPECT_EQ(FAILED(answer.result), cut) << all.substr(0, length);
            EXPECT_EQ(answer.broken, cut) << all.substr(0, length);
            EXPECT_TRUE(good.body.starts_with(answer.body)) << all.substr(0, length);
        }
    }
}

// Where the response's own framing is not believed, nobody knows what of it is still in the channel, which is given up.
TEST(Response, AMalformedOneIsRefused)
{
    std::vector<std::tuple<std::string, HRESULT, bool, int>> cases = {
        {"HTTP/1.1 600 Odd\r\n\r\n", Error_IO_Read_Fail, true, 0},
        {"HTTP/1.1 999 Odd\r\n\r\n", Error_IO_Read_Fail, true, 0},
        {"HTTP/1.1\r\n\r\n", Error_IO_Read_Fail, true, 0},
        {"HTTP/1.1\r\nX: 200 OK\r\n\r\n", Error_IO_Read_Fail, true, 0}, // no status of its own
        {"\r\n\r\n", Error_IO_Read_Fail, true, 0},
        {"HTTP/1.1 200 OK\r\nX: " + std::string(kLongestHeader, 'x') + "\r\n\r\n", Error_IO_Read_Fail, true, 0},
        {"HTTP/1.1 200 OK\r\nContent-Length: 4294967298\r\n\r\nhi", Error_IO_Read_Fail, true, 200},
        {"HTTP/1.1 200 OK\r\nContent-Length: 2147483648\r\n\r\n", Error_IO_Read_Fail, true, 200},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 3\r\n\r\nhello", Error_IO_Read_Fail, true, 200},
        {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 5\r\n\r\nhello", Error_IO_Read_Fail, true, 200},
        {"HTTP/1.1 200 OK\r\nContent-Length: x\r\nContent-Length: 5\r\n\r\nhello", Error_IO_Read_Fail, true, 200},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\ncontent-length: 3\r\n\r\nhello", Error_IO_Read_Fail, true, 200},
        {"HTTP/1.1 200 OK\r\nCONTENT-LENGTH: 3\r\nContent-length: 5\r\n\r\nhello", Error_IO_Read_Fail, true, 200},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\tContent-Length: 3\r\n\r\nhello", Error_IO_Read_Fail, true, 200},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length : 3\r\n\r\nhello", Error_IO_Read_Fail, true, 200},
        {kChunked + "2;" + std::string(kLongestHeader, 'x') + "\r\nhi\r\n0\r\n\r\n", Error_Fail, true, 200},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: A\r\n\r\n0\r\nB: 1\r\n\r\n", Error_Fail, false,
         200},
        {"HTTP/1.1 301 Moved\r\n\r\n", Error_Redirect_NoLocation, false, 301},
        {"HTTP/1.1 403 Forbidden\r\nLocation: /b\r\n\r\n", Error_Redirect_BadLocation, false, 403},
        {"HTTP/1.1 1O1 Odd\r\n\r\n" + Ok("hello"), Error_IO_Read_Fail, true, 0},
    };
    for (const char* status : {"2OO OK", "2OO", "20 OK", "2000 OK", "200OK", "099 Low", "000 None", " -200 OK"})
        cases.emplace_back(std::string("HTTP/1.1 ") + status + "\r\n" + kOkHeader.substr(17) + "hello",
                           Error_IO_Read_Fail, true, 0);
    // Only chunked alone says where the body ends.
    for (const char* codings : {"gzip, chunked", "gzip", "identity, gzip", "chunked, gzip", "chunked, chunked", "",
                                " , ", "chunked\r\nTransfer-Encoding: gzip", "gzip\r\nTransfer-Encoding: chunked",
                                "chunked\r\nTransfer-Encoding : gzip", "identity\r\nTransfer-Encoding\t: gzip"})
        cases.emplace_back(std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: ") + codings +
                               "\r\n\r\n2\r\nhi\r\n0\r\n\r\n",
                           Error_IO_Read_Fail, true, 200);
    // A line that is no field, which another reader may take for one, or for none: its name is no token, or it has no
    // colon.
    for (const char* line : {"Transfer-Encoding\v: chunked", "Transfer-Encoding\f: chunked",
                             "Transfer\vEncoding: chunked", "Transfer-Encoding chunked", ": chunked",
                             "Transfer Encoding: chunked", "Transfer-Encoding\xA0: chunked", "X-Note"})
        cases.emplace_back(std::string("HTTP/1.1 200 OK\r\n") + line + "\r\n\r\n2\r\nhi\r\n0\r\n\r\n",
                           Error_IO_Read_Fail, true, 200);
    for (const char* length : {"-1", "abc", "+5", "", "5 5", "5,5", "0x5", "5x"})
        cases.emplace_back(std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + length + "\r\n\r\nhello",
                           Error_IO_Read_Fail, true, 200);
    for (const char* line : {"", " ", "xyz", "-1", "+4", "80000000", "100000004", "FFFFFFFFFFFFFFFFF", "0x4000",
                             "4000 x", "4000,1", "4000\v"})
        cases.emplace_back(kChunked + line + "\r\ndata\r\n0\r\n\r\n", Error_Fail, true, 200);

    for (const auto& [response, expected, broken, status] : cases) {
        for (const DWORD pieceSize : {kWhole, DWORD{1}}) {
            const Answer answer = Fetch(response, pieceSize);
            EXPECT_EQ(answer.result, expected) << response;
            EXPECT_EQ(answer.broken, broken) << response;
            // A status that the line does not carry is never reported.
            EXPECT_EQ(answer.status, status) << response;
        }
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
    const std::string header = "HTTP/1.1 200 OK\r\netag: old\r\nETAG: \t\xE9\x80 a \r\nX:1:2\r\nY:\r\n"
                               "Long: " +
                               std::string(1024, 'x') + "\r\nTransfer-Encoding: chunked\r\nTrailer: X-Sum\r\n";
    CScriptedClient client({header + "\r\n0\r\nX-Sum:1 \r\n\r\n", "HTTP/1.1 204 No Content\r\n\r\n"});
    ASSERT_EQ(client.Get(), S_OK);
    EXPECT_STREQ(client->GetHeaderEntry(L"ETag"), L"\xE9\x20AC a");
    EXPECT_STREQ(client->GetHeaderEntry(L"x-sum"), L"1");
    EXPECT_STREQ(client->GetHeaderEntry(L"X"), L"1:2");
    EXPECT_STREQ(client->GetHeaderEntry(L"Y"), L"");
    EXPECT_EQ(TextOrEmpty(client->GetHeaderEntry(L"Long")), std::wstring(1024, L'x'));
    for (const wchar_t* name : {L"", static_cast<const wchar_t*>(nullptr)})
        EXPECT_EQ(client->GetHeaderEntry(name), nullptr);
    EXPECT_EQ(client->GetHeader(), header + "X-Sum:1 \r\n\r\n");

    ASSERT_EQ(client.Get(), S_OK);
    EXPECT_EQ(client->GetHeaderEntry(L"ETag"), nullptr);
    EXPECT_EQ(client->GetContentLength(), -1);
}

// A refused answer leaves nothing of its header for the next one on the same client.
TEST(Response, ARefusedAnswerLeavesNothingBehindForTheNext)
{
    for (const char* refused : {"Transfer-Encoding\v: chunked\r\n", "Transfer-Encoding: gzip, chunked\r\n",
                                "Content-Length: 2\r\nContent-Length: 3\r\n", "Transfer-Encoding chunked\r\n"}) {
        SCOPED_TRACE(refused);
        CScriptedClient client({std::string("HTTP/1.1 200 OK\r\n") + refused + "\r\n2\r\nhi\r\n0\r\n\r\n",
                                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\n"});
        EXPECT_EQ(client.Get(), Error_IO_Read_Fail);
        EXPECT_EQ(client.Get(), S_OK);
        EXPECT_EQ(BodyOf(*client.client), "hi");
    }
}

// A folded line goes on with one blank in place of the fold; the header stays as it came.
TEST(Response, AFoldedHeaderGoesOnWithABlank)
{
    const std::string header = "HTTP/1.1 200 OK\r\nX-A: a\r\n\tb \r\n  c\r\nX-B:\r\n d\r\nContent-Length: 0\r\n\r\n";
    CScriptedClient client({header});
    ASSERT_EQ(client.Get(), S_OK);
    EXPECT_STREQ(client->GetHeaderEntry(L"X-A"), L"a b c");
    EXPECT_STREQ(client->GetHeaderEntry(L"X-B"), L"d");
    EXPECT_EQ(client->GetHeader(), header);
}

// The reason is what follows the status and its blank, and may be empty, also behind an interim answer that had one.
TEST(Response, TheReasonIsWhatFollowsTheStatusAndItsBlank)
{
    const std::tuple<std::string, int, std::wstring> cases[] = {
        {"HTTP/1.1 200 OK\r\n\r\n", 200, L"OK"},
        {"HTTP/1.1 200\r\n\r\n", 200, L""},
        {"HTTP/1.1 204 \r\n\r\n", 204, L""},
        {"HTTP/1.1 200\r\nA: b\r\n\r\n", 200, L""},
        {"HTTP/1.1 507  Insufficient Storage \r\n\r\n", 507, L" Insufficient Storage "},
    };
    for (const auto& [text, status, reason] : cases) {
        SCOPED_TRACE(text);
        HTTPResponseHeader header;
        header.statusText = L"Continue";
        header.text = text;
        ASSERT_EQ(header.ParseResponseHeader(), S_OK);
        EXPECT_EQ(header.statusCode, status);
        EXPECT_EQ(header.statusText, reason);
    }
}

// Far beyond a URI of 8,000 octets, which HTTP asks every peer to take; a header that the reader cannot hold fails
// whole (see Bounds).
TEST(Response, KeepsEveryLineThatTheHeaderHolds)
{
    const std::string longest(kLongestHeader - 100, 'n');
    const std::tuple<std::string, std::string> cases[] = {
        {std::string(1024, 'n'), "v"},
        {"Location", "http://192.0.2.1/" + std::string(1500, 'l')},
        {"Location", "http://192.0.2.1/" + std::string(8000, 'l')},
        {"A", longest},
        {longest, "v"},
    };
    for (const auto& [name, value] : cases) {
        SCOPED_TRACE(testing::Message() << name.size() << ' ' << value.size());
        for (const DWORD pieceSize : {kWhole, DWORD{1000}}) {
            CScriptedClient client(
                {"HTTP/1.1 201 Created\r\n" + name + ": " + value + "\r\nContent-Length: 0\r\n\r\n"});
            client.device->pieceSize = pieceSize;
            ASSERT_EQ(client.Get(), S_OK);
            const wchar_t* found = client->GetHeaderEntry(std::wstring(name.begin(), name.end()).c_str());
            EXPECT_EQ(found ? std::wstring(found) : L"-", std::wstring(value.begin(), value.end()));
        }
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

// A chunk past the bound of a body fails before it takes any room (2 GiB would not be there at 32 bits), however much
// of it came with its size line.
TEST(Response, KeepsNothingOfAChunkThatIsTooLargeToHold)
{
    for (const std::string_view before : {"", "2\r\nhi\r\n"}) {
        for (const DWORD pieceSize : {kWhole, DWORD{1}}) {
            const Answer answer = Fetch(kChunked + std::string(before) + "7FFFFFFF\r\nmore", pieceSize);
            EXPECT_EQ(answer.result, Error_IO_Read_Fail) << before;
            EXPECT_EQ(answer.body, before.empty() ? "" : "hi") << before;
            EXPECT_TRUE(answer.broken) << before;
        }
    }
}

TEST(Response, AHeaderMayFillTheReadersBufferButNoMore)
{
    for (const size_t size : {kLongestHeader, kLongestHeader + 1}) {
        const std::string start = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX: ";
        const std::string header = start + std::string(size - start.size() - 4, 'x') + "\r\n\r\n";
        for (const DWORD pieceSize : {kWhole, DWORD{1}}) {
            SCOPED_TRACE(testing::Message() << size << ' ' << pieceSize);
            const Answer answer = Fetch(header + "hi", pieceSize);
            const Answer expected =
                size <= kLongestHeader ? Answer{S_OK, 200, "hi", header} : Answer{Error_IO_Read_Fail, 0, "", "", true};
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
