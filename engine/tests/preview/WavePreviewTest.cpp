// The wave preview voice: where it reads, when it ends, which waves it frees,
// and that a wave leaving the table stops it first.
#include "preview/WavePreview.h"

#include "wave/WaveTable.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

struct NoLock final : ISongLock {
    bool Lock() override { return true; }
    void Unlock() override {}
};

// A wave of one layer whose sample i is i + 1 (so 0 in the output means "not played").
std::unique_ptr<CWave> Ramp(ISongLock& lock, int count, int rate)
{
    auto wave = std::make_unique<CWave>(lock);
    auto samples = std::make_unique<int16_t[]>(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(i + 1);
    EXPECT_TRUE(wave->AddLayer(0x41, std::move(samples), count, rate));
    return wave;
}

// The left channel of n mixed frames (the right is checked to match).
std::vector<float> Mix(CWavePreview& preview, int n, int outputRate = 44100, float masterAmp = 1.0f)
{
    std::vector<float> out(2 * static_cast<size_t>(n), 0.0f);
    preview.Mix(out.data(), n, masterAmp, outputRate);
    std::vector<float> left;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(out[2 * i], out[2 * i + 1]);
        left.push_back(out[2 * i]);
    }
    return left;
}

TEST(WavePreview, UnloopedWaveAtHalfRatePlaysTwiceItsLengthThenEnds)
{
    NoLock lock;
    CWavePreview preview;
    preview.Start(Ramp(lock, 100, 22050).release(), true);  // owned: freed by the voice
    std::vector<float> left = Mix(preview, 256);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(left[i], static_cast<float>(i / 2 + 1)) << i;
    for (int i = 200; i < 256; ++i)
        ASSERT_EQ(left[i], 0.0f) << i;
    EXPECT_FALSE(preview.IsPlaying());
    preview.CollectEnded();
}

TEST(WavePreview, GainIsWaveVolumeTimesMasterAmp)
{
    NoLock lock;
    auto wave = Ramp(lock, 10, 44100);
    wave->volume = 0.5f;
    CWavePreview preview;
    preview.Start(wave.get(), false);
    std::vector<float> left = Mix(preview, 4, 44100, 0.25f);
    EXPECT_FLOAT_EQ(left[3], 4 * 0.125f);
}

// Every read stays inside the loop once it is reached, whatever the step.
TEST(WavePreview, LoopsStayInsideTheirLoop)
{
    const struct {
        int count, loopStart, loopEnd, rate;
    } cases[] = {{10, 4, 8, 44100}, {10, 0, 10, 44100}, {10, 9, 10, 44100}, {10, 2, 5, 44100 * 7},
                 {1000, 10, 13, 44100 * 50}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.loopStart << ".." << c.loopEnd << " rate " << c.rate);
        NoLock lock;
        auto wave = Ramp(lock, c.count, c.rate);
        wave->flags = WaveFlagLoop;
        wave->SetLayerLoop(0, c.loopStart, c.loopEnd);
        CWavePreview preview;
        preview.Start(wave.get(), false);
        std::vector<float> left = Mix(preview, 256);
        const double step = double(c.rate) / 44100;
        bool looped = false;
        for (int i = 0; i < 256; ++i) {
            int index = static_cast<int>(left[i]) - 1;
            ASSERT_GE(index, 0);
            ASSERT_LT(index, c.loopEnd);
            looped = looped || i * step >= c.loopEnd;
            if (looped) {
                ASSERT_GE(index, c.loopStart);
            }
        }
        EXPECT_TRUE(preview.IsPlaying());
    }
}

// Loop points are written without the lock: an empty or reversed loop plays
// the wave once instead of reading past it or never coming back.
TEST(WavePreview, ABrokenLoopPlaysOnce)
{
    NoLock lock;
    auto wave = Ramp(lock, 20, 44100);
    wave->flags = WaveFlagLoop;
    for (auto [start, end] : {std::pair{5, 5}, {8, 3}, {0, 25}, {-3, 4}}) {
        CWaveLayer& layer = *wave->Layer(0);
        layer.loopStart = start;
        layer.loopEnd = end;
        CWavePreview preview;
        preview.Start(wave.get(), false);
        std::vector<float> left = Mix(preview, 64);
        EXPECT_EQ(left[19], 20.0f);
        EXPECT_EQ(left[20], 0.0f);
        EXPECT_FALSE(preview.IsPlaying());
    }
}

TEST(WavePreview, APositionPastAShorterLayerRestartsAtZero)
{
    NoLock lock;
    auto wave = Ramp(lock, 100, 44100);
    CWavePreview preview;
    preview.Start(wave.get(), false);
    Mix(preview, 50);
    ASSERT_TRUE(wave->ResizeLayer(0, 30));
    std::vector<float> left = Mix(preview, 5);
    EXPECT_EQ(left[0], 1.0f);
    EXPECT_EQ(left[4], 5.0f);
}

TEST(WavePreview, WaveWithoutSamplesEndsTheVoice)
{
    NoLock lock;
    CWave empty(lock);
    CWave silent(lock);
    ASSERT_TRUE(silent.AddLayer(0x41, 0));
    for (CWave* wave : {&empty, &silent}) {
        CWavePreview preview;
        preview.Start(wave, false);
        std::vector<float> left = Mix(preview, 8);
        EXPECT_EQ(left[0], 0.0f);
        EXPECT_FALSE(preview.IsPlaying());
    }
}

// A song wave is never freed by the voice (the sanitizer would see a double
// free); owned waves are freed when replaced or stopped (it would see a leak).
TEST(WavePreview, FreesOnlyTheWavesItOwns)
{
    NoLock lock;
    auto song = Ramp(lock, 10, 44100);
    CWavePreview preview;
    preview.Start(Ramp(lock, 10, 44100).release(), true);
    EXPECT_TRUE(preview.Owned());
    preview.Start(song.get(), false);  // frees the owned one
    EXPECT_FALSE(preview.Owned());
    preview.Start(Ramp(lock, 10, 44100).release(), true);  // the song wave stays
    preview.Stop();
    preview.Start(song.get(), false);
    Mix(preview, 64);  // ends
    EXPECT_FALSE(preview.IsPlaying());
    EXPECT_EQ(song->Layer(0)->samples[9], 10);
}

TEST(WavePreview, AWaveLeavingTheTableStopsThePreviewFirst)
{
    NoLock lock;
    CWaveTable table(lock);
    CWavePreview preview;
    struct Editor : CWaveTableEvents {
        std::vector<int> changed;
        int released = 0;
        void WaveReleasing(const CWave&) override { ++released; }
        void WaveEntryChanged(int slot) override { changed.push_back(slot); }
    } editor;
    CPreviewWaveEvents events(preview, &editor);
    table.SetEvents(&events);
    ASSERT_TRUE(table.AllocWave(3, 500, "a"));
    ASSERT_TRUE(table.AllocWave(4, 500, "b"));
    preview.Start(table.Wave(3), false);
    ASSERT_TRUE(table.ClearSlot(4));  // another wave: the preview plays on
    EXPECT_TRUE(preview.IsPlaying());
    ASSERT_TRUE(table.AllocWave(3, 10, "c"));  // replaces the previewed wave
    EXPECT_FALSE(preview.IsPlaying());
    preview.Start(table.Wave(3), false);
    ASSERT_TRUE(table.ClearAll());
    EXPECT_FALSE(preview.IsPlaying());
    EXPECT_GE(editor.released, 3);
    EXPECT_FALSE(editor.changed.empty());
    table.SetEvents(nullptr);
}

}  // namespace
