// The driver's HTTP client against the Digest authentication of a web server that is not ours. with-apache starts it.

#include "iostack/ByteArray.h"
#include "rig/socketconnection/SocketConnection.h"
#include "tests/iostack/Helpers.h"

namespace TransportTests {

namespace {

// The nonce count of the Authorization line in a request, or "".
std::string NonceCountOf(const wchar_t* request)
{
    const std::wstring text = request;
    const size_t start = text.find(L", nc=");
    return start == std::wstring::npos ? "" : CharactersToBytes(text.substr(start + 5, 8));
}

} // namespace

// Each case runs below a root of the client: /counted/ refuses a nonce count that does not rise.
class Apache : public testing::TestWithParam<const wchar_t*> {
protected:
    void SetUp() override
    {
        const wchar_t* port = _wgetenv(L"APACHE_PORT");
        ASSERT_TRUE(port) << "these tests run under with-apache";
        connection = MakeDisposable<Rig::CSocketConnection>();
        ASSERT_EQ(connection->Initialize((std::wstring(L"127.0.0.1:") + port).c_str()), S_OK);
        client = MakeDisposable<CHTTPClient>(connection.get());
        client->SetRoot(GetParam());
        client->SetUserName(L"scan");
        client->SetPassword(L"open sesame");
        ASSERT_EQ(client->OpenSession(nullptr, 0), S_OK);
        for (int number = 1; number <= 50000; ++number)
            numbers += std::to_string(number) + '\n';
    }

    void TearDown() override
    {
        if (client) {
            EXPECT_EQ(client->CloseSession(), S_OK);
        }
    }

    // A body of its own for each request, which the server sends back.
    void Prepare(CHTTPNavigateParams& params, HTTPMethod method)
    {
        params.SetHTTPRequestMethod(method);
        params.SetURI(method == HTTP_METHOD_POST ? L"/echo" : L"/numbers.txt");
        body = "<job number=\"" + std::to_string(++requests) + "\"/>";
        if (method == HTTP_METHOD_POST)
            SetBody(params, body);
        else
            params.SetData(nullptr);
    }

    std::string Expected(HTTPMethod method) const { return method == HTTP_METHOD_POST ? body : numbers; }

    DisposablePtr<IDeviceConnection> connection;
    DisposablePtr<CHTTPClient> client;
    std::string numbers;
    std::string body;
    int requests = 0;
};

INSTANTIATE_TEST_SUITE_P(, Apache, testing::Values(L"/counted", L"/plain"));

TEST_P(Apache, DigestNeedsTheRightPasswordOnAGetAndOnAPost)
{
    for (const HTTPMethod method : {HTTP_METHOD_GET, HTTP_METHOD_POST}) {
        for (const bool right : {false, true}) {
            SCOPED_TRACE(testing::Message() << method << right);
            client->SetPassword(right ? L"open sesame" : L"guess");
            CHTTPNavigateParams params;
            Prepare(params, method);
            ASSERT_EQ(client->Navigate(&params, nullptr), S_OK);
            EXPECT_TRUE(params.TriedAuthenticating());
            EXPECT_EQ(client->GetStatusCode(), right ? 200 : 401);
            if (right) {
                EXPECT_TRUE(BodyOf(*client) == Expected(method));
            }
        }
    }
}

TEST_P(Apache, OneNonceServesRequestsInARowAsItsCountRisesAndANewOneCountsAfresh)
{
    // One params object, as a scan job keeps: only the first request meets a challenge.
    CHTTPNavigateParams params;
    const HTTPMethod methods[] = {HTTP_METHOD_GET, HTTP_METHOD_POST, HTTP_METHOD_POST, HTTP_METHOD_GET};
    for (const HTTPMethod& method : methods) {
        const std::string count = "0000000" + std::to_string(&method - methods + 1);
        SCOPED_TRACE(count);
        Prepare(params, method);
        ASSERT_EQ(client->Navigate(&params, nullptr), S_OK);
        EXPECT_EQ(client->GetStatusCode(), 200);
        EXPECT_TRUE(BodyOf(*client) == Expected(method));
        EXPECT_EQ(NonceCountOf(client->GetRequest()), count);
    }

    // A nonce that the server does not know, as when it has grown old, is refused once, and the server's next one
    // starts its own count.
    params.SetNonce(L"forgotten");
    Prepare(params, HTTP_METHOD_GET);
    ASSERT_EQ(client->Navigate(&params, nullptr), S_OK);
    EXPECT_EQ(client->GetStatusCode(), 401);
    Prepare(params, HTTP_METHOD_POST);
    ASSERT_EQ(client->Navigate(&params, nullptr), S_OK);
    EXPECT_EQ(client->GetStatusCode(), 200);
    EXPECT_TRUE(BodyOf(*client) == Expected(HTTP_METHOD_POST));
    EXPECT_EQ(NonceCountOf(client->GetRequest()), "00000001");
}

// A nonce that has grown old is called stale, and the request is answered at once with the new one.
using ApacheAging = Apache;

INSTANTIATE_TEST_SUITE_P(, ApacheAging, testing::Values(L"/aging"));

TEST_P(ApacheAging, ARequestWithANonceThatHasGrownOldIsAnsweredWithTheNewOne)
{
    CHTTPNavigateParams params;
    Prepare(params, HTTP_METHOD_GET);
    ASSERT_EQ(client->Navigate(&params, nullptr), S_OK);
    ASSERT_EQ(client->GetStatusCode(), 200);
    const std::wstring first = params.GetNonce();

    // The server's clock counts in whole seconds.
    Sleep(2500);
    Prepare(params, HTTP_METHOD_POST);
    ASSERT_EQ(client->Navigate(&params, nullptr), S_OK);
    EXPECT_EQ(client->GetStatusCode(), 200);
    EXPECT_TRUE(BodyOf(*client) == Expected(HTTP_METHOD_POST));
    EXPECT_NE(params.GetNonce(), first);
    EXPECT_EQ(NonceCountOf(client->GetRequest()), "00000001");
}

} // namespace TransportTests
