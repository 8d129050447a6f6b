/*
 * Checks the named device lock and the table of session records that each carry one. The lock
 * tests let two lock objects compete for one name, within a thread and across threads. The table
 * tests open and close records by index and watch the open count, the handle and the pointer. The
 * two meet in the last close of a session, which must also give back its lock.
 */
#include "driver/ScannerSession.h"
#include "tests/support/Sandbox.h"
#include "tests/support/Watchdog.h"

#include <gtest/gtest.h>

#include <future>

using TestSupport::UniqueName;
using Table = CScannerSession<int>;

namespace {

template <typename Action>
auto OnAnotherThread(Action action)
{
    return std::async(std::launch::async, action).get();
}

// Two locks of one name are what two processes have.
class ScannerLock : public testing::Test {
protected:
    const std::wstring name = UniqueName(L"Index");
    // These names differ only in the path before the last backslash and still contend, so that
    // path takes no part in the lock's identity. Both need name, which must stay declared first.
    CScannerLock2 lock{nullptr, L"Some\\Class\\" + name};
    CScannerLock2 rival{nullptr, name};
};

} // namespace

TEST_F(ScannerLock, NestedLocksFreeTheDeviceOnlyWithTheLastUnlock)
{
    const TestSupport::CWatchdog watchdog("a lock of the other type, which must be refused at once,");
    EXPECT_TRUE(XVWinApi::UniqueHandle(OpenSemaphoreW(SYNCHRONIZE, FALSE, (L"Global\\" + name).c_str())));
    for (const WORD type : {T_LOCK_PROCESS, T_LOCK_THREAD}) {
        EXPECT_EQ(lock.Unlock(), 0u);
        ASSERT_TRUE(lock.Lock(type, 0));
        ASSERT_TRUE(lock.Lock(type, 0));
        // !type gives the other type only while the two constants are 0 and 1. With an INFINITE
        // timeout, a lock that waited here instead of refusing would hang the test.
        EXPECT_FALSE(lock.Lock(!type, INFINITE));
        // Unlock tells whether a lock was given up, not how many are left: with two held, both
        // calls return 1.
        EXPECT_EQ(lock.Unlock(), 1u);
        EXPECT_FALSE(rival.Lock(type, 10));
        EXPECT_FALSE(rival.IsLocked());
        EXPECT_EQ(lock.Unlock(), 1u);
        EXPECT_TRUE(rival.Lock(type, 0));
        rival.Unlock();
    }
    EXPECT_FALSE(lock.Lock(2, INFINITE));
}

TEST_F(ScannerLock, AProcessLockAdmitsEveryThread)
{
    ASSERT_TRUE(lock.Lock(T_LOCK_PROCESS, 0));
    EXPECT_TRUE(OnAnotherThread([&] { return lock.IsLockedByCaller() && lock.Unlock() == 1; }));
    EXPECT_FALSE(lock.IsLocked());
}

TEST_F(ScannerLock, AThreadLockMakesOtherThreadsWait)
{
    ASSERT_TRUE(lock.Lock(T_LOCK_THREAD, 0));
    EXPECT_FALSE(
        OnAnotherThread([&] { return lock.IsLockedByCaller() || lock.Unlock() || lock.Lock(T_LOCK_THREAD, 10); }));

    const TestSupport::CWatchdog watchdog("the wait of another thread for the lock that was given up");
    // The waiter may reach Lock before or after the unlock below; either way it ends up with the
    // lock.
    auto waiter = std::async(std::launch::async, [&] { return lock.Lock(T_LOCK_THREAD, INFINITE); });
    EXPECT_EQ(lock.Unlock(), 1u);
    EXPECT_TRUE(waiter.get());
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_FALSE(lock.IsLockedByCaller());
}

TEST_F(ScannerLock, TheLastCloseFreesTheDeviceWhoeverHoldsIt)
{
    Table::Ptr session = Table::OpenSession(nullptr, name, nullptr);
    ASSERT_TRUE(session->m_Lock.Lock(T_LOCK_THREAD, 0) && session->m_Lock.Lock(T_LOCK_THREAD, 0));
    Table::CloseSession(session, nullptr);
    // session still points to the record here, so it is the close and not a destructor that frees
    // both nested locks.
    EXPECT_TRUE(rival.Lock(T_LOCK_PROCESS, 0));
    rival.Unlock();

    session = Table::OpenSession(nullptr, name, nullptr);
    ASSERT_TRUE(OnAnotherThread([&] { return session->m_Lock.Lock(T_LOCK_THREAD, 0); }));
    Table::CloseSession(session, nullptr);
    session.reset();
    EXPECT_TRUE(rival.Lock(T_LOCK_PROCESS, 0));
}

TEST(SessionTable, OpensOfOneIndexShareARecordUntilTheLastClose)
{
    const std::wstring index = UniqueName(L"Index");
    LONG count = 0;
    const Table::Ptr first = Table::OpenSession(nullptr, index, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Table::OpenSession(nullptr, index, &count), first);
    EXPECT_EQ(count, 2);
    const Table::Ptr other = Table::OpenSession(nullptr, index + L"x", &count);
    EXPECT_EQ(count, 1);
    EXPECT_NE(other->Handle(), first->Handle());

    EXPECT_TRUE(Table::CloseSession(first, &count));
    EXPECT_EQ(Table::FindSessionByHandle(first->Handle()), first);
    EXPECT_TRUE(Table::CloseSession(first, &count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Table::FindSessionByHandle(first->Handle()), nullptr);
    EXPECT_EQ(Table::FindSessionByDeviceIndex(index), nullptr);
    // The table has let go of the record, and the pointer from the second open was a temporary, so
    // first is the sole owner left.
    EXPECT_EQ(first.use_count(), 1);

    EXPECT_FALSE(Table::CloseSession(first, &count));
    EXPECT_FALSE(Table::CloseSession(nullptr, &count));
    EXPECT_TRUE(Table::CloseSession(other, nullptr));
}
