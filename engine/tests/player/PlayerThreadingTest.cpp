// The player on a driver thread while the editor changes the song: tempo
// requests, master values, the master slider, peaks taken by the main
// frame's timer, connections made and removed under the song lock, and the
// output hold. Run under the thread checker.
#include "support/PlayerRig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace playertest;

namespace {

TEST(PlayerThreading, EditorChangesWhileTheDriverCallsBack)
{
    PlayerSong song;
    CHostMachine* g1 = song.AddGenerator(100.0f);
    CHostMachine* g2 = song.AddGenerator(200.0f);
    ASSERT_TRUE(ConnectMachines(g1, song.master, ConnectionPanCentre));
    CPlayer player(song, song);
    std::atomic<bool> stop{false};
    std::atomic<int> callbacks{0};
    std::thread driver([&] {
        while (!stop.load()) {
            int n = 1 + callbacks.load() % 256;
            player.AudioCallback(&n);
            callbacks.fetch_add(1);
        }
    });
    CPlayback& playback = song.GetPlayback();
    for (int i = 0; i < 300; ++i) {
        playback.timing.RequestTempo(60 + i, 1 + i % 32);
        song.master->SetParameterValue(ParameterGroupGlobal, 0, 0, (i * 64) & 0x3FFF);
        song.master->SetParameterValue(ParameterGroupGlobal, 0, 1, i % 3 == 0 ? 0 : 0xFFFE);
        playback.masterAmp.store(0.5f + 0.001f * i);
        CPlayerPosts::Take(playback.posts.peakLeft, 0);
        CPlayerPosts::Take(playback.posts.bpm, -1);
        if (i % 2 == 0)
            ConnectMachines(g2, song.master, 8192);
        else
            DisconnectMachines(g2, song.master);
        if (i % 50 == 25) {
            song.held = true;
            song.acknowledged = false;
            for (int wait = 0; wait < 500 && !song.acknowledged.load(); ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            EXPECT_TRUE(song.acknowledged.load());
            song.held = false;
        }
        std::this_thread::yield();
    }
    stop = true;
    driver.join();
    EXPECT_GT(callbacks.load(), 0);
}

}  // namespace
