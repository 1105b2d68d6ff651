// The user-interface thread previews, stops and changes the track count
// while the player ticks and renders: no data race, nothing left sounding.
#include "FakeHost.h"
#include "TrackerDescription.h"
#include "TrackerMachine.h"
#include "TrackerTestWaves.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using namespace fakehost;

TEST(TrackerThreads, EditorCallsRaceThePlayerSafely) {
    tracker::CTrackerMachine machine;
    OfflinePlayer player(machine, tracker::TrackerDescription, 4);
    player.host.AddWave(1, Level(1000, 8192), 0x41, 44100, true);
    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int i = 0; !done.load(); ++i) {
            machine.PreviewWave(1, 0x41, 1.0f);
            (void)machine.GetPreviewEnvPos(0);
            if (i % 3 == 0) machine.StopPreview();
            if (i % 7 == 0) machine.Stop();
            machine.SetTrackCount(1 + i % 4);
            std::this_thread::yield();
        }
    });
    std::vector<float> out;
    for (int t = 0; t < 300; ++t) {
        out.clear();
        player.PlayTick(out, {{0x41, 1, 128, 0, 0}, {0x45, 1, 128, 14, 1}, {0x41, 1, 64, 0, 0}, {0x48, 1, 128, 0, 0}});
    }
    done.store(true);
    editor.join();
    // Once the editor is quiet, one Stop silences everything.
    machine.StopPreview();
    machine.Stop();
    out.clear();
    player.Render(out, 1000, 1000);
    for (float v : out) ASSERT_EQ(v, 0.0f);
}

}  // namespace
