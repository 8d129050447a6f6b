#include "tests/support/FakeClock.h"
#include "utils/Disposable.h"
#include "utils/Progress.h"
#include "utils/TickCountHelper.h"

#include <gtest/gtest.h>

#include <thread>

using namespace XVUtils;

namespace {

struct IFirst : virtual IDisposable {};
struct ISecond : virtual IDisposable {};
struct IAbsent : virtual IDisposable {};
struct CBoth : TDisposable<IFirst, ISecond> {};

TEST(Disposable, HasOneCountThroughAllItsInterfacesAndThreads)
{
    DisposablePtr<IFirst> first = MakeDisposable<CBoth>();
    DisposablePtr<ISecond> second;
    DisposablePtr<IAbsent> absent;
    ASSERT_EQ(S_OK, first->QueryInterface(second.put()));
    EXPECT_EQ(E_NOINTERFACE, first->QueryInterface(absent.put()));

    const auto copyOften = [&] {
        for (int i = 0; i < 200; ++i)
            DisposablePtr<ISecond>{second};
    };
    std::thread other(copyOften);
    copyOften();
    other.join();

    EXPECT_EQ(1, first.release()->Dispose());
    EXPECT_EQ(1u, CountLiveDisposables());
    second.reset();
    EXPECT_EQ(0u, CountLiveDisposables());
}

TEST(Disposable, MarkedNoDeleteOutlivesItsLastReference)
{
    CBoth onStack;
    onStack.SetNoDelete(true);
    onStack.AddRef();
    EXPECT_EQ(0, onStack.Dispose());
    EXPECT_EQ(1u, CountLiveDisposables());
}

struct CRecorder : CProgress {
    bool OnProgress(double percent, const wchar_t*, va_list) override
    {
        figures.push_back(percent);
        return goOn;
    }
    std::vector<double> figures;
    bool goOn = true;
};

TEST(Progress, NestedStepsMapOntoTheParentsRange)
{
    CRecorder top;
    {
        CProgressAggregator outer(&top, 4);
        outer.SetProgress(50);
        outer.NextStep();
        {
            CProgressAggregator leftEarly(&outer, 2);
            leftEarly.NextStep();
        }
        outer.NextSteps(3);
    }
    const double expected[] = {12.5, 25, 37.5, 49.975, 50, 75, 100};
    ASSERT_EQ(std::size(expected), top.figures.size());
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_DOUBLE_EQ(expected[i], top.figures[i]);
}

TEST(Progress, ACancelSticksAndAHoldStopsTheSteps)
{
    CRecorder top;
    top.AdjustHoldCount(true);
    CProgressAggregator(&top, 2).NextSteps(2);
    EXPECT_EQ((std::vector{0.0, 0.0}), top.figures);

    CProgressAggregator outer(&top, 2);
    CProgressAggregator inner(&outer, 2);
    top.goOn = false;
    EXPECT_FALSE(inner.Refresh());
    top.goOn = true;
    EXPECT_FALSE(inner.NextStep());
    EXPECT_FALSE(outer.Refresh());
    EXPECT_EQ(3u, top.figures.size());
    EXPECT_TRUE(CProgressAggregator(nullptr, 0).NextStep());
}

TEST(Deadline, CountsDownAcrossTheWrap)
{
    const struct {
        DWORD start, timeout, elapsed, remaining;
    } cases[] = {{5, 1000, 0, 1001},
                 {5, 1000, 999, 2},
                 {5, 1000, 1000, 0},
                 {5, 0, 0, 0},
                 {5, INFINITE, 0xFFFFFFFF, INFINITE},
                 {0xFFFFFF00, 1000, 0, 1000},
                 {0xFFFFFF00, 1000, 900, 100},
                 {0xFFFFFF00, 1000, 1000, 0},
                 {0xFFFFFF00, 100, 500, 0}};
    TestSupport::CFakeClock clock;
    for (const auto& [start, timeout, elapsed, remaining] : cases) {
        clock.FreezeAt(start);
        const CTickCountHelper deadline(timeout);
        clock.Advance(elapsed);
        EXPECT_EQ(remaining, deadline.GetRemaining()) << start << " + " << elapsed;
        EXPECT_EQ(remaining == 0, deadline.IsExpired());
    }
}

} // namespace
