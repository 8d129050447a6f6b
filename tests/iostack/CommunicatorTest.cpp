/*
 * Runs the client and its connections against a small socket server on the loopback address. The
 * server's thread serves one canned response for each connection, while the test thread navigates,
 * streams or moves plain bytes and compares result codes, content and what the server received.
 * The number of responses therefore has to match the number of connections that a test makes, or
 * asking for the requests would wait for a connection that never comes. A server's port is known
 * once it is constructed, so it is created before the connection or the announcement that names
 * it.
 */
#include "iostack/IOFactory.h"
#include "tests/iostack/FakeDevices.h"
#include "tests/iostack/StandIn.h"
#include "winapi/WinSockApi.h"

#include <future>

namespace TransportTests {

namespace {

// Takes one request on each connection to its loopback port, sends the next of its responses and hangs up.
class CCannedServer {
public:
    // The socket already listens when the constructor returns, so a client may connect before the
    // thread has reached accept.
    explicit CCannedServer(std::vector<std::string> responses)
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        // The port stays zero, which lets the system pick a free one; getsockname then reads the
        // chosen port back into the same structure.
        sockaddr_in address = {AF_INET};
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        int size = sizeof address;
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), size);
        listen(m_listener, 1);
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        // The lambda copies the responses, because the constructor's parameter is gone while the
        // thread still runs. A shared future lets Requests() be called more than once and return a
        // reference.
        m_requests = std::async(std::launch::async, [this, responses] { return Serve(responses); }).share();
    }

    ~CCannedServer()
    {
        // Closing the listener ends an accept that still waits, so Serve finishes even if fewer
        // connections came than there are responses. The wait has to follow the close, and the
        // thread must have ended before the cleanup and before the members it uses go away.
        closesocket(m_listener);
        m_requests.wait();
        WSACleanup();
    }

    std::wstring Address() const { return L"127.0.0.1:" + std::to_wstring(port); }
    // Waits until every response has been sent.
    const std::vector<std::string>& Requests() const { return m_requests.get(); }

    unsigned short port = 0;

private:
    std::vector<std::string> Serve(const std::vector<std::string>& responses) const
    {
        std::vector<std::string> requests;
        for (const std::string& response : responses) {
            const SOCKET peer = accept(m_listener, nullptr, nullptr);
            std::string& request = requests.emplace_back();
            // Stops at the end of the header, or when the peer closes or fails and recv yields no
            // byte. A body behind the header is not collected.
            for (char byte = 0; !request.ends_with(kHeaderEnd) && recv(peer, &byte, 1, 0) == 1;)
                request += byte;
            send(peer, response.data(), static_cast<int>(response.size()), 0);
            // The hang-up also marks the end of a body that has neither a length nor chunks.
            closesocket(peer);
        }
        return requests;
    }

    SOCKET m_listener = INVALID_SOCKET;
    std::shared_future<std::vector<std::string>> m_requests;
};

} // namespace

using Communicator = CWithStandIn;

TEST_F(Communicator, FindsAnInstalledDeviceOnceItIsAnnounced)
{
    // The fake is installed and its function has no address, so the connection goes by the serial
    // number CN123 and cannot open until that device is announced.
    CFakeNetworkDevice device;
    device.Offer(FunctionType_Scan, L"");
    const auto connection =
        DisposablePtr<IDeviceConnection>::Adopt(CIOFactory::CreateDeviceConnection(&device, {FunctionType_Scan}));
    ASSERT_TRUE(connection);
    const auto client = MakeDisposable<CHTTPClient>(connection.get());
    EXPECT_EQ(client->Navigate(L"/a", HTTP_METHOD_GET, nullptr), Error_Open_Fail);

    const CCannedServer server({Ok("found")});
    Rig::AnnounceDevice(L"CN123", server.port);
    EXPECT_EQ(client->Navigate(L"/a", HTTP_METHOD_GET, nullptr), S_OK);
    EXPECT_EQ(BodyOf(*client), "found");
    EXPECT_FALSE(connection->IsOpen());
}

TEST_F(Communicator, StreamsAPageToAnotherApartmentAndReportsOneThatIsCutShort)
{
    // The body has 25 bytes, which is 19 in the hexadecimal chunk size. With buffers of 10 bytes,
    // a page that is cut short delivers the two full buffers, 20 bytes, and loses the 5 bytes in
    // the third.
    const std::string body = "0123456789abcdefghijKLMNO";
    const std::string chunks = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n19\r\n" + body + "\r\n";
    // Each case holds the response, the final result and how many bytes of the body arrive. An
    // error status appears in the low word of the result: 0x1F4 is 500 and 0x191 is 401.
    const std::tuple<std::string, HRESULT, size_t> cases[] = {
        {"HTTP/1.1 100 Continue\r\n\r\n" + Ok(body), S_FALSE, 25},
        {chunks + "0\r\n\r\n", S_FALSE, 25},
        {"HTTP/1.1 200 OK\r\n\r\n" + body, S_FALSE, 25},
        {chunks, Error_Fail, 20},
        {"HTTP/1.1 200 OK\r\nContent-Length: 26\r\n\r\n" + body, Error_Fail, 20},
        {"garbage\r\n\r\n", Error_Fail, 0},
        {"HTTP/1.1 500 Oops\r\nContent-Length: 5\r\n\r\nsorry", 0x801901F4, 0},
        {"HTTP/1.1 401 Who\r\nContent-Length: 25\r\n\r\n" + body, 0x80190191, 0},
        // The communicator tells the status and the header before the body, which spans buffers, and none of it is
        // handed over.
        {"HTTP/1.1 500 Oops\r\nContent-Length: 25\r\n\r\n" + body, 0x801901F4, 0},
        {"HTTP/1.1 404 Not Found\r\nTransfer-Encoding: chunked\r\n\r\n19\r\n" + body + "\r\n0\r\n\r\n", 0x80190194, 0},
        {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 25\r\n\r\n" + body, Error_Fail, 0},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding : chunked\r\n\r\n19\r\n" + body + "\r\n0\r\n\r\n", Error_Fail, 0},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding:\r\n chunked\r\n\r\n19\r\n" + body + "\r\n0\r\n\r\n", Error_Fail, 0},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip\r\n\r\n19\r\n" + body + "\r\n0\r\n\r\n", Error_Fail, 0},
    };
    for (const auto& [response, expected, delivered] : cases) {
        SCOPED_TRACE(response);
        const CCannedServer server({response});
        // The temporary connection lives until the end of this statement and so outlasts the
        // transaction inside StreamPage.
        const Outcome outcome = StreamPage(*Connect(server.Address()), L"/page", 10);
        EXPECT_EQ(outcome.result, expected);
        EXPECT_EQ(outcome.bytes, body.substr(0, delivered));
    }
}

TEST_F(Communicator, AnswersADigestChallengeByItself)
{
    // The server hangs up after each response, so the answer to the challenge has to arrive on a
    // second connection. The challenge names no qop, so the digest involves no client nonce and
    // has a fixed value.
    const CCannedServer server({"HTTP/1.1 401 Who\r\nWWW-Authenticate: Digest realm=\"testrealm@host.com\", "
                                "nonce=dcd98b7102dd2f0e8b11d0f600bfb0c093\r\n\r\n",
                                Ok("welcome")});
    const auto client = MakeDisposable<CHTTPClient>(Connect(server.Address()).get());
    client->SetUserName(L"Mufasa");
    client->SetPassword(L"Circle Of Life");
    ASSERT_EQ(client->Navigate(L"/dir/index.html", HTTP_METHOD_GET, nullptr), S_OK);
    ASSERT_EQ(BodyOf(*client), "welcome");
    EXPECT_NE(server.Requests()[1].find("response=\"670fd8c2df070c60b045671b8b24ff02\""), std::string::npos);
}

TEST_F(Communicator, AlsoMovesPlainBytes)
{
    const CCannedServer server({"pong"});
    const auto connection = Connect(server.Address());
    EXPECT_EQ(Write(*connection, "not open"), IOError_Fail);
    ASSERT_EQ(connection->Open(nullptr), S_OK);

    // Silence until the time-out counts as success with no bytes, unlike the closed peer at the
    // end of this test.
    connection->SetReadTimeout(10);
    const Outcome silence = Read(*connection, 100);
    EXPECT_EQ(silence.result, S_OK);
    EXPECT_EQ(silence.bytes, "");

    // With the long time-out it is the progress that ends the next read, and that gives a failure.
    connection->SetReadTimeout(30000);
    CStoppingProgress stop([] { return true; });
    EXPECT_EQ(Read(*connection, 100, &stop).result, IOError_Fail);
    // The blank line matters, since the server answers only once it has seen the end of a header.
    EXPECT_EQ(Write(*connection, "ping\r\n\r\n"), S_OK);
    EXPECT_EQ(Read(*connection, 100).bytes, "pong");
    EXPECT_EQ(Read(*connection, 100).result, IOError_Fail);
}

} // namespace TransportTests
