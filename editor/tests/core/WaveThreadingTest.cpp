// Waves filled from a plug-in's thread while the built-in preview voice
// plays them on the player's thread and the user-interface thread previews
// and edits: the voice lets go of each wave before it is freed, and each
// slot change reaches the user-interface thread through the change stream.
// Run under ThreadSanitizer.
#include "SessionTestSupport.h"

#include "core/edits/WaveEdits.h"

#include <player/Playback.h>
#include <wave/Wave.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(WaveThreading, SlotsFilledFromAnotherThreadWhileThePreviewPlays)
{
    SessionFixture f;
    CWaveEdits& waves = f.session->Waves();
    CWaveTable& table = waves.Table();
    DriverThread driver(f);
    constexpr int Fills = 300;
    std::atomic<int> filled{0};
    // As a plug-in's AllocWave runs on the MIDI or the timer thread.
    std::thread plugin([&] {
        for (int i = 0; i < Fills; ++i) {
            if (table.AllocWave(3 + i % 2, 4000, "made"))
                filled.fetch_add(1);
        }
    });
    for (int round = 0; filled.load() < Fills; ++round) {
        waves.PreviewSlot(3 + round % 2);
        waves.SetVolume(3, 0.5f);
        waves.SetLoop(4, true);
        f.session->Changes().Drain();
        std::this_thread::yield();
    }
    plugin.join();
    f.ClearChanges();
    f.session->Changes().Drain();
    driver.Stop();

    EXPECT_EQ(filled.load(), Fills);
    EXPECT_NE(table.Wave(3), nullptr);
    // Whatever was left undelivered comes now, on this thread (or, had the
    // queue run full, as one Resync).
    for (const SongChange& change : f.changes)
        EXPECT_TRUE(change.kind == ChangeKind::Resync ||
                    (change.kind == ChangeKind::WaveChanged && (change.a == 4 || change.a == 5)))
            << static_cast<int>(change.kind);
    // A change posted from another thread is not delivered before a drain.
    std::thread once([&] { table.ClearSlot(4); });
    once.join();
    f.ClearChanges();
    f.session->Changes().Drain();
    ASSERT_EQ(f.changes.size(), 1u);
    EXPECT_EQ(f.changes[0].kind, ChangeKind::WaveChanged);
    EXPECT_EQ(f.changes[0].a, 5);
}

}  // namespace
