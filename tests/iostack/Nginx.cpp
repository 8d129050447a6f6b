// The driver's HTTP client, and the rig's communicator, against a web server that is not ours. with-nginx starts it.

#include "rig/socketconnection/SocketConnection.h"
#include "tests/iostack/StandIn.h"

namespace TransportTests {

enum class Road { OwnClient, Communicator };

// Each test runs once for each road: a CHTTPClient sits either on a plain socket or on the
// connection that Connect makes, and apart from the URI of the PUT test both roads have to meet
// the same expectations.
class Nginx : public CWithStandIn, public testing::WithParamInterface<Road> {
protected:
    void SetUp() override
    {
        // Without the port the ASSERT ends SetUp, and gtest then leaves out the body of the test,
        // which would otherwise use a null client.
        const wchar_t* port = _wgetenv(L"NGINX_PORT");
        ASSERT_TRUE(port) << "these tests run under with-nginx";
        const std::wstring address = std::wstring(L"127.0.0.1:") + port;
        if (GetParam() == Road::OwnClient) {
            connection = MakeDisposable<Rig::CSocketConnection>();
            ASSERT_EQ(connection->Initialize(address.c_str()), S_OK);
        } else {
            connection = Connect(address);
        }

        // One session, so that each exchange of the own client meets what the last one left in the socket.
        client = MakeDisposable<CHTTPClient>(connection.get());
        ASSERT_EQ(client->OpenSession(nullptr, 0), S_OK);
        // Each line is its number and a line feed, 9*2 + 90*3 + 900*4 + 9000*5 + 40001*6 = 288894
        // bytes in all, and the server's numbers.txt has to match them byte for byte.
        for (int number = 1; number <= 50000; ++number)
            numbers += std::to_string(number) + '\n';
    }

    int Get(const wchar_t* uri)
    {
        // Navigate tells only whether the exchange came about: a 401 or 404 is S_OK here and shows
        // in the status code.
        EXPECT_EQ(client->Navigate(uri, HTTP_METHOD_GET, nullptr), S_OK);
        return client->GetStatusCode();
    }

    // Declared before the client, which is given a plain pointer to it, so that the client is
    // destroyed first.
    DisposablePtr<IDeviceConnection> connection;
    DisposablePtr<CHTTPClient> client;
    std::string numbers;
};

INSTANTIATE_TEST_SUITE_P(, Nginx, testing::Values(Road::OwnClient, Road::Communicator));

TEST_P(Nginx, BodiesArriveInBothFramingsAlsoAfterAnError)
{
    EXPECT_EQ(Get(L"/chunked/numbers.txt"), 200);
    EXPECT_STREQ(client->GetHeaderEntry(L"Transfer-Encoding"), L"chunked");
    // Compared inside EXPECT_TRUE, so that a mismatch does not print both long texts.
    EXPECT_TRUE(BodyOf(*client) == numbers);

    EXPECT_EQ(Get(L"/fixed/missing"), 404);
    EXPECT_EQ(Get(L"/fixed/numbers.txt"), 200);
    EXPECT_EQ(client->GetHeaderEntry(L"Transfer-Encoding"), nullptr);
    EXPECT_TRUE(BodyOf(*client) == numbers);

    CHTTPNavigateParams conditional = Request(L"/fixed/numbers.txt");
    // The tag belongs to the answer just received, so it is fetched before the next Navigate
    // replaces that answer.
    conditional.AddExtraHeader(L"If-None-Match", client->GetHeaderEntry(L"ETag"));
    EXPECT_EQ(client->Navigate(&conditional, nullptr), S_OK);
    EXPECT_EQ(client->GetStatusCode(), 304);

    EXPECT_TRUE(StreamPage(*connection, L"/chunked/numbers.txt", 10000).bytes == numbers);
    // The low word of this code is the HTTP status: 0x194 = 404.
    EXPECT_EQ(StreamPage(*connection, L"/fixed/missing", 10000).result, static_cast<HRESULT>(0x80190194));
    // Served as text, which says nothing of what a page is.
    const Outcome labelled = StreamPage(*connection, L"/fixed/numbers.txt", 10000);
    EXPECT_EQ(labelled.result, S_FALSE);
    EXPECT_TRUE(labelled.bytes == numbers);
}

TEST_P(Nginx, ABodyThatIsPutComesBack)
{
    // A PUT is answered with 201 where it creates the resource. Both roads may meet the same
    // server, so each has a URI of its own.
    const wchar_t* uri = GetParam() == Road::OwnClient ? L"/fixed/one" : L"/fixed/two";
    CHTTPNavigateParams put = Request(uri, HTTP_METHOD_PUT);
    SetBody(put, numbers);
    EXPECT_EQ(client->Navigate(&put, nullptr), S_OK);
    EXPECT_EQ(client->GetStatusCode(), 201);
    EXPECT_EQ(Get(uri), 200);
    EXPECT_TRUE(BodyOf(*client) == numbers);
}

TEST_P(Nginx, BasicAuthenticationNeedsTheRightPassword)
{
    client->SetUserName(L"scan");
    client->SetPassword(L"guess");
    EXPECT_EQ(Get(L"/private/numbers.txt"), 401);
    client->SetPassword(L"open sesame");
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Get(L"/private/numbers.txt"), 200);
        EXPECT_TRUE(BodyOf(*client) == numbers);
    }
}

TEST_P(Nginx, CredentialsFollowARedirectionOnlyWithinTheServer)
{
    client->SetUserName(L"scan");
    client->SetPassword(L"open sesame");
    const wchar_t* given = L"[Basic c2NhbjpvcGVuIHNlc2FtZQ==]";
    const std::pair<const wchar_t*, const wchar_t*> hops[] = {
        {L"/private/numbers.txt", given}, {L"/to-here", given}, {L"/to-there", L"[]"}, {L"/to-here", given}};
    // One params object, as a scan job keeps, so that the state of the first answer is carried through them all.
    CHTTPNavigateParams params;
    for (const auto& [uri, arrived] : hops) {
        SCOPED_TRACE(uri);
        params.SetURI(uri);
        EXPECT_EQ(client->Navigate(&params, nullptr), S_OK);
        // This compares pointers, not texts: it works because the rows repeat the variable `given`
        // itself.
        EXPECT_EQ(client->GetStatusCode(), arrived == given ? 200 : 401);
        EXPECT_STREQ(client->GetHeaderEntry(L"X-Authorization"), arrived);
    }
}

TEST_P(Nginx, ARedirectionIsFollowed)
{
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(Get(L"/moved"), 200);
        EXPECT_TRUE(BodyOf(*client) == numbers);
    }
    EXPECT_TRUE(connection->IsOpen());
}

} // namespace TransportTests
