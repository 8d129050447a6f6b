/*
 * Tests how much an HTTP client accepts from a device before it gives up: the length of lines, the
 * number of interim responses, the size of a body and the bytes left over from earlier.
 * CLongWindedConnection plays the device and makes long runs up as they are read. Fetch sends one
 * GET through a real client and sums up the outcome in a Fetched, which the tables compare whole.
 * Most bounds are tried exactly and with one more. The last test does the same for the
 * communicator, which delivers the body through a callback.
 */
#include "iostack/CommunicatorCallbacks.h"
#include "iostack/HTTPResponseReader.h"
#include "iostack/IONetworkProxyCom.h"
#include "tests/iostack/ScriptedCommunicator.h"
#include "tests/iostack/ScriptedConnection.h"

#include <cstring>

namespace TransportTests {

namespace {

constexpr DWORD kMaxBody = CHTTPResponseReader::kMaxUnstatedBodyLength;
constexpr DWORD kMaxStale = DWORD{1} << 30;
const std::string kChunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

// Some text, or a run of so many "x" that takes no memory.
struct Piece {
    std::string text;
    size_t run = 0;
};
using Pieces = std::deque<Piece>;

// A device whose answers may run to gigabytes. What it holds before the first request is stale.
class CLongWindedConnection : public CScriptedConnection {
public:
    explicit CLongWindedConnection(std::deque<Pieces> answers, Pieces stale = {})
        : m_answers(std::move(answers)), m_channel(std::move(stale))
    {}

    // Hands out at most one piece in a call, so the borders between pieces are also borders
    // between reads. With nothing left it answers with a timeout, as a silent device would.
    HRESULT Read(BYTE* buffer, DWORD size, DWORD* count, XVUtils::IProgress*) override
    {
        *count = 0;
        // Used-up pieces go first, since otherwise a read could succeed with no bytes.
        while (!m_channel.empty() && m_channel.front().text.empty() && m_channel.front().run == 0)
            m_channel.pop_front();
        if (m_channel.empty())
            return IOError_Timeout;

        Piece& piece = m_channel.front();
        if (piece.text.empty()) {
            *count = static_cast<DWORD>(std::min<size_t>(size, piece.run));
            std::memset(buffer, 'x', *count);
            piece.run -= *count;
        } else {
            *count = static_cast<DWORD>(piece.text.copy(reinterpret_cast<char*>(buffer), size));
            piece.text.erase(0, *count);
        }
        return S_OK;
    }

    // An answer becomes readable only when the client has finished writing a request. Whatever it
    // reads before that comes from the stale pieces. Once the answers have run out, further
    // requests add nothing.
    void UnlockWrite() override
    {
        if (!m_answers.empty()) {
            std::ranges::move(m_answers.front(), std::back_inserter(m_channel));
            m_answers.pop_front();
        }
        CScriptedConnection::UnlockWrite();
    }

private:
    std::deque<Pieces> m_answers;
    Pieces m_channel;
};

// Counts a body through a small window, and keeps only its end.
struct CBodyCounter {
    // The parameters keep pointers to this object and its window, so it must stay in place for as
    // long as they are used.
    explicit CBodyCounter(IHTTPNavigateParams& params)
    {
        window = {storage.data(), static_cast<DWORD>(storage.size()), 0};
        params.SetContentBuffer(&window);
        params.SetReadContentParam(this);
        params.SetReadContentCallback([](HTTP_CONTENT_BUFFER* filled, void* param) {
            auto& self = *static_cast<CBodyCounter*>(param);
            self.length += filled->ulUsed;
            // Keeps the first eight characters of the latest window. A short last piece is
            // therefore seen whole, while a long run shows as eight "x".
            self.end = std::string(AsText(filled->pBuffer, filled->ulUsed)).substr(0, 8);
            // Marks the window as empty, so that it can be filled again from the start.
            filled->ulUsed = 0;
            return true;
        });
    }

    std::array<BYTE, 65536> storage{};
    HTTP_CONTENT_BUFFER window{};
    size_t length = 0;
    std::string end;
};

// What one fetch came to: its result, the bytes that reached the callback, and the state of the
// device afterwards. The length counts bytes delivered before a failure too.
struct Fetched {
    HRESULT result;
    size_t length;
    std::string end;
    unsigned requests;
    bool broken;
    bool operator==(const Fetched&) const = default;
};

void PrintTo(const Fetched& fetched, std::ostream* out)
{
    *out << std::hex << fetched.result << std::dec << ", " << fetched.length << " bytes ending " << fetched.end << ", "
         << fetched.requests << " requests" << (fetched.broken ? ", broken" : "");
}

// One GET of the device's first answer.
Fetched Fetch(std::deque<Pieces> answers, Pieces stale = {})
{
    const auto device = MakeDisposable<CLongWindedConnection>(std::move(answers), std::move(stale));
    const auto client = MakeDisposable<CHTTPClient>(device.get());
    CHTTPNavigateParams params = Request(L"/page");
    CBodyCounter body(params);
    const HRESULT result = client->Navigate(&params, nullptr);

    const std::string& events = device->events;
    // These checks hold for failed fetches as well, so an error path that leaves something open is
    // caught here.
    EXPECT_EQ(std::ranges::count(events, '('), std::ranges::count(events, ')')) << events;
    EXPECT_EQ(std::ranges::count(events, '['), std::ranges::count(events, ']')) << events;
    EXPECT_EQ(device->OpenCount(), 0);
    return {result, body.length, body.end, static_cast<unsigned>(device->requests.size()), device->broken};
}

// The final response comes after all the interim ones, so its body shows that the client got past
// them.
Pieces Interim(unsigned count, const std::string& status = "100 Continue")
{
    Pieces pieces(count, {"HTTP/1.1 " + status + "\r\n\r\n"});
    pieces.push_back({Ok("done")});
    return pieces;
}

} // namespace

// Of exactly `size` bytes, line end included.
std::string Line(const std::string& start, size_t size)
{
    // `size` must be at least two more than the length of `start`, because the subtraction is
    // unsigned. Line("1;", 8) gives "1;yyyy" and the line end.
    return start + std::string(size - start.size() - 2, 'y') + "\r\n";
}

TEST(Bounds, NoLineOfAResponseIsLongerThanItsBuffer)
{
    constexpr size_t kBuffer = CHTTPResponseReader::kLongestHeader;
    const std::string trailer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nTrailer: T\r\n\r\n1\r\n.\r\n0\r\n";
    // The header's bound covers all its lines together: "Content-Length: 1", its line end and the
    // empty line make 21 bytes, so a first part of kBuffer - 21 fills the buffer exactly. Size
    // lines and trailers are measured one by one. The oversized trailer comes after the body, so
    // its one byte has already been delivered.
    const std::tuple<const char*, Pieces, Fetched> cases[] = {
        {"a header at the bound",
         {{Line("HTTP/1.1 200 OK\r\nX: ", kBuffer - 21) + "Content-Length: 1\r\n\r\n."}},
         {S_OK, 1, ".", 1, false}},
        {"one more byte",
         {{Line("HTTP/1.1 200 OK\r\nX: ", kBuffer - 20) + "Content-Length: 1\r\n\r\n."}},
         {Error_IO_Read_Fail, 0, "", 1, true}},
        {"a size line at the bound", {{kChunked}, {Line("1;", kBuffer) + ".\r\n0\r\n\r\n"}}, {S_OK, 1, ".", 1, false}},
        {"one more byte", {{kChunked}, {Line("1;", kBuffer + 1) + ".\r\n0\r\n\r\n"}}, {Error_Fail, 0, "", 1, true}},
        {"a trailer at the bound", {{trailer}, {Line("T: ", kBuffer) + "\r\n"}}, {S_OK, 1, ".", 1, false}},
        {"one more byte", {{trailer}, {Line("T: ", kBuffer + 1) + "\r\n"}}, {Error_Fail, 1, ".", 1, true}},
    };
    for (const auto& [name, answer, expected] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Fetch({answer}), expected);
    }
}

TEST(Bounds, TheDeviceCanSendNoMoreThanAGoodResponseHolds)
{
    const std::string unframed = "HTTP/1.1 200 OK\r\n\r\n";
    // The chunk size 3FFFFFFF is kMaxBody - 1, which leaves room for one more byte. A body without
    // a length is delivered up to the bound before it fails, so "end!" arrives as "end". A chunk
    // that would pass the bound is refused whole, and the length stays at kMaxBody - 1.
    const std::tuple<const char*, std::deque<Pieces>, Fetched> cases[] = {
        {"interim responses at the bound", {Interim(10)}, {S_OK, 4, "done", 1, false}},
        {"one more", {Interim(11)}, {Error_IO_Read_Fail, 0, "", 1, true}},
        {"other interim responses at the bound", {Interim(10, "102 Processing")}, {S_OK, 4, "done", 1, false}},
        {"one more", {Interim(11, "199 Odd")}, {Error_IO_Read_Fail, 0, "", 1, true}},
        {"a body without a length at the bound",
         {{{unframed}, {"", kMaxBody - 3}, {"end"}}},
         {S_OK, kMaxBody, "end", 1, false}},
        {"one more byte", {{{unframed}, {"", kMaxBody - 3}, {"end!"}}}, {Error_IO_Read_Fail, kMaxBody, "end", 1, true}},
        {"chunks at the bound",
         {{{kChunked + "3FFFFFFF\r\n"}, {"", kMaxBody - 1}, {"\r\n1\r\n.\r\n0\r\n\r\n"}}},
         {S_OK, kMaxBody, ".", 1, false}},
        {"one more byte in chunks",
         {{{kChunked + "3FFFFFFF\r\n"}, {"", kMaxBody - 1}, {"\r\n2\r\n..\r\n0\r\n\r\n"}}},
         {Error_IO_Read_Fail, kMaxBody - 1, "xxxxxxxx", 1, true}},
        {"stale bytes at the bound", {{{Ok("fresh")}}}, {S_OK, 5, "fresh", 1, false}},
    };
    for (const auto& [name, answers, expected] : cases) {
        SCOPED_TRACE(name);
        // Only the case named for stale bytes starts with any. They must be read and dropped
        // before the request goes out, and its body must hold none of them.
        EXPECT_EQ(Fetch(answers, std::string_view(name).starts_with("stale") ? Pieces{{"", kMaxStale}} : Pieces{}),
                  expected);
    }

    // Nothing is sent behind the stale bytes, which may be the device's answer to it.
    EXPECT_EQ(Fetch({{{Ok("fresh")}}}, {{"", kMaxStale}, {"!"}}), (Fetched{Error_IO_Read_Fail, 0, "", 0, true}));
}

// The communicator reads the body itself, and may go on for ever.
TEST(Bounds, TheNetworkCommunicatorCanHandOverNoMoreThanAPage)
{
    constexpr auto kMaxContent = static_cast<size_t>(CNavigateContentCallbackClient::kMaxContentBytes);
    CCommunicatorScript script;
    DisposablePtr<CIONetworkProxyCom> connection(CreateIONetworkProxyCom(false));
    ASSERT_EQ(connection->Initialize(L"192.0.2.1"), S_OK);
    for (const size_t extra : {0, 1}) {
        SCOPED_TRACE(extra);
        // Stands in for the communicator: it fills the caller's window and reports each filling
        // through the callback, until the body is complete or the callback refuses.
        script.navigate = [&](NAVIGATE_REQUEST& request, NAVIGATE_CLIENT_INFO& info, IProgressWrapper&) {
            info.statusCode = 200;
            Put(info.headerText, L"HTTP/1.1 200 OK\r\n\r\n");
            for (size_t left = kMaxContent + extra; left > 0;) {
                HTTP_CONTENT_BUFFER& window = *request.contentBuffer;
                // Never more than the free space in the window. The loop relies on the callback to
                // empty it, since a full window would leave nothing to add.
                const auto piece = static_cast<DWORD>(std::min<size_t>(left, window.ulCapacity - window.ulUsed));
                std::memset(window.pBuffer + window.ulUsed, 'x', piece);
                window.ulUsed += piece;
                left -= piece;
                if (request.readContentCallback->OnContent(&window, request.readContentParam) != S_OK)
                    return E_ABORT;
            }
            return S_OK;
        };
        const auto client = MakeDisposable<CHTTPClient>(connection.get());
        CHTTPNavigateParams params = Request(L"/page");
        CBodyCounter body(params);
        EXPECT_EQ(client->Navigate(&params, nullptr), extra == 0 ? S_OK : Error_Fail);
        // The count is the same in both cases: the byte beyond the bound makes the request fail
        // and does not reach the caller.
        EXPECT_EQ(body.length, kMaxContent);
    }
}

} // namespace TransportTests
