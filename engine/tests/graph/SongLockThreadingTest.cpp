// The song lock between threads: a thread that unlocks and locks again at
// once (the player, callback after callback; the MIDI input, batch after
// batch) never keeps a waiting thread out, and a waiter that timed out
// leaves the others their turn. Run under the thread checker.
#include "graph/SongGraph.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(SongLockThreading, AWaiterGetsItsTurnWhileAnotherThreadLocksBackToBack)
{
    CSongGraph song;
    std::atomic<bool> stop{false};
    std::atomic<int> holds{0};
    // It holds the lock almost all the time: a callback's work, then at
    // once the next callback.
    std::thread player([&] {
        while (!stop.load()) {
            if (song.TryLockFor(20s)) {
                const auto until = std::chrono::steady_clock::now() + 200us;
                while (std::chrono::steady_clock::now() < until) {
                }
                holds.fetch_add(1);
                song.Unlock();
            }
        }
    });
    while (holds.load() < 10)
        std::this_thread::yield();
    // Each of these waits at most for the hold in progress.
    int got = 0;
    for (int i = 0; i < 100; ++i) {
        if (song.TryLockFor(2000ms)) {
            ++got;
            song.Unlock();
        }
    }
    stop = true;
    player.join();
    EXPECT_EQ(got, 100);
}

TEST(SongLockThreading, AWaiterThatTimedOutLeavesTheOthersTheirTurn)
{
    CSongGraph song;
    ASSERT_TRUE(song.TryLockFor(0ms));
    std::atomic<bool> early{true}, late{false};
    std::thread impatient([&] { early = song.TryLockFor(50ms); });
    std::thread patient([&] {
        late = song.TryLockFor(20s);
        if (late)
            song.Unlock();
    });
    impatient.join();
    EXPECT_FALSE(early.load());
    song.Unlock();
    patient.join();
    EXPECT_TRUE(late.load());
    // And the lock is free again.
    ASSERT_TRUE(song.TryLockFor(0ms));
    song.Unlock();
}

}  // namespace
