#include <platform/FakeClock.h>
#include <platform/PeriodicThread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace platform;

namespace {
constexpr std::int64_t Ms = 1'000'000;
}

TEST(PeriodicThread, KeepsToAFixedGridWhateverTheCallbackTakes) {
    FakeClock clock(1000 * Ms);
    std::atomic<int> calls{0};
    PeriodicThread thread(&clock);
    std::string error;
    // Each call takes 2 of the 5 ms: the next deadline must not move.
    ASSERT_TRUE(thread.Start(5, [&] { clock.Advance(2 * Ms); ++calls; }, error)) << error;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(clock.WaitForWaiter());
        clock.Advance(clock.Deadlines().back() - clock.NowNs());
        while (calls < i) std::this_thread::yield();
    }
    ASSERT_TRUE(clock.WaitForWaiter());
    thread.Stop();
    EXPECT_EQ(clock.Deadlines(),
              (std::vector<std::int64_t>{1005 * Ms, 1010 * Ms, 1015 * Ms, 1020 * Ms}));
    EXPECT_EQ(calls, 3);
}

TEST(PeriodicThread, MissedPeriodsAreSkippedNotMadeUp) {
    FakeClock clock(0);
    std::atomic<int> calls{0};
    PeriodicThread thread(&clock);
    std::string error;
    ASSERT_TRUE(thread.Start(5, [&] { ++calls; }, error));
    ASSERT_TRUE(clock.WaitForWaiter());
    clock.Advance(17 * Ms);  // three and a bit periods late
    ASSERT_TRUE(clock.WaitForWaiter());
    thread.Stop();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(clock.Deadlines().back(), 20 * Ms);
}

TEST(PeriodicThread, StopEndsAWaitAtOnceAndNoCallFollows) {
    FakeClock clock(0);
    std::atomic<int> calls{0};
    PeriodicThread thread(&clock);
    std::string error;
    ASSERT_TRUE(thread.Start(1000, [&] { ++calls; }, error));
    ASSERT_TRUE(clock.WaitForWaiter());
    auto before = std::chrono::steady_clock::now();
    thread.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(2));
    clock.Advance(5000 * Ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(thread.IsRunning());
}

TEST(PeriodicThread, RefusesBadStartsAndCanStopFromItsOwnCallback) {
    PeriodicThread thread;
    std::string error;
    EXPECT_FALSE(thread.Start(0, [] {}, error));
    EXPECT_FALSE(thread.Start(5, nullptr, error));
    std::atomic<int> calls{0};
    ASSERT_TRUE(thread.Start(1, [&] { if (++calls == 3) thread.Stop(); }, error));
    EXPECT_FALSE(thread.Start(1, [] {}, error));
    while (thread.IsRunning()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    thread.Stop();
    EXPECT_EQ(calls, 3);
    // It can run again after a stop.
    ASSERT_TRUE(thread.Start(1, [&] { ++calls; }, error)) << error;
    thread.Stop();
}

TEST(PeriodicThread, RunsOnTheRealClockAndNeverAfterStop) {
    PeriodicThread thread;
    std::atomic<int> calls{0};
    std::atomic<bool> stopped{false};
    std::atomic<bool> calledAfterStop{false};
    std::string error;
    ASSERT_TRUE(thread.Start(5, [&] {
        if (stopped) calledAfterStop = true;
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }, error));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    thread.Stop();
    stopped = true;
    int atStop = calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // About 20 calls; a loaded machine may give fewer, never a burst of more.
    EXPECT_GE(atStop, 3);
    EXPECT_LE(atStop, 21);
    EXPECT_EQ(calls, atStop);
    EXPECT_FALSE(calledAfterStop);
}
