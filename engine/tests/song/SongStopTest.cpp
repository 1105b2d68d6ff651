// Stopping with waiting against a running player, and lock time-outs that
// must leave the song as it was.
#include "../support/RecordingNotify.h"
#include "support/PlayerThread.h"
#include "support/SongTestMachines.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using songtest::PlayerThread;
using songtest::TestSong;

// Stop(true) must return only once the player has stopped ticking, and Play must let it tick
// again.
TEST(SongStop, AfterStopWithWaitingThePlayerNoLongerTicksUntilPlay)
{
    TestSong t;
    CHostMachine* probe = t.Probe("p");
    ASSERT_TRUE(ConnectMachines(probe, t.Master(), ConnectionPanCentre));
    t.song.Play();
    PlayerThread player(t.song);
    player.WaitForTicks(20);

    t.song.Stop(true);
    // The callbacks go on after the stop, but each returns at the hold check, so over 50 more of
    // them the tick count must stay where it stopped.
    unsigned stoppedAt = player.Ticks();
    player.WaitForCallbacks(50);
    EXPECT_EQ(player.Ticks(), stoppedAt);

    t.song.Play();
    player.WaitForTicks(stoppedAt + 20);
}

TEST(SongStop, EditsRefusedOnALockTimeOutChangeNothing)
{
    RecordingNotify notify;
    TestSong t({.notify = &notify});
    CHostMachine* probe = t.Probe("p");
    ASSERT_NE(probe->NewPattern("a", 4), nullptr);
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // The holder takes the song lock and keeps it until release is set, so the editor's calls
    // below cannot get the lock.
    std::thread holder([&] {
        ASSERT_TRUE(t.song.Lock());
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        t.song.Unlock();
    });
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Both edits time out on the lock and each posts the time-out text once; after join, tracks,
    // machines and patterns must be as before.
    EXPECT_EQ(t.song.AddTrack(probe), nullptr);
    EXPECT_FALSE(t.song.RemoveMachine(probe));
    release = true;
    holder.join();

    EXPECT_TRUE(t.song.Tracks().empty());
    ASSERT_EQ(t.song.Machines().size(), 2u);
    EXPECT_EQ(probe->patterns.size(), 1u);
    EXPECT_EQ(notify.Texts(), (std::vector<std::string>(2, "Mutex lock timeout in editor thread")));
}

}  // namespace
