// The simulated device judges the driver, so it must itself be strict, and must outlive any client.

#include "rig/scanner/Scanner.h"

#include "rig/scanner/Documents.h"
#include "winapi/Handles.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <thread>
#include <tuple>

namespace Rig {
namespace {

using namespace std::chrono_literals;

// Each fixture test runs once for each of these: the device's USB side is a named pipe here, its
// network side a loopback socket.
enum class Port { Usb, Network };

struct Reply {
    int status = 0; // 0 when the connection ended first
    std::string head;
    std::string body;
};

// A bare client, for bodies of fixed length.
class CClient {
public:
    // Fills just one of the two handles, and File() picks that one for all later traffic. A
    // connection that can't be made isn't reported here. It shows in the first reply, whose status
    // stays 0.
    CClient(const CScanner& scanner, Port port)
    {
        if (port == Port::Usb) {
            m_pipe.reset(CreateFileW(scanner.PipeName().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     OPEN_EXISTING, 0, nullptr));
            return;
        }
        sockaddr_in address{AF_INET, htons(scanner.Port())};
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Made without the overlapped flag, which a plain socket() call would set. That lets
        // ReadFile and WriteFile use it like the pipe, without an OVERLAPPED structure.
        m_socket.reset(WSASocketW(AF_INET, SOCK_STREAM, 0, nullptr, 0, 0));
        connect(m_socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address));
    }

    void Send(const std::string& bytes)
    {
        DWORD written = 0;
        WriteFile(File(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }

    // Takes one byte at a time so as to stop right behind the blank line. The body is then still
    // unread for Receive or ReceiveChunks. If the connection ends first, the partial head is kept
    // and the status stays 0.
    Reply ReceiveHead()
    {
        Reply reply;
        while (!reply.head.ends_with("\r\n\r\n")) {
            if (!Read(reply.head, 1))
                return reply;
        }
        // The size of the literal is 9, since it counts the terminating null, and that makes up
        // for the space. In "HTTP/1.1 201 Created" the number therefore starts at index 9, and
        // stoi stops at the next space.
        reply.status = std::stoi(reply.head.substr(sizeof("HTTP/1.1")));
        return reply;
    }

    Reply Receive()
    {
        Reply reply = ReceiveHead();
        if (reply.status == 0)
            return reply;
        const std::string length = Header(reply, "Content-Length");
        const size_t size = length.empty() ? 0 : std::stoul(length);
        // Asks only for what is still due, so nothing of a later reply is swallowed. When the
        // connection ends early the body stays shorter than announced, and the unplugging test
        // measures just that.
        while (reply.body.size() < size && Read(reply.body, size - reply.body.size())) {
        }
        return reply;
    }

    Reply Ask(const std::string& request)
    {
        Send(request);
        return Receive();
    }

    // A chunked body up to its last chunk, without its framing.
    std::string ReceiveChunks()
    {
        std::string framed;
        // The marker begins with the line end of the chunk before, so a chunk with data has to
        // precede the last one. Reads here may take in more than one chunk at once.
        while (!framed.ends_with("\r\n0\r\n\r\n") && Read(framed, 100000)) {
        }
        std::string body;
        for (size_t at = 0;;) {
            const size_t lineEnd = framed.find("\r\n", at);
            if (lineEnd == std::string::npos)
                return body;
            // Chunk sizes are hexadecimal. For "5\r\nhello\r\n0\r\n\r\n" the line ends at 1, the
            // data is taken from 3, and the next size line is at 3 + 5 + 2 = 10, where the 0 ends
            // the loop. Framing that was cut off yields what was gathered so far.
            const size_t size = std::stoul(framed.substr(at, lineEnd - at), nullptr, 16);
            if (size == 0)
                return body;
            body.append(framed, lineEnd + 2, size);
            at = lineEnd + 2 + size + 2;
        }
    }

    // Waits until a byte or the end arrives, so the body must have been read whole before. A byte
    // that does arrive is lost.
    bool HasEnded()
    {
        std::string rest;
        return !Read(rest, 1);
    }

    static std::string Header(const Reply& reply, const std::string& name)
    {
        const size_t at = reply.head.find(name + ": ");
        // For a missing field this sum wraps round, but the check below then returns an empty text
        // without using it. The name must be spelt as the device writes it, as the search minds
        // case.
        const size_t start = at + name.size() + 2;
        return at == std::string::npos ? "" : reply.head.substr(start, reply.head.find('\r', start) - start);
    }

private:
    HANDLE File() const { return m_socket ? reinterpret_cast<HANDLE>(m_socket.get()) : m_pipe.get(); }

    // Makes a single blocking call that may bring fewer bytes than asked for, hence the loops in
    // the callers. False means that the connection has ended or failed.
    bool Read(std::string& into, size_t size)
    {
        std::string piece(std::min<size_t>(size, 100000), '\0');
        DWORD read = 0;
        const BOOL succeeded = ReadFile(File(), piece.data(), static_cast<DWORD>(piece.size()), &read, nullptr);
        into.append(piece, 0, read);
        return succeeded && read != 0;
    }

    XVWinApi::TUniqueResource<HANDLE, ::CloseHandle> m_pipe;
    XVWinApi::TUniqueResource<SOCKET, ::closesocket> m_socket;
};

// The HOST field may be empty but has to be there, as the device answers 400 without it. Each line
// in `headers` must bring its own line end.
std::string Get(const std::string& target, const std::string& headers = {})
{
    return "GET " + target + " HTTP/1.1\r\nHOST: \r\n" + headers + "\r\n";
}

std::string WithDocument(const std::string& methodAndTarget, const std::string& document)
{
    return methodAndTarget +
           " HTTP/1.1\r\nHOST: \r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(document.size()) +
           "\r\n\r\n" + document;
}

// A job for 1000 x 1000 grey pixels, with each `from` in its settings replaced.
std::string PostJob(const std::string& from = {}, const std::string& to = {})
{
    std::string settings = "<ScanSettings xmlns='" + SchemaNamespace("/vtq/scan/2008/08/19") + "'>" +
                           "<XResolution>300</XResolution><YResolution>300</YResolution><XStart>0</XStart>"
                           "<YStart>0</YStart><Width>1000</Width><Height>1000</Height><Format>Raw</Format>"
                           "<ColorSpace>Gray</ColorSpace><BitDepth>8</BitDepth><InputSource>Platen</InputSource>"
                           "</ScanSettings>";
    // The search goes on behind the inserted text. Otherwise replacing "</Width>" by
    // "</Width>text" would find its own result for ever. An empty `from` leaves the settings as
    // they are. The length is computed afterwards, so it fits the altered document.
    for (size_t at = 0; !from.empty() && (at = settings.find(from, at)) != std::string::npos; at += to.size())
        settings.replace(at, from.size(), to);
    return WithDocument("POST /Scan/Jobs", settings);
}

class SimulatedScanner : public testing::TestWithParam<Port> {
protected:
    SimulatedScanner() { m_scanner.LoadPlaten(m_page); }

    CClient Connect() { return {m_scanner, GetParam()}; }

    // `id` must be the number that the device gives out next, counted from 1 for each new scanner.
    // Thus it also checks how many jobs were accepted before.
    void ExpectAJobWorks(const std::string& id)
    {
        CClient client = Connect();
        ASSERT_EQ(client.Ask(PostJob()).status, 201);
        // Where char is signed, a byte of 200 arrives as -56, so the loaded byte is cast before
        // the two are compared. Bodies of different length are unequal too.
        EXPECT_TRUE(std::ranges::equal(client.Ask(Get("/Scan/Jobs/" + id + "/Pages/1")).body, *m_page.data,
                                       [](char sent, std::uint8_t loaded) { return sent == char(loaded); }));
        EXPECT_EQ(m_scanner.JobState(), "Completed");
    }

    // Declared before the scanner, so the page is built first and destroyed last.
    const Page m_page = NoisePage(ColorMode::Gray, 1000, 1000);
    CScanner m_scanner{{.preparingReads = 0, .abandonedJobTimeout = 0ms}};
};

INSTANTIATE_TEST_SUITE_P(, SimulatedScanner, testing::Values(Port::Usb, Port::Network));

TEST_P(SimulatedScanner, RefusesWhatIsMalformedOrOutOfPlace)
{
    // Apart from the 404s, the job cases change one detail of a request that would otherwise
    // succeed. The last one is well formed, but it asks for colour while the platen holds a grey
    // page, which gives 409. A replacement such as ">0<" hits both offsets at once.
    const std::pair<std::string, int> cases[] = {
        {"GET /Scan/Status HTTP/1.1\r\n\r\n", 400},
        {"GET /Scan/Status HTTP/1.0\r\nHOST: \r\n\r\n", 400},
        {"GET  /Scan/Status HTTP/1.1\r\nHOST: \r\n\r\n", 400},
        {Get("/Scan/Status", "Host: again\r\n"), 400},
        {Get("/Scan/Nothing"), 404},
        {WithDocument("PUT /Scan/Status", "<a/>"), 404},
        {PostJob("</Width>", "</Height>"), 400},
        {PostJob("<Width>", "<Width xsi:nil='false'>"), 400},
        {PostJob("<Width>", "<Width a='1' a='1'>"), 400},
        {PostJob("<Width>", "<Width a='&'>"), 400},
        {PostJob("</Width>", "</Width>text"), 400},
        {PostJob("</Width>", "<Inch/></Width>"), 400},
        {PostJob("2008/08/19", "2008/08/20"), 400},
        {PostJob("<XStart>0</XStart>", ""), 400},
        {PostJob("</InputSource>", "</InputSource><Colour/>"), 400},
        {PostJob(">0<", ">-1<"), 400},
        {PostJob(">300<", ">301<"), 400},
        {PostJob(">8<", ">1<"), 400},
        {PostJob("<Width>1000", "<Width>2551"), 400},
        {PostJob("</InputSource>", "</InputSource><AdfOptions><AdfOption>Duplex</AdfOption></AdfOptions>"), 400},
        {PostJob("Gray", "Color"), 409},
    };
    size_t refusals = 0;
    for (const auto& [request, status] : cases) {
        SCOPED_TRACE(request);
        EXPECT_EQ(Connect().Ask(request).status, status);
        // Every case must add exactly one refusal, so none goes unrecorded or is counted twice.
        EXPECT_EQ(m_scanner.Refusals().size(), ++refusals);
    }
    // Number 1 is still free only if none of the refused requests created a job.
    ExpectAJobWorks("1");
}

TEST_P(SimulatedScanner, ServesTheNextClientWhenOneHasVanished)
{
    // The client is a temporary and is gone at the end of this statement, which leaves job 1
    // without anyone to fetch it.
    EXPECT_EQ(Connect().Ask(PostJob()).status, 201);
    {
        CClient client = Connect();
        EXPECT_EQ(client.Ask(PostJob()).status, 201);
        // Limited to one time, so that the page of job 3 below is not stalled as well.
        m_scanner.Inject(Fault::Stall, {.times = 1});
        client.Send(Get("/Scan/Jobs/2/Pages/1"));
        // Posting the job was answered with 201, so a 200 at the end of the log belongs to the
        // page. Only then may the client go, or it would vanish before the device had begun to
        // answer.
        while (m_scanner.Log().back().status != 200)
            std::this_thread::yield();
    }
    // The device finds out about the loss in its own time, so the state is polled before the next
    // job is posted.
    while (m_scanner.JobState() != "Canceled")
        std::this_thread::yield();
    ExpectAJobWorks("3");
}

// Each of these faults sends the page whole in chunks, under the field that it names. Where a reader may find no
// length in the header, the device ends the connection behind the body if the client has asked for that.
TEST_P(SimulatedScanner, FramesThePageAsItsFaultSays)
{
    // The last member tells whether the end of the connection is checked. Where it is false, the
    // test makes no claim either way.
    const std::tuple<Fault, std::string, bool> cases[] = {
        {Fault::FoldedChunked, "\r\nTransfer-Encoding:\r\n chunked\r\n", true},
        {Fault::FoldedIdentityChunked, "\r\nTransfer-Encoding: identity\r\n , chunked\r\nContent-Length: 1000000\r\n",
         false},
        {Fault::ChunkedGzip, "\r\nTransfer-Encoding: chunked, gzip\r\n", true},
        {Fault::FoldedChunkedGzip, "\r\nTransfer-Encoding: chunked\r\n , gzip\r\n", false},
        {Fault::ChunkedThenGzip, "\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: gzip\r\n", false},
        {Fault::VerticalTabChunked, "\r\nTransfer-Encoding\v: chunked\r\n", true},
        {Fault::FormFeedChunked, "\r\nTransfer-Encoding\f: chunked\r\n", true},
        {Fault::ColonlessChunked, "\r\nTransfer-Encoding chunked\r\n", true},
    };
    unsigned job = 0;
    for (const auto& [fault, field, endsTheConnection] : cases) {
        SCOPED_TRACE(field);
        m_scanner.Inject(fault);
        CClient client = Connect();
        ASSERT_EQ(client.Ask(PostJob()).status, 201);
        // The scanner is new for this test and every round posts one job, so the counter matches
        // the device's numbers, from 1 to 8.
        client.Send(Get("/Scan/Jobs/" + std::to_string(++job) + "/Pages/1", "Connection: close\r\n"));
        // Receive would go by Content-Length, which one of the faults sends along with a chunked
        // body. Here the head and the chunks are read separately.
        const Reply reply = client.ReceiveHead();
        EXPECT_EQ(reply.status, 200);
        EXPECT_NE(reply.head.find(field), std::string::npos) << reply.head;
        EXPECT_TRUE(std::ranges::equal(client.ReceiveChunks(), *m_page.data,
                                       [](char sent, std::uint8_t loaded) { return sent == char(loaded); }));
        if (endsTheConnection) {
            EXPECT_TRUE(client.HasEnded());
        }
        EXPECT_EQ(m_scanner.JobState(), "Completed");
    }
}

TEST_P(SimulatedScanner, IsGoneFromMidPageUntilPluggedInAgain)
{
    m_scanner.Inject(Fault::Unplug);
    CClient client = Connect();
    client.Ask(PostJob());
    // The read loop gives up when the connection ends, so the body holds just the half that was
    // sent.
    EXPECT_EQ(client.Ask(Get("/Scan/Jobs/1/Pages/1")).body.size(), m_page.data->size() / 2);
    // With the device gone nothing answers, and the reply keeps its initial status of 0.
    EXPECT_EQ(Connect().Ask(Get("/Scan/Status")).status, 0);
    m_scanner.LiftFault();
    // The interrupted job has used up number 1.
    ExpectAJobWorks("2");
}

TEST_P(SimulatedScanner, BreaksJustTheChosenExchange)
{
    const Reply good = Connect().Ask(Get("/Scan/Status"));
    for (const auto& [breakage, status] :
         {std::pair(Breakage::ConnectionLost, 0), {Breakage::ErrorStatus, 500}, {Breakage::GarbledBody, 200}}) {
        // The count starts anew with this call: the first exchange after it is good, the second is
        // broken and the third is good again. A lost connection leaves status 0 and an empty body,
        // which differs from the good one.
        m_scanner.BreakExchange(2, breakage);
        EXPECT_EQ(Connect().Ask(Get("/Scan/Status")).body, good.body);
        const Reply broken = Connect().Ask(Get("/Scan/Status"));
        EXPECT_EQ(broken.status, status);
        EXPECT_NE(broken.body, good.body);
        EXPECT_EQ(Connect().Ask(Get("/Scan/Status")).body, good.body);
    }
}

TEST_P(SimulatedScanner, HoldsALongPollUntilTheEventTableChanges)
{
    CClient client = Connect();
    const std::string destination = "<WalkupScanToCompDestination xmlns='" +
                                    SchemaNamespace("/kosm/walkupscan/2010/09/28") + "'><Hostname xmlns='" +
                                    SchemaNamespace("/dictionaries/2009/04/06") +
                                    "'>PC</Hostname><LinkType>USB</LinkType></WalkupScanToCompDestination>";
    ASSERT_EQ(client.Ask(WithDocument("POST /WalkupScanToComp/WalkupScanToCompDestinations", destination)).status, 201);
    // The ETag stands for the table as the client last saw it. As long as it still matches, the
    // device has nothing new to send, and the short poll below ends with 304.
    const std::string known =
        "If-None-Match: " + CClient::Header(client.Ask(Get("/EventMgmt/EventTable")), "ETag") + "\r\n";
    EXPECT_EQ(client.Ask(Get("/EventMgmt/EventTable?timeout=1", known)).status, 304);

    client.Send(Get("/EventMgmt/EventTable?timeout=6000", known));
    // Fetching the ETag was the first request and the short poll the second, so the third is the
    // long poll. Pressing the button before it has arrived would not test the waiting.
    while (m_scanner.CountRequests("GET", "/EventMgmt") < 3)
        std::this_thread::yield();
    m_scanner.PressScan();
    EXPECT_NE(client.Receive().body.find(m_scanner.Destinations().at(0).uri), std::string::npos);
}

} // namespace
} // namespace Rig
