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

#include <algorithm>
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

// A long level grows and shrinks in steps, each under a short hold of the
// lock, while a plug-in's thread replaces that very wave: no step may read
// a buffer freed meanwhile. Alone, the kept samples stay and the new ones
// are silent.
TEST(WaveThreading, LevelsResizeInStepsWhileAnotherThreadReplacesTheWave)
{
    SessionFixture f;
    CWaveEdits& waves = f.session->Waves();
    CWaveTable& table = waves.Table();
    constexpr int Samples = 100000;  // several steps of copying
    ASSERT_TRUE(table.AllocWave(3, Samples, "long"));
    std::atomic<bool> done{false};
    std::thread plugin([&] {
        for (int i = 0; i < 100; ++i)
            table.AllocWave(3, Samples, "made");
        done.store(true);
    });
    for (int round = 0; !done.load(); ++round)
        waves.ResizeLayer(3, 0, round % 2 ? Samples : 2 * Samples);
    plugin.join();
    f.session->Changes().Drain();

    auto sample = [](int i) { return static_cast<int16_t>(i % 30000 + 1); };
    ASSERT_TRUE(waves.WithWave(3, [&](CWave& wave) {
        ASSERT_GE(wave.Layer(0)->sampleCount, Samples);
        for (int i = 0; i < Samples; ++i)
            wave.Layer(0)->samples[i] = sample(i);
    }));
    for (int count : {2 * Samples + 7, Samples / 3}) {
        SCOPED_TRACE(count);
        int kept = std::min(count, Samples);
        ASSERT_TRUE(waves.ResizeLayer(3, 0, count));
        ASSERT_TRUE(waves.WithWave(3, [&](CWave& wave) {
            const CWaveLayer& level = *wave.Layer(0);
            ASSERT_EQ(level.sampleCount, count);
            int wrong = 0;
            for (int i = 0; i < count; ++i)
                wrong += level.samples[i] != (i < kept ? sample(i) : 0);
            EXPECT_EQ(wrong, 0);
        }));
    }
}

}  // namespace
