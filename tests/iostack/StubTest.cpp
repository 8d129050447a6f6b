/*
 * Checks a stub connection that answers HTTP requests from files in a temporary folder, mostly
 * through an HTTP client placed on top of it. A test writes files, sets switches on the stub and
 * compares what the client returns. One test leaves the client out and writes and reads raw bytes,
 * to see the stub's states between the parts of a request. The last test needs no files and checks
 * which connections the factory makes.
 */
#include "iostack/HTTPStatus.h"
#include "iostack/IOFactory.h"
#include "iostack/IOStub.h"
#include "tests/iostack/FakeDevices.h"
#include "tests/iostack/Helpers.h"
#include "tests/support/Sandbox.h"

namespace TransportTests {

using TestSupport::WriteBytes;
using namespace XVTest;

// GoogleTest builds a new fixture for each test, so switches and queued files never carry over to
// the next one.
class Stub : public testing::Test {
protected:
    Stub()
    {
        // The root is a subfolder, which leaves room in the temporary folder for files that lie
        // outside it.
        stub->SetResponseFilePath((folder / L"site").c_str());
        stub->SetFileIncludesHeader(false);
    }

    // A failed request yields the text "(failed)", so no test file may have that as its body.
    std::string Get(const wchar_t* uri)
    {
        return client->Navigate(uri, HTTP_METHOD_GET, nullptr) == S_OK ? BodyOf(*client) : "(failed)";
    }

    // Members are destroyed in reverse order: the client goes before the stub it points to, and
    // the folder goes last.
    TestSupport::CTempFolder folder;
    DisposablePtr<CIOStub> stub = MakeDisposable<CIOStub>();
    DisposablePtr<CHTTPClient> client = MakeDisposable<CHTTPClient>(stub.get());
};

TEST_F(Stub, AnswersFromFilesWithOrWithoutTheirOwnHeader)
{
    WriteBytes(folder / L"site\\DevMgmt\\DiscoveryTree.xml", "<tree/>");
    // This file is a whole response although the switch is off; only its body may come back, and
    // the query is no part of the file name.
    WriteBytes(folder / L"site\\Scan\\Status", Ok("own header"));
    EXPECT_EQ(Get(L"/DevMgmt/DiscoveryTree.xml"), "<tree/>");
    EXPECT_STREQ(client->GetContentType(), L"text/xml");
    EXPECT_EQ(Get(L"/Scan/Status?query"), "own header");
    EXPECT_EQ(Get(L"/missing"), "(failed)");

    // Now the file must bring its own header. "<tree/>" has none and goes out unchanged, so the
    // client cannot take it for an answer.
    stub->SetFileIncludesHeader(true);
    EXPECT_EQ(Get(L"/DevMgmt/DiscoveryTree.xml"), "(failed)");
    EXPECT_EQ(AsText(stub->GetResponse(), stub->GetResponseLen()), "<tree/>");
}

// A stub that speaks HTTP itself calls each callback of the params once, without the caller's value; the ring of a
// page takes that, and fails the page, which has no status.
TEST_F(Stub, ThatSpeaksHTTPCallsThePagesCallbacksWithoutTheirValue)
{
    stub->SetIsHTTPCapableResult(true);
    stub->SetInvokeNavigateCallbacks(true);
    const Outcome outcome = StreamPage(*stub, L"/page", 10);
    EXPECT_EQ(outcome.result, ResultFromStatus(0));
    EXPECT_EQ(outcome.bytes, "");
}

TEST_F(Stub, AUriReachesNoFileOutsideTheFolder)
{
    WriteBytes(folder / L"site\\sub\\inside", "inside");
    WriteBytes(folder / L"secret", "secret");
    // The name site2 begins with site, so comparing the paths as bare text prefixes would wrongly
    // let this file through.
    WriteBytes(folder / L"site2\\secret", "secret");
    EXPECT_EQ(Get(L"/sub/../sub/inside"), "inside");
    for (const wchar_t* uri : {L"/../secret", L"/sub/../../secret", L"/..\\secret", L"../secret", L"/../site2/secret"})
        EXPECT_EQ(Get(uri), "(failed)") << uri;
}

TEST_F(Stub, QueuedFilesAnswerInTurnAndTheLastOneStays)
{
    for (const std::string name : {"first", "second"}) {
        const std::wstring file(name.begin(), name.end());
        WriteBytes(folder / (L"site\\" + file), name);
        stub->QueueUriToFileMapEntry(HTTP_METHOD_GET, L"/a", file.c_str());
    }
    for (const char* expected : {"first", "second", "second"})
        EXPECT_EQ(Get(L"/a"), expected);
    // No file is named "a", so without the queue the request finds nothing.
    stub->ClearUriToFileMapEntries(HTTP_METHOD_GET);
    EXPECT_EQ(Get(L"/a"), "(failed)");
}

TEST_F(Stub, CollectsARequestAndAnswersInSegments)
{
    const std::string response = Ok(std::string(9000, 'x'));
    WriteBytes(folder / L"site\\job", response);
    stub->ForceRandomSegmentedResponse(true);
    stub->AddSegmentSize(100);
    stub->AddSegmentSize(5000);

    stub->Open(nullptr);
    // The blank line that ends the header is cut between its CR and LF, so the stub must still be
    // waiting for the header.
    Write(*stub, "POST /job HTTP/1.1\r\nContent-Length: 10\r\n\r");
    EXPECT_EQ(stub->GetState(), state_receiving_header);
    Write(*stub, "\n01234");
    EXPECT_EQ(stub->GetState(), state_receiving_content);
    // Only 5 of the 10 announced bytes have arrived, and a read before the request is complete
    // fails.
    EXPECT_EQ(Read(*stub, 4096).result, IOError_Fail);
    Write(*stub, "56789");
    EXPECT_STREQ(stub->GetContent(), "0123456789");

    std::string received = Read(*stub, 4096).bytes;
    EXPECT_EQ(received.size(), 100u);
    // The second segment has 5000 bytes but the read asks for 4096, so the total is 100 + 4096 =
    // 4196.
    received += Read(*stub, 4096).bytes;
    EXPECT_EQ(received.size(), 4196u);
    while (stub->GetState() == state_sending_response)
        received += Read(*stub, 4096).bytes;
    EXPECT_EQ(received, response);
    EXPECT_EQ(Read(*stub, 4096).result, IOError_Timeout);
}

TEST_F(Stub, FailsOnDemand)
{
    WriteBytes(folder / L"site\\a", "a");
    const std::pair<std::function<void()>, HRESULT> cases[] = {
        {[&] { stub->ForceOpenFail(true); }, Error_Open_Fail},
        {[&] { stub->ForceCloseFail(true); }, Error_Close_Fail},
        {[&] { stub->ForceReadFail(true); }, Error_IO_Read_Fail},
        {[&] { stub->ForceWriteFail(true); }, Error_IO_Write_Fail},
        {[&] { stub->ForceWriteError(IOError_Timeout); }, Error_Timeout},
        {[&] { stub->QueueIsHTTPCapableResult(true), stub->ForceNavigateFail(true); }, Error_Fail},
    };
    for (const auto& [force, expected] : cases) {
        force();
        EXPECT_EQ(client->Navigate(L"/a", HTTP_METHOD_GET, nullptr), expected);
        stub->ResetTestVars();
        // Emptied just before the good request, the history then holds that request's entries
        // alone.
        stub->ClearReadTimeoutHistory();
        EXPECT_EQ(Get(L"/a"), "a");
        EXPECT_EQ(stub->GetReadTimeoutHistory(), (std::list<DWORD>{100, 0}));
    }
}

TEST(ConnectionFactory, MakesAStubForItsTypeAndNothingForAnUnknownOne)
{
    CFakeUsbDevice device;
    device.connectionType = ConnectionType_Stub;
    const auto connection = DisposablePtr<IDeviceConnection>::Adopt(CIOFactory::CreateDeviceConnection(&device, {}));
    // The cast also gives null for a null pointer, so this covers a missing connection as well as
    // one of another type.
    EXPECT_NE(dynamic_cast<IStubOptions*>(connection.get()), nullptr);
    ASSERT_EQ(connection->Initialize(L"192.0.2.1"), S_OK);
    EXPECT_STREQ(connection->GetPort(), L"8080");

    device.connectionType = static_cast<ConnectionType>(3);
    EXPECT_EQ(CIOFactory::CreateDeviceConnection(&device, {}), nullptr);
    EXPECT_EQ(CIOFactory::CreateDeviceConnection(nullptr, {}), nullptr);
}

} // namespace TransportTests
