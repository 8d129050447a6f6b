/*
 * Checks the operation names in the log by running one chunked POST over a pipe and a few calls on
 * a stub, then searching the captured text. Names of operations must appear on entry and on exit,
 * and names of internal helpers must not appear at all. The capture starts first, so that it sees
 * the creation of the client too.
 */
#include "iostack/HTTPClientFactory.h"
#include "iostack/IOStub.h"
#include "tests/iostack/PipeDevice.h"
#include "tests/support/LogCapture.h"

namespace TransportTests {

// Where a helper does a part of an operation of the client, the lines bear the client's operation.
TEST(LogNames, AreThoseOfTheOperations)
{
    const TestSupport::CLogCapture log;
    CPipeDevice pipe;
    const auto connection = pipe.Connect();
    const DisposablePtr<IHTTPClient> client(CreateHTTPClient(connection.get()));
    ASSERT_TRUE(client);
    CHTTPNavigateParams params = Request(L"/chunked", HTTP_METHOD_POST);
    // The answer is already in the pipe before the request goes out, and a drain would read it
    // away.
    params.SetFlags(NAVIGATE_FLAG_NO_DRAIN);
    SetBody(params, "<sent/>");
    pipe.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n");
    ASSERT_EQ(client->Navigate(&params, nullptr), S_OK);

    const auto stub = MakeDisposable<XVTest::CIOStub>();
    const DisposablePtr<IDeviceConnection> clone(stub->Clone());
    stub->Initialize(L"192.0.2.1", false);
    stub->Initialize(nullptr, {});
    stub->IsHTTPCapable();
    stub->IsOpen();

    const std::wstring text = log.Text();
    for (const wchar_t* shown :
         {L"XVIOStack::CreateHTTPClient", L"CHTTPClient::BuildRequest", L"CHTTPClient::SendRequest",
          L"CHTTPClient::SendData", L"CHTTPClient::ReadResponse", L"CHTTPClient::ReadHeader",
          L"CHTTPClient::ParseResponseHeader", L"CHTTPClient::ParseStatusFromHeader",
          L"CHTTPClient::ReadContentChunked", L"CHTTPClient::ReadData", L"CHTTPClient::CopyDataToContentBuffer",
          L"CIOStub::Clone", L"CIOStub::IsHTTPCapable", L"CIOStub::IsOpen"}) {
        // Tag and line end enclose the name, so a longer name that merely contains it does not
        // match.
        for (const wchar_t* tag : {L"(->) ", L"(<-) "})
            EXPECT_NE(text.find(tag + std::wstring(shown) + L"\r\n"), std::wstring::npos) << tag << shown;
    }
    size_t initializations = 0;
    // The increment moves past the start of the last match; without it the same line would be
    // found for ever.
    for (size_t at = 0; (at = text.find(L"(->) CIOStub::Initialize\r\n", at)) != std::wstring::npos; ++at)
        ++initializations;
    EXPECT_EQ(initializations, 2U);
    for (const wchar_t* helper :
         {L"CHTTPResponseReader::", L"HTTPResponseHeader::", L"CHTTPContent::", L"ReadChunkSize"})
        EXPECT_EQ(text.find(helper), std::wstring::npos) << helper;
}

} // namespace TransportTests
