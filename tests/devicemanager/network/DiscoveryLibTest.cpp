/*
 * Tests the discovery library from its start and stop functions down to the sink that receives COM
 * events. A client registers with a server, the server passes a search to a COM object, and the
 * object's events come back on another thread to the registered clients, which record them as
 * text. The fixture's simulated network supplies the object, its devices and its failures.
 * Successful starts are counted: an object lives until as many stops have followed, and a server
 * can be created only while one is running. The choice of the object's class is tested in a
 * process of its own.
 */
#include "devicemanager/discovery/DiscoveryLib.h"

#include "devicemanager/discovery/DiscoveryServerProxyCom.h"
#include "tests/devicemanager/network/NetworkFixture.h"
#include "tests/support/Sandbox.h"
#include "utils/SxSConfig.h"
#include "winapi/Handles.h"
#include "winapi/Module.h"
#include "winapi/Text.h"

#include <future>

namespace {

using namespace XVDiscovery;
using Rig::LanDevice;
using XVWinApi::Format;

// Turns each event into one line of text, so that a test can compare a whole search with a list,
// order included. Nothing locks the fields, so a test reads them once the call that raises the
// events has returned.
class CRecordingClient : public IDiscoveryClient {
public:
    void Add(IDiscoveredDevice* device, DWORD) override
    {
        Hear(Format(L"Add %s|%s|%s|%s|%s|%s|%s|%x|%u", device->GetGUID(), device->GetMAC(), device->GetHostName(),
                    device->GetIPAddress(), device->GetManufacturer(), device->GetModelName(),
                    device->GetSerialNumber(), device->GetServices(), device->GetNetworkType()));
    }
    void Remove(IDiscoveredDevice* device, DWORD) override { Hear(Format(L"Remove %s", device->GetGUID())); }
    void SearchComplete(DWORD) override { Hear(L"Complete"); }
    void SearchFailed(DiscoveryCode code, DWORD) override { Hear(Format(L"Failed %u", code)); }
    bool SearchProgress(BYTE percent, DWORD) override
    {
        Hear(Format(L"Progress %u", percent));
        return goOn;
    }

    std::vector<std::wstring> events;
    DWORD thread = 0;
    bool goOn = true;
    std::function<void()> onEvent;

private:
    void Hear(std::wstring event)
    {
        // Recorded before onEvent runs, so an event whose callback throws or unregisters the
        // client is still in the list.
        events.push_back(std::move(event));
        thread = GetCurrentThreadId();
        if (onEvent)
            onEvent();
    }
};

// A name of this process's own for the fixture's class.
class CProgId {
public:
    CProgId() = default;
    ~CProgId() { RegDeleteTreeW(HKEY_CLASSES_ROOT, name.c_str()); }
    CProgId(const CProgId&) = delete;
    CProgId& operator=(const CProgId&) = delete;

    // Writes the class ID as the default value of the CLSID subkey, where COM looks up a ProgID;
    // until then the name leads to no class.
    LSTATUS Register() const
    {
        const std::wstring classId = Rig::GuidText(TestSupport::kDiscoveryClass);
        return RegSetValueW(HKEY_CLASSES_ROOT, (name + L"\\CLSID").c_str(), REG_SZ, classId.c_str(), 0);
    }

    const std::wstring name = TestSupport::UniqueName(L"Rig.Discovery");
};

// Runs the disabled twin of the running test in a new process, and answers with its exit code.
DWORD RunTwinInAProcessOfItsOwn()
{
    const testing::TestSuite& suite = *testing::UnitTest::GetInstance()->current_test_suite();
    const std::string twin = std::string("DISABLED_") + testing::UnitTest::GetInstance()->current_test_info()->name();
    bool found = false;
    for (int index = 0; index < suite.total_test_count(); ++index)
        found = found || suite.GetTestInfo(index)->name() == twin;
    // A filter that matches no test would end with exit code 0 and look like success, so a missing
    // twin is reported here.
    if (!found)
        ADD_FAILURE() << "there is no " << twin;
    const std::string test = std::string(suite.name()) + "." + twin;

    // The new process inherits the environment, and with sharding left on, its single test could
    // fall to another shard and not run.
    SetEnvironmentVariableW(L"GTEST_TOTAL_SHARDS", nullptr);
    SetEnvironmentVariableW(L"GTEST_SHARD_INDEX", nullptr);
    // The first word stands in the place of the program's name, which gtest skips; the module path
    // is passed separately.
    std::wstring command = L"alone --gtest_also_run_disabled_tests --gtest_filter=" + XVWinApi::Widen(test, CP_UTF8);
    STARTUPINFOW startup{.cb = sizeof(startup), .dwFlags = STARTF_USESTDHANDLES};
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    // Inherited handles carry the twin's output into this one's. A failed start returns the
    // system's error, which is not 0 and so fails the caller.
    if (!CreateProcessW(XVWinApi::GetModulePath(nullptr).c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &started))
        return GetLastError();
    const XVWinApi::UniqueHandle process(started.hProcess);
    const XVWinApi::UniqueHandle thread(started.hThread);
    // Not 0, and what a process that is still running reports too, so a hang cannot pass for
    // success.
    DWORD exitCode = STILL_ACTIVE;
    EXPECT_EQ(WaitForSingleObject(process.get(), 60'000), WAIT_OBJECT_0) << "the process does not end";
    GetExitCodeProcess(process.get(), &exitCode);
    return exitCode;
}

// A configured class stays with the process, so the default one can only be seen in a process where nothing has read
// the configuration yet.
TEST(DiscoveryClass, IsTheDefaultOneUnlessTheConfigurationNamesAnother)
{
    EXPECT_EQ(RunTwinInAProcessOfItsOwn(), 0U);
}

TEST(DiscoveryClass, DISABLED_IsTheDefaultOneUnlessTheConfigurationNamesAnother)
{
    const XVWinApi::CComApartment apartment(COINIT_MULTITHREADED);
    const Rig::CProductFolder product;
    XVUtils::CSxSConfig::SetSxSProductFolder(product.Name());
    ASSERT_EQ(XVUtils::CSxSConfig::GetDiscoveryObj(), L"") << "this process has configured a class before";

    Rig::CSystemCalls calls;
    const Rig::CDiscoveryServer byDefault(calls);
    const Rig::CDiscoveryServer named(calls, TestSupport::kDiscoveryClass);
    EXPECT_EQ(InitDiscoveryLib(), DiscoveryCode_Success);
    EXPECT_EQ(byDefault.LiveObjects(), 1U);
    EXPECT_EQ(TermDiscoveryLib(), DiscoveryCode_Success);

    const CProgId progId;
    product.Configure(L"NetworkCommunicator", L"DiscoveryObj", progId.name);
    // The name is configured but not yet registered; the start must fail rather than fall back to
    // the default class.
    EXPECT_EQ(InitDiscoveryLib(), DiscoveryCode_Fail);
    ASSERT_EQ(progId.Register(), ERROR_SUCCESS);
    EXPECT_EQ(InitDiscoveryLib(), DiscoveryCode_Success);
    EXPECT_EQ(named.LiveObjects(), 1U);
    EXPECT_EQ(byDefault.LiveObjects(), 0U);
    EXPECT_EQ(TermDiscoveryLib(), DiscoveryCode_Success);
}

class DiscoveryLib : public TestSupport::CNetworkFixture {
protected:
    void SetUp() override
    {
        ASSERT_EQ(InitDiscoveryLib(), DiscoveryCode_Success);
        ASSERT_EQ(CreateDiscoveryServer(&server), DiscoveryCode_Success);
        ASSERT_EQ(server->RegisterClient(&client), DiscoveryCode_Success);
    }
    // The result is ignored because some tests have already stopped the library themselves.
    void TearDown() override { TermDiscoveryLib(); }

    IDiscoveryServer* server = nullptr;
    CRecordingClient client;
};

TEST_F(DiscoveryLib, PassesOnEachEventOfASearchFromTheServersThread)
{
    // The second device has no text at all, and its line in the list shows that missing values
    // arrive as empty strings.
    network.devices = {{L"serial", L"guid", L"mac", L"host", L"ip", L"maker", L"model", {}, 0x33, 2},
                       {{}, {}, {}, {}, {}, {}, {}, {}, 0, 0}};
    network.leaving = {{.guid = L"gone"}};

    EXPECT_EQ(server->SearchByType(nullptr, 0), DiscoveryCode_Success);

    EXPECT_EQ(client.events, (Names{L"Progress 50", L"Add guid|mac|host|ip|maker|model|serial|33|2", L"Add |||||||0|0",
                                    L"Remove gone", L"Complete"}));
    EXPECT_NE(client.thread, GetCurrentThreadId());
    EXPECT_EQ(network.searches, Names{L"SearchByType"});
}

TEST_F(DiscoveryLib, RefusesWhatItDoesNotKnow)
{
    CRecordingClient stranger;
    EXPECT_EQ(server->RegisterClient(&client), DiscoveryCode_AlreadyRegistered);
    EXPECT_EQ(server->RegisterClient(nullptr), DiscoveryCode_InvalidArg);
    EXPECT_EQ(server->UnregisterClient(&stranger), DiscoveryCode_NotRegistered);
    EXPECT_EQ(server->UnregisterClient(nullptr), DiscoveryCode_InvalidArg);
    EXPECT_EQ(server->SearchById(nullptr, 0), DiscoveryCode_Aborted);
    EXPECT_EQ(server->SearchByAddress(nullptr, 0), DiscoveryCode_Aborted);
    EXPECT_EQ(network.searches, Names{});
    EXPECT_EQ(CreateDiscoveryServer(nullptr), DiscoveryCode_InvalidArg);
    EXPECT_EQ(DestroyDiscoveryServer(server), DiscoveryCode_Success);
    EXPECT_EQ(DestroyDiscoveryServer(server), DiscoveryCode_InvalidArg);
}

TEST_F(DiscoveryLib, TheLastStopDisconnectsTheServersThatAreLeft)
{
    // SetUp has made the count 1, and this failed start leaves it there. The next start makes it 2
    // and the first stop 1, with the server still connected. The second stop makes it 0, which
    // drops the connection and the object although the server was never destroyed.
    computer.calls.FailOnce("CreateDiscoveryObj", ERROR_GEN_FAILURE);
    EXPECT_EQ(InitDiscoveryLib(), DiscoveryCode_Fail); // Not counted, and the object stays.
    EXPECT_EQ(server->SearchByType(nullptr, 0), DiscoveryCode_Success);

    ASSERT_EQ(InitDiscoveryLib(), DiscoveryCode_Success); // Replaces the object that the server is connected to.
    EXPECT_EQ(TermDiscoveryLib(), DiscoveryCode_Success);
    EXPECT_EQ(network.Connections(), 1U);
    EXPECT_EQ(TermDiscoveryLib(), DiscoveryCode_Success);
    EXPECT_EQ(network.Connections(), 0U);
    EXPECT_EQ(network.LiveObjects(), 0U);

    EXPECT_EQ(TermDiscoveryLib(), DiscoveryCode_NotInitialized);
    EXPECT_EQ(CreateDiscoveryServer(&server), DiscoveryCode_NotInitialized);
    EXPECT_EQ(DestroyDiscoveryServer(server), DiscoveryCode_NotInitialized);
}

// A call to an object of a single-threaded apartment needs that apartment's thread, which may be using the library too.
TEST_F(DiscoveryLib, AnotherThreadGetsInWhileTheObjectIsBeingCalled)
{
    std::vector<std::future<DiscoveryCode>> visits;
    network.onCall = [&] {
        if (HasFailure())
            return;
        // The futures are kept because the destructor of a future from std::async waits for its
        // task; a local one would block this callback without limit when the visit is stuck, while
        // wait_for gives up after a minute.
        visits.push_back(std::async(std::launch::async, DestroyDiscoveryServer, nullptr));
        EXPECT_EQ(visits.back().wait_for(std::chrono::minutes(1)), std::future_status::ready);
    };

    EXPECT_EQ(DestroyDiscoveryServer(server), DiscoveryCode_Success);
    EXPECT_EQ(InitDiscoveryLib(), DiscoveryCode_Success);
    EXPECT_EQ(CreateDiscoveryServer(&server), DiscoveryCode_Success);
    EXPECT_EQ(TermDiscoveryLib(), DiscoveryCode_Success);
    EXPECT_EQ(TermDiscoveryLib(), DiscoveryCode_Success);
    // The five library calls above lead to six calls of the object, and each of them let a visit
    // in. A change in how often the library calls the object changes this number.
    EXPECT_EQ(visits.size(), 6U);
}

TEST_F(DiscoveryLib, AnEventAfterUnregisteringReachesNoClient)
{
    network.Announce(LanDevice::Numbered(1));
    ASSERT_EQ(client.events.size(), 1U);

    EXPECT_EQ(server->UnregisterClient(&client), DiscoveryCode_Success);
    network.Announce(LanDevice::Numbered(2));
    EXPECT_EQ(client.events.size(), 1U);
}

TEST_F(DiscoveryLib, AnEventFromAServerThatCouldNotBeDisconnectedIsDropped)
{
    // Unadvise keeps failing, so the object stays connected to a sink whose server is gone.
    // Destroying still reports success, and the later event must find no client.
    computer.calls.Fail("Unadvise", ERROR_GEN_FAILURE);
    EXPECT_EQ(DestroyDiscoveryServer(server), DiscoveryCode_Success);
    ASSERT_EQ(network.Connections(), 1U);

    network.Announce(LanDevice::Numbered(1));
    EXPECT_EQ(client.events, Names{});
}

TEST_F(DiscoveryLib, AClientThatThrowsOrLeavesDoesNotKeepAnEventFromTheOthers)
{
    std::array<CRecordingClient, 3> others;
    // This client throws at both events, yet has both in its list. The next one unregisters itself
    // while it is being called, so it gets just the first, and the last must not notice either of
    // them.
    others[0].onEvent = [] { throw std::runtime_error("rude"); };
    others[1].onEvent = [&] { server->UnregisterClient(&others[1]); };
    for (CRecordingClient& other : others)
        server->RegisterClient(&other);

    network.failureCode = DiscoveryCode_Timeout;
    EXPECT_EQ(server->SearchById(L"uuid:1", 0), DiscoveryCode_Success);

    EXPECT_EQ(others[0].events, (Names{L"Progress 50", L"Failed 11"}));
    EXPECT_EQ(others[1].events, Names{L"Progress 50"});
    EXPECT_EQ(others[2].events, others[0].events);
}

TEST_F(DiscoveryLib, AClientCanStopTheSearch)
{
    network.devices = {LanDevice::Numbered(1)};
    // The refusal at the first progress report keeps the device from being announced and ends the
    // search with a failure.
    client.goOn = false;
    server->SearchByType(nullptr, 0);
    EXPECT_EQ(client.events, (Names{L"Progress 50", L"Failed 3"}));
}

TEST(DiscoveryEventSink, RefusesAnEventWithoutItsArgument)
{
    using namespace XVDiscoveryProxyCom;
    // With no COM object behind the proxy, events are fed straight into the sink, and a search
    // answers that nothing is initialized.
    const CSharedDiscoveryObj none;
    CDiscoveryServerProxyCom proxy(none);
    CRecordingClient client;
    proxy.RegisterClient(&client);
    const auto sink = XVWinApi::MakeComObject<CDiscoveryEventSink>(proxy);

    // The type says record but the record pointer is null, so checking the type alone would not be
    // enough.
    VARIANT emptyRecord{};
    emptyRecord.vt = VT_RECORD;
    VARIANT null{};
    null.vt = VT_NULL;
    for (const DISPID event :
         {DiscoveryEvent_Add, DiscoveryEvent_Remove, DiscoveryEvent_SearchFailed, DiscoveryEvent_SearchProgress}) {
        for (DISPPARAMS arguments : {DISPPARAMS{}, {&null, nullptr, 1, 0}, {&emptyRecord, nullptr, 1, 0}})
            EXPECT_EQ(sink->Invoke(event, {}, 0, 0, &arguments, nullptr, nullptr, nullptr), DISP_E_TYPEMISMATCH);
    }
    // An event number that the sink does not know is accepted and ignored, even with null for its
    // arguments.
    EXPECT_EQ(sink->Invoke(99, {}, 0, 0, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_TRUE(client.events.empty());
    EXPECT_EQ(proxy.SearchByType(nullptr, 0), DiscoveryCode_NotInitialized);
}

} // namespace
