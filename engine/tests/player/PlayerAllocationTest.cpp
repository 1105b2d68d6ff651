// The player's callback never allocates: ticks, tempo and volume changes,
// stereo sources, a machine with two outputs and the wave preview included,
// nor when the song lock times out and the user is told.
// This binary counts every operator new.
#include "support/PlayerRig.h"

#include "notify/EditorNotify.h"
#include "notify/MessageMailbox.h"
#include "wave/Wave.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../support/AllocationCounter.h"

using alloccount::allocations;
using alloccount::counting;

using namespace playertest;

namespace {

struct NoLock final : ISongLock {
    bool Lock() override { return true; }
    void Unlock() override {}
};

TEST(PlayerAllocation, CallbacksAllocateNothing)
{
    PlayerSong song;
    CHostMachine* g1 = song.AddGenerator(100.0f);
    CHostMachine* g2 = song.AddGenerator(200.0f);
    CHostMachine* st = song.Add(song.stereoType);
    ASSERT_TRUE(ConnectMachines(g1, st, ConnectionPanCentre));
    ASSERT_TRUE(ConnectMachines(g1, song.master, 8192));  // g1 has two outputs
    ASSERT_TRUE(ConnectMachines(g2, song.master, ConnectionPanCentre));
    ASSERT_TRUE(ConnectMachines(st, song.master, ConnectionPanRight));
    song.SetAnalysedMachine(song.master, nullptr);
    song.cpuMonitorOpen = true;

    NoLock lock;
    CWave wave(lock);
    ASSERT_TRUE(wave.AddLayer(0x41, 3000));
    wave.flags = WaveFlagLoop;
    song.GetPlayback().preview.Start(&wave, false);

    CPlayer player(song, song);
    counting = true;
    for (int i = 0; i < 2000; ++i) {
        if (i % 100 == 10) {
            song.master->SetParameterValue(ParameterGroupGlobal, 0, 0, (i * 37) & 0x3FFF);
            song.master->SetParameterValue(ParameterGroupGlobal, 0, 1, 60 + i % 400);
        }
        if (i % 300 == 20)
            song.GetPlayback().timing.RequestTempo(200, 1 + i % 20);
        int n = 1 + (i * 97) % 300;
        player.AudioCallback(&n);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GT(song.songTicks, 10);
    song.GetPlayback().preview.Stop();
}

// The song lock held elsewhere: each callback times out, and the message
// goes to the user through the mailbox, still without an allocation.
TEST(PlayerAllocation, ALockTimeOutAllocatesNothingToTellTheUser)
{
    struct MailboxNotify final : CEditorNotify {
        CMessageMailbox box;
        void PostMessage(std::string_view text, std::string_view caption) override { box.Post(text, caption); }
    } notify;
    PlayerSong song(44100, {.notify = &notify});
    ASSERT_TRUE(ConnectMachines(song.AddGenerator(100.0f), song.master, ConnectionPanCentre));
    CPlayer player(song, song);
    CSongGraphPlayerLock lock(song);
    player.SetLock(&lock, std::chrono::milliseconds(1));

    {
        const SongLockKeeper editor(song);
        allocations = 0;
        counting = true;
        for (int i = 0; i < 20; ++i) {
            int n = 256;
            player.AudioCallback(&n);
        }
        counting = false;
    }
    EXPECT_EQ(allocations.load(), 0);
    // Told once: the message is rate-limited.
    std::vector<std::string> told;
    notify.box.Drain([&](const std::string& text, const std::string&) { told.push_back(text); });
    EXPECT_EQ(told, std::vector<std::string>{CPlayer::LockTimeoutText});
}

}  // namespace
