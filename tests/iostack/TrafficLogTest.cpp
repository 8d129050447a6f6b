/*
 * Puts an HTTP exchange through a pipe that plays the device and searches the captured log, then
 * feeds a header to the trace renderer in two pieces. The first test checks which bytes of an
 * exchange reach the log, the second that a credential's value stays out wherever one piece ends
 * and the next begins.
 */
#include "iostack/TrafficTrace.h"
#include "tests/iostack/PipeDevice.h"
#include "tests/support/LogCapture.h"

namespace TransportTests {

TEST(TrafficLog, ShowsTheBytesThatMovedAndNoCredentials)
{
    const TestSupport::CLogCapture log;
    CPipeDevice pipe;
    const auto connection = pipe.Connect();
    const auto client = MakeDisposable<CHTTPClient>(connection.get());
    client->SetUserName(L"Aladdin");
    client->SetPassword(L"open sesame");
    CHTTPNavigateParams params = Request(L"/visible", HTTP_METHOD_PUT);
    params.SetAuthScheme(HTTP_AUTH_BASIC);
    params.SetFlags(NAVIGATE_FLAG_NO_DRAIN);
    // The view covers the 7 bytes of <sent/> inside a longer literal, so a log that ran on to the
    // terminating zero would show <beyond/>.
    SetBody(params, std::string_view("<sent/><beyond/>").substr(0, 7));
    pipe.Send(Ok("<answer/>"));
    ASSERT_EQ(client->Navigate(&params, nullptr), S_OK);
    ASSERT_NE(pipe.Receive().find("QWxhZGRpbjpvcGVuIHNlc2FtZQ=="), std::string::npos);

    const std::wstring text = log.Text();
    for (const wchar_t* shown : {L"PUT /visible", L"Authorization:", L"HOST:", L"<sent/>", L"<answer/>"})
        EXPECT_NE(text.find(shown), std::wstring::npos) << shown;
    for (const wchar_t* hidden : {L"QWxh", L"sesame", L"<beyond/>"})
        EXPECT_EQ(text.find(hidden), std::wstring::npos) << hidden;
}

TEST(TrafficLog, HidesACredentialWhereverAWriteEnds)
{
    // The doubled "au" makes a match that began at the first "au" fail at the third letter and
    // start over there.
    const std::string header = "A: 1\r\nauAUTHORIZATION: secret\r\nB: 2\r\n";
    for (DWORD split = 0; split <= header.size(); ++split) {
        CTrafficTrace trace;
        std::string text = trace.Render(AsBytes(header.data()), split);
        text += trace.Render(AsBytes(header.data()) + split, static_cast<DWORD>(header.size()) - split);
        EXPECT_EQ(text, "A: 1\r\nauAUTHORIZATION:\r\nB: 2\r\n");
    }
}

} // namespace TransportTests
