// The event timer on its own 5 ms thread, against a player thread that
// queues under the song lock and an editor that removes machines.
#include "events/EventTimer.h"
#include "support/EventProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace eventtest;

namespace {

// Polls until pred holds; false after a generous real-time limit.
template <typename Pred>
bool Eventually(Pred pred)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(EventTimerThread, DeliversOnItsOwnThreadOnceThePlayClockGetsThere)
{
    ProbeSong song;
    FakeDriverPositions clock;
    CEventTimer timer;
    timer.SetDriverPositions(&clock);
    timer.SetSongLock(&song);
    CHostMachine* machine = song.AddProbe("Probe");
    ASSERT_TRUE(timer.Start());

    ASSERT_TRUE(timer.AddTimedEvent(1000, machine, 7));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(Log().Take().empty());  // play position 0: not yet due

    clock.SetPlay(1000);
    std::vector<Delivered> got;
    ASSERT_TRUE(Eventually([&] {
        for (const Delivered& d : Log().Take())
            got.push_back(d);
        return !got.empty();
    }));
    timer.Stop();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].data, 7u);
    EXPECT_EQ(got[0].machine, machine);
    EXPECT_NE(got[0].thread, std::this_thread::get_id());
}

TEST(EventTimerThread, PlayerEditorAndTimerNeverDeadlock)
{
    ProbeSong song;
    FakeDriverPositions clock;
    CEventTimer timer;
    timer.SetDriverPositions(&clock);
    timer.SetSongLock(&song);
    CHostMachine* keeper = song.AddProbe("Keeper");
    std::atomic<int> delivered{0};
    // OnEvent locks the song and queues again for itself.
    Probe(keeper).onEvent = [&](unsigned data) {
        if (song.Lock()) {
            timer.AddTimedEvent(static_cast<uint32_t>(clock.play.load()) + 64, GetCurrentMachine(), data + 1);
            song.Unlock();
        }
        delivered.fetch_add(1);
    };
    ASSERT_TRUE(timer.Start());

    std::atomic<bool> stop{false};
    // The player: under its lock, advances the clock and queues for a machine.
    std::thread player([&] {
        while (!stop.load()) {
            if (song.LockForPlayer()) {
                clock.play.fetch_add(256);
                SetCurrentMachine(keeper);
                timer.AddTimedEvent(static_cast<uint32_t>(clock.play.load()), keeper, 0);
                song.Unlock();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });

    // The editor: machines come and go while they have events pending.
    for (int round = 0; round < 40; ++round) {
        CHostMachine* passing = song.AddProbe("Passing");
        ASSERT_NE(passing, nullptr);
        for (int i = 0; i < 3; ++i)
            timer.AddTimedEvent(static_cast<uint32_t>(clock.play.load()) + 32u * i, passing, 1000);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(song.Lock());
        timer.DropEventsFor(passing);
        ASSERT_TRUE(song.RemoveMachine(passing));
        song.Unlock();
    }
    EXPECT_TRUE(Eventually([&] { return delivered.load() >= 50; }));
    stop.store(true);
    player.join();
    timer.Stop();
    for (const Delivered& d : Log().Take())
        ASSERT_TRUE(d.machine == keeper || d.data == 1000u);
}

TEST(EventTimerThread, DroppingWaitsForADeliveryInProgress)
{
    // As when the song is closed: machines go without the song lock.
    ProbeSong song;
    FakeDriverPositions clock;
    CEventTimer timer;
    timer.SetDriverPositions(&clock);
    CHostMachine* machine = song.AddProbe("Probe");
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false, release = false;
    Probe(machine).onEvent = [&](unsigned) {
        std::unique_lock hold(mutex);
        inside = true;
        changed.notify_all();
        changed.wait(hold, [&] { return release; });
    };
    // The first two are due together and taken as one group; the third is
    // still queued when the machine goes.
    ASSERT_TRUE(timer.AddTimedEvent(0, machine, 1));
    ASSERT_TRUE(timer.AddTimedEvent(0, machine, 2));
    ASSERT_TRUE(timer.AddTimedEvent(1, machine, 3));
    std::thread timerThread([&] { timer.EventTimerProc(); });
    {
        std::unique_lock hold(mutex);
        changed.wait(hold, [&] { return inside; });
    }
    std::atomic<bool> dropped{false};
    std::thread remover([&] {
        timer.DropEventsFor(machine);
        dropped = true;
    });
    // The queued event goes in the same step that forgets the taken one and
    // then waits for the delivery; from here on the remover is waiting.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (timer.PendingCount() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(timer.PendingCount(), 0);
    EXPECT_FALSE(dropped.load());  // OnEvent is still running
    {
        std::lock_guard hold(mutex);
        release = true;
        changed.notify_all();
    }
    remover.join();
    timerThread.join();
    EXPECT_TRUE(dropped.load());
    clock.SetPlay(1);
    timer.EventTimerProc();
    EXPECT_EQ(Log().TakeData(), std::vector<unsigned>{1});  // the other two were dropped
    ASSERT_TRUE(song.RemoveMachine(machine));
}

}  // namespace
