/*
 * Checks when an idle session closes its device, without waiting out the real timeout. The
 * session's wait runs through the clock, which turns a 30000 ms wait into short polls until a test
 * calls Expire. The fake device notes opens, closes and calls, and the tests compare that history.
 */
#include "tests/driver/FakeDevice.h"
#include "tests/support/FakeClock.h"
#include "winapi/Thread.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

// The idle thread's wait times out when the test says so.
class CIdleClock : public CFakeClock {
public:
    DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL all, DWORD timeout) override
    {
        if (timeout != 30000)
            return ::WaitForMultipleObjects(count, handles, all, timeout);
        for (;;) {
            // A signalled handle is looked at first, so it wins over a pending expiry.
            if (const DWORD outcome = ::WaitForMultipleObjects(count, handles, all, 5); outcome != WAIT_TIMEOUT)
                return outcome;
            if (m_expire.exchange(false)) {
                ::SetEvent(m_expired.get());
                return WAIT_TIMEOUT;
            }
        }
    }

    void Expire()
    {
        ::Sleep(20);
        m_expire = true;
        constexpr DWORD kPatienceMs = 60000;
        // The event is set just before the wait returns, so the test can go on before the idle
        // thread has acted on the timeout.
        EXPECT_EQ(::WaitForSingleObject(m_expired.get(), kPatienceMs), WAIT_OBJECT_0);
    }

private:
    std::atomic<bool> m_expire = false;
    const XVWinApi::UniqueHandle m_expired = XVWinApi::MakeAutoResetEvent();
};

class Idle : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(session.Init(), S_OK); }

    CIdleClock clock;
    FakeDevice device;
    CFakeDeviceSession session{device};
};

} // namespace

TEST_F(Idle, ClosesTheIOSessionWhichOnlyAFirstLockOpensAgain)
{
    session.Unlock();
    session.Lock();
    session.Lock();
    clock.Expire();
    EXPECT_EQ(device.TakeHistory("close"), "open close");

    session.Unlock();
    session.Lock();
    clock.Expire();
    session.Unlock();
    session.Unlock();
    EXPECT_EQ(device.TakeHistory(), "");
    session.Lock();
    EXPECT_EQ(device.TakeHistory(), "open");
}

TEST_F(Idle, NeverClosesUnderACallInProgress)
{
    session.Lock();
    // Runs inside GetPageNumber; a close let through during the call would stand before "call" in
    // the history.
    device.onNewJob = [this] {
        clock.Expire();
        ::Sleep(100);
        device.Note("call");
    };
    session.GetPageNumber();
    EXPECT_EQ(device.TakeHistory("close"), "open call close");
}
