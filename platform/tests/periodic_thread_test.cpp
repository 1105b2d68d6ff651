/*
 * Tests PeriodicThread, which calls a callback once per period on a fixed grid of deadlines and
 * can be stopped from outside or from the callback itself. The first three tests give it a
 * FakeClock. WaitForWaiter blocks until the thread is waiting on a deadline, Advance moves time
 * forward in nanoseconds, and Deadlines lists the deadlines waited on, so the grid can be checked
 * exactly without real time passing. The last test runs on the real clock and bounds the call
 * count by the time elapsed.
 */
#include <platform/FakeClock.h>
#include <platform/PeriodicThread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace platform;

namespace {
// Nanoseconds per millisecond: the fake clock counts in nanoseconds (NowNs), while Start takes its
// period in milliseconds.
constexpr std::int64_t Ms = 1'000'000;
}

// Starting at 1000 ms with a 5 ms period, the deadlines must be 1005, 1010, 1015 and 1020 ms. If
// each deadline were counted from the end of a 2 ms call, the second would be 1005 + 2 + 5 = 1012
// ms instead.
TEST(PeriodicThread, KeepsToAFixedGridWhateverTheCallbackTakes) {
    FakeClock clock(1000 * Ms);
    std::atomic<int> calls{0};
    PeriodicThread thread(&clock);
    std::string error;
    // Each call takes 2 of the 5 ms: the next deadline must not move.
    ASSERT_TRUE(thread.Start(5, [&] { clock.Advance(2 * Ms); ++calls; }, error)) << error;
    for (int i = 1; i <= 3; ++i) {
        ASSERT_TRUE(clock.WaitForWaiter());
        // Lands exactly on the deadline being waited on. After the call at 1005 ms the callback
        // has moved the clock to 1007 ms, so the next step is 1010 - 1007 = 3 ms.
        clock.Advance(clock.Deadlines().back() - clock.NowNs());
        while (calls < i) std::this_thread::yield();
    }
    // The thread is now waiting on a fourth deadline that never comes, which is why four deadlines
    // are recorded but only three calls.
    ASSERT_TRUE(clock.WaitForWaiter());
    thread.Stop();
    EXPECT_EQ(clock.Deadlines(),
              (std::vector<std::int64_t>{1005 * Ms, 1010 * Ms, 1015 * Ms, 1020 * Ms}));
    EXPECT_EQ(calls, 3);
}

// Start at 0 with a 5 ms period puts the first deadline at 5 ms. Jumping to 17 ms gives one call,
// and the next deadline is the first grid point after now, 20 ms, not 10 and 15 in a burst.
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

// With a 1000 ms period and a clock that does not move, the thread sits in a wait that only Stop
// can end. Moving past the deadline after Stop must still produce no call.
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

// A zero period and a null callback are refused, and so is a second Start while running. Stop
// called from the callback on its third call ends the thread. The outer Stop afterwards must be
// harmless.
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

// On the real clock, with a 1 ms callback inside a 5 ms period.
TEST(PeriodicThread, RunsOnTheRealClockAndNeverAfterStop) {
    PeriodicThread thread;
    std::atomic<int> calls{0};
    std::atomic<bool> stopped{false};
    std::atomic<bool> calledAfterStop{false};
    std::string error;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(thread.Start(5, [&] {
        if (stopped) calledAfterStop = true;
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }, error));
    // Three calls are 10 ms of the grid at least, however long a loaded
    // machine takes to get there.
    const auto deadline = started + std::chrono::seconds(20);
    while (calls < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    thread.Stop();
    stopped = true;
    const auto ran = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    int atStop = calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // One call per 5 ms of the time it ran, never a burst of more; a loaded
    // machine may give fewer.
    EXPECT_GE(atStop, 3);
    // At most one call per 5 ms elapsed, plus the first; for example, a 120 ms run allows at most
    // 25 calls. Equality after a further 30 ms shows no call came after Stop returned.
    EXPECT_LE(atStop, ran.count() / 5 + 1) << ran.count() << " ms";
    EXPECT_EQ(calls, atStop);
    EXPECT_FALSE(calledAfterStop);
}
