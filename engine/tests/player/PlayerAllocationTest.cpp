// The player's callback never allocates: ticks, tempo and volume changes,
// stereo sources, a machine with two outputs and the wave preview included.
// This binary counts every operator new.
#include "support/PlayerRig.h"

#include "wave/Wave.h"

#include <gtest/gtest.h>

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
    Playback().preview.Start(&wave, false);

    CPlayer player(song, song);
    counting = true;
    for (int i = 0; i < 2000; ++i) {
        if (i % 100 == 10) {
            song.master->SetParameterValue(ParameterGroupGlobal, 0, 0, (i * 37) & 0x3FFF);
            song.master->SetParameterValue(ParameterGroupGlobal, 0, 1, 60 + i % 400);
        }
        if (i % 300 == 20)
            Playback().timing.RequestTempo(200, 1 + i % 20);
        int n = 1 + (i * 97) % 300;
        player.AudioCallback(&n);
    }
    counting = false;
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GT(song.songTicks, 10);
    Playback().preview.Stop();
}

}  // namespace
