#include "iostack/QuickSemaphore.h"

#include "tests/support/ScopedApi.h"
#include "tests/support/Watchdog.h"
#include "winapi/KernelApi.h"
#include "winapi/Thread.h"

#include <gtest/gtest.h>

#include <thread>

namespace XVIOStack {
namespace {

constexpr DWORD kOtherSignalled = WAIT_OBJECT_0 + 1;

// A semaphore that loses a wake-up leaves its taker waiting for good, and the test with it.
class QuickSemaphore : public testing::Test {
    const TestSupport::CWatchdog m_watchdog{std::string("QuickSemaphore.") +
                                                testing::UnitTest::GetInstance()->current_test_info()->name(),
                                            std::chrono::seconds(30)};
};

TEST_F(QuickSemaphore, CountsUpToItsMaximumAndWinsOverTheOtherObject)
{
    const XVWinApi::UniqueHandle other = XVWinApi::MakeManualResetEvent();
    CQuickSemaphore semaphore;
    ASSERT_TRUE(semaphore.Create(0, 2));
    EXPECT_EQ(semaphore.TakeOrWaitFor(other.get(), 0), DWORD{WAIT_TIMEOUT});

    EXPECT_TRUE(semaphore.Release());
    EXPECT_TRUE(semaphore.Release());
    EXPECT_FALSE(semaphore.Release());

    SetEvent(other.get());
    EXPECT_EQ(semaphore.TakeOrWaitFor(other.get()), WAIT_OBJECT_0);
    EXPECT_TRUE(semaphore.TryTake());
    EXPECT_EQ(semaphore.TakeOrWaitFor(other.get()), kOtherSignalled);
    EXPECT_FALSE(semaphore.TryTake());
}

// The taker gives up every wait at once, so that releases keep meeting the end of a wait.
TEST_F(QuickSemaphore, NeitherLosesNorInventsACountWhenAWaitIsGivenUp)
{
    constexpr int kCounts = 2000;
    const XVWinApi::UniqueHandle other = XVWinApi::MakeManualResetEvent();
    SetEvent(other.get());
    CQuickSemaphore semaphore;
    ASSERT_TRUE(semaphore.Create(0, kCounts));

    std::atomic<bool> released = false;
    const std::jthread releaser([&] {
        for (int count = 0; count < kCounts; ++count) {
            EXPECT_TRUE(semaphore.Release());
            SetEvent(other.get()); // takes about as long as a wait
        }
        released = true;
    });

    int taken = 0;
    while (!released)
        taken += semaphore.TakeOrWaitFor(other.get()) == WAIT_OBJECT_0;
    while (semaphore.TakeOrWaitFor(other.get()) == WAIT_OBJECT_0)
        ++taken;
    EXPECT_EQ(taken, kCounts);
}

// Tells when a wait has begun. An event, not std::atomic::wait: without a futex, this library's atomic wait can miss a
// notification that comes just before it sleeps, and then sleeps for good.
struct CWatchedKernel : XVWinApi::CKernelApi {
    DWORD WaitForMultipleObjects(DWORD count, const HANDLE* objects, BOOL all, DWORD timeout) override
    {
        SetEvent(waitBegun.get());
        return ::WaitForMultipleObjects(count, objects, all, timeout);
    }

    const XVWinApi::UniqueHandle waitBegun = XVWinApi::MakeManualResetEvent();
    TestSupport::CScopedApi<XVWinApi::IKernelApi> scope{XVWinApi::g_pKernelApi, *this};
};

// While one taker waits, the count is below 0, and nothing is there to take.
TEST_F(QuickSemaphore, NobodyTakesWhileATakerWaits)
{
    CWatchedKernel kernel;
    const XVWinApi::UniqueHandle other = XVWinApi::MakeManualResetEvent();
    CQuickSemaphore semaphore;
    ASSERT_TRUE(semaphore.Create(0, 1));
    std::atomic<DWORD> waited = WAIT_FAILED;
    std::jthread taker([&] { waited = semaphore.TakeOrWaitFor(other.get()); });
    EXPECT_EQ(WaitForSingleObject(kernel.waitBegun.get(), INFINITE), WAIT_OBJECT_0);

    EXPECT_FALSE(semaphore.TryTake());
    EXPECT_EQ(semaphore.TakeOrWaitFor(other.get(), 0), DWORD{WAIT_FAILED});
    EXPECT_TRUE(semaphore.Release());
    taker.join();
    EXPECT_EQ(waited, WAIT_OBJECT_0);
    EXPECT_FALSE(semaphore.TryTake());
    EXPECT_EQ(semaphore.TakeOrWaitFor(other.get(), 0), DWORD{WAIT_TIMEOUT});
}

} // namespace
} // namespace XVIOStack
