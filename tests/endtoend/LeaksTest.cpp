// A short cut of the endurance test, and the proof that its checks can see a leak.

#include "tests/endtoend/Endurance.h"
#include "winapi/Operation.h"
#include "winapi/Thread.h"

#include <future>
#include <list>

using namespace Rig;
using namespace TestSupport;
using namespace XVWinApi;

namespace {

constexpr unsigned kRounds = 4;

using Leaks = CEnduranceTest;
INSTANTIATE_TEST_SUITE_P(, Leaks, testing::Values(Link::Usb), testing::PrintToStringParamName());

// An abandoned session would keep a USB device from the tests that follow.
using DeliberateLeaks = CEnduranceTest;
INSTANTIATE_TEST_SUITE_P(, DeliberateLeaks, testing::Values(Link::Network), testing::PrintToStringParamName());

} // namespace

TEST_P(Leaks, AFewLoadsLeaveNothingBehind)
{
    EXPECT_EQ(GrowthOver(kRounds, [&] { ReloadAndScan(); }), "");
    EXPECT_FALSE(UnloadingReportsLiveObjects());
}

TEST_P(DeliberateLeaks, OfAHandleAThreadOrOneByteAreSeen)
{
    const auto sees = [&](const char* what, const std::function<void()>& leak) {
        const std::string growth = GrowthOver(kRounds, leak, 0);
        EXPECT_TRUE(growth.find(what) != std::string::npos) << "no " << what << " in: " << growth;
    };

    std::list<UniqueHandle> handles;
    sees("handles", [&] { handles.push_back(MakeManualResetEvent()); });

    std::vector<UniqueLocal<>> blocks;
    blocks.reserve(kRounds);
    sees("blocks", [&] { blocks.emplace_back(LocalAlloc(LMEM_FIXED, 1)); });

    std::list<std::future<DWORD>> threads;
    const HANDLE end = handles.front().get();
    sees("threads", [&] { threads.push_back(std::async(std::launch::async, WaitForSingleObject, end, INFINITE)); });
    SetEvent(end);
}

TEST_P(DeliberateLeaks, OfAnOpenSessionAreReportedWhenTheDllUnloads)
{
    // Not through COM, which would keep the DLL loaded.
    const auto getClassObject =
        FunctionCast<decltype(&DllGetClassObject)>(GetProcAddress(driver->Handle(), "DllGetClassObject"));
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(CLSID_scanner, IID_IClassFactory, factory.put_void()), S_OK);
    void* abandoned = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IScanner, &abandoned), S_OK);
    factory.reset();

    DWORD session = 0;
    DWORD error = TERR_NONE;
    ASSERT_EQ(static_cast<IScanner*>(abandoned)->OpenScannerSession(deviceId.data(), ioType, &session, &error), S_OK);
    EXPECT_TRUE(UnloadingReportsLiveObjects());
}
