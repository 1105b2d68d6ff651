// Layers, loop points and envelopes of one wave.
#include "FakeSongLock.h"
#include "wave/Wave.h"
#include "wave/WaveLimits.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Roots and Counts copy the layers in list order, so a test can compare whole orderings. Each test
// gives its layers distinct sample counts, so the counts act as labels showing where a layer
// moved.
class WaveLayerTest : public testing::Test {
protected:
    FakeSongLock lock;
    CWave wave{lock};

    std::vector<int> Roots() const {
        std::vector<int> roots;
        for (int i = 0; i < wave.LayerCount(); ++i)
            roots.push_back(wave.Layer(i)->rootNote);
        return roots;
    }
    std::vector<int> Counts() const {
        std::vector<int> counts;
        for (int i = 0; i < wave.LayerCount(); ++i)
            counts.push_back(wave.Layer(i)->sampleCount);
        return counts;
    }
};

// Each new layer goes after all layers with an equal or lower root. The second 0x41 layer (count
// 4) goes after the first one (count 1), giving counts 3, 1, 4, 2. Adding a layer also resets
// volume to 1 and flags to 0. The overload that takes samples keeps the given rate and loops the
// whole buffer.
TEST_F(WaveLayerTest, LayersAreInsertedAfterEveryLayerOfTheSameOrALowerRoot) {
    ASSERT_TRUE(wave.AddLayer(0x41, 1));
    ASSERT_TRUE(wave.AddLayer(0x51, 2));
    ASSERT_TRUE(wave.AddLayer(0x31, 3));
    EXPECT_EQ(Roots(), (std::vector<int>{0x31, 0x41, 0x51}));

    wave.volume = 0.25f;
    wave.flags = WaveFlagLoop;
    ASSERT_TRUE(wave.AddLayer(0x41, 4));
    EXPECT_EQ(Roots(), (std::vector<int>{0x31, 0x41, 0x41, 0x51}));
    EXPECT_EQ(Counts(), (std::vector<int>{3, 1, 4, 2})) << "the new 0x41 layer comes third";
    EXPECT_EQ(wave.volume, 1.0f);
    EXPECT_EQ(wave.flags, 0u);

    ASSERT_TRUE(wave.AddLayer(0x11, std::make_unique<int16_t[]>(5), 5, 8000));
    EXPECT_EQ(wave.Layer(0)->rootNote, 0x11);
    EXPECT_EQ(wave.Layer(0)->samplesPerSecond, 8000);
    EXPECT_EQ(wave.Layer(0)->loopEnd, 5);
}

// Equal roots keep their order: the 0x41 layers with counts 2 and 4 stay in that order after
// sorting.
TEST_F(WaveLayerTest, SortingKeepsTheOrderOfEqualRoots) {
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(wave.AddLayer(0, i + 1));
    const int roots[] = {0x51, 0x41, 0x31, 0x41};
    for (int i = 0; i < 4; ++i)
        wave.Layer(i)->rootNote = roots[i];
    ASSERT_TRUE(wave.SortLayers());
    EXPECT_EQ(Roots(), (std::vector<int>{0x31, 0x41, 0x41, 0x51}));
    EXPECT_EQ(Counts(), (std::vector<int>{3, 2, 4, 1}));
}

// The answer is the highest root that does not exceed the note. Notes below every root (0x2A, 0)
// fall back to the lowest layer. With no layers, the answer is null.
TEST_F(WaveLayerTest, NearestLayerIsTheLastNotAboveTheNote) {
    EXPECT_EQ(wave.NearestLayer(0x41), nullptr);
    for (const int root : {0x31, 0x41, 0x51})
        ASSERT_TRUE(wave.AddLayer(root, 1));
    const struct {
        int note;
        int root;
    } cases[] = {{0x45, 0x41}, {0x2A, 0x31}, {0x51, 0x51}, {0x9C, 0x51}, {0x41, 0x41}, {0, 0x31}};
    for (const auto& c : cases)
        EXPECT_EQ(wave.NearestLayer(c.note)->rootNote, c.root) << std::hex << c.note;
}

// Growing to 150 zero-fills samples 100 to 149. Shrinking to 40 clamps loopEnd to 40, and
// loopStart 60 is no longer below the end, so it drops to 0. Resizing to 0 frees the buffer.
TEST_F(WaveLayerTest, ResizeKeepsTheFirstSamplesAndPullsTheLoopIn) {
    ASSERT_TRUE(wave.AddLayer(0x41, 100));
    CHostWaveLayer* layer = wave.Layer(0);
    for (int i = 0; i < 100; ++i)
        layer->samples[i] = static_cast<int16_t>(i + 1);
    wave.SetLayerLoop(0, 60, 90);

    ASSERT_TRUE(wave.ResizeLayer(0, 150));
    EXPECT_EQ(layer->sampleCount, 150);
    for (int i = 0; i < 150; ++i)
        ASSERT_EQ(layer->samples[i], i < 100 ? i + 1 : 0) << i;
    EXPECT_EQ(layer->loopStart, 60);
    EXPECT_EQ(layer->loopEnd, 90) << "lengthening leaves the loop alone";

    ASSERT_TRUE(wave.ResizeLayer(0, 40));
    EXPECT_EQ(layer->loopEnd, 40);
    EXPECT_EQ(layer->loopStart, 0);
    EXPECT_EQ(layer->samples[39], 40);

    ASSERT_TRUE(wave.ResizeLayer(0, 0));
    EXPECT_EQ(layer->samples, nullptr);
    EXPECT_EQ(layer->loopEnd, 0);

    // A negative size, an index outside the list, or a size above MaxWaveSamples is refused.
    EXPECT_FALSE(wave.ResizeLayer(0, -1));
    EXPECT_FALSE(wave.ResizeLayer(1, 10));
    EXPECT_FALSE(wave.ResizeLayer(-1, 10));
    EXPECT_FALSE(wave.ResizeLayer(0, static_cast<int>(wavelimits::MaxWaveSamples) + 1));
}

// Indexes outside 0..count-1 return false and leave all 3 layers. Deleting index 1 removes the
// middle root, 0x41.
TEST_F(WaveLayerTest, DeletingALayerOutsideTheListChangesNothing) {
    for (const int root : {0x31, 0x41, 0x51})
        ASSERT_TRUE(wave.AddLayer(root, 1));
    EXPECT_FALSE(wave.DeleteLayer(-1));
    EXPECT_FALSE(wave.DeleteLayer(3));
    EXPECT_EQ(wave.LayerCount(), 3);
    ASSERT_TRUE(wave.DeleteLayer(1));
    EXPECT_EQ(Roots(), (std::vector<int>{0x31, 0x51}));
    ASSERT_TRUE(wave.DeleteLayer(0));
    ASSERT_TRUE(wave.DeleteLayer(0));
    EXPECT_EQ(wave.Layer(0), nullptr);
    EXPECT_EQ(wave.NearestLayer(0x41), nullptr);
}

// Whatever loop or rate is asked for, a player stays inside the layer.
TEST_F(WaveLayerTest, LoopPointsAndRatesAreKeptInsideTheLayer) {
    // The end is clamped to 0..sampleCount (100). A start below 0, or not below the end, becomes
    // 0. For example, 200..300 gives an end of 100, and 200 is not below it, so the loop is
    // 0..100. And -10..-1 gives an end of 0, so the loop is 0..0.
    const struct {
        int start, end;
        int wantStart, wantEnd;
    } loops[] = {
        {10, 50, 10, 50},   {0, 100, 0, 100},  {-5, 50, 0, 50},   {10, 150, 10, 100},
        {60, 50, 0, 50},    {50, 50, 0, 50},   {0, 0, 0, 0},      {200, 300, 0, 100},
        {-10, -1, 0, 0},    {99, 100, 99, 100}, {99, 2147483647, 99, 100},
    };
    ASSERT_TRUE(wave.AddLayer(0x41, 100));
    const CWaveLayer* layer = wave.Layer(0);
    for (const auto& c : loops) {
        wave.SetLayerLoop(0, c.start, c.end);
        EXPECT_EQ(layer->loopStart, c.wantStart) << c.start << ".." << c.end;
        EXPECT_EQ(layer->loopEnd, c.wantEnd) << c.start << ".." << c.end;
    }

    // Rates of 1 and above are kept. Zero and negative rates become 44100.
    const struct {
        int rate, want;
    } rates[] = {{22050, 22050}, {1, 1}, {0, 44100}, {-8000, 44100}};
    for (const auto& c : rates) {
        wave.SetLayerRate(0, c.rate);
        EXPECT_EQ(layer->samplesPerSecond, c.want) << c.rate;
    }

    // Records read from a file go through the same rule.
    CWaveLayer read{-3, nullptr, 0x41, 0, 5, 10};
    // A negative count becomes 0. That collapses the loop to 0..0, and the missing rate becomes
    // 44100.
    NormaliseLayer(read);
    EXPECT_EQ(read.sampleCount, 0);
    EXPECT_EQ(read.loopStart, 0);
    EXPECT_EQ(read.loopEnd, 0);
    EXPECT_EQ(read.samplesPerSecond, 44100);

    // New samples keep the loop where it still fits.
    wave.SetLayerLoop(0, 20, 80);
    // Loop 20..80 on 60 new samples: the end is clamped to 60, and the start of 20 is still below
    // it, so it stays.
    ASSERT_TRUE(wave.ReplaceSamples(0, std::make_unique<int16_t[]>(60), 60));
    EXPECT_EQ(layer->sampleCount, 60);
    EXPECT_EQ(layer->loopStart, 20);
    EXPECT_EQ(layer->loopEnd, 60);
}

TEST_F(WaveLayerTest, LayerCountsAndSizesStayWithinWhatASongFileHolds) {
    for (int i = 0; i < wavelimits::MaxLayers; ++i)
        ASSERT_TRUE(wave.AddLayer(0x41, 0));
    // Zero-sample layers count toward MaxLayers just like any others.
    EXPECT_FALSE(wave.AddLayer(0x41, 0)) << "a 256th layer";

    CWave other{lock};
    EXPECT_FALSE(other.AddLayer(0x41, -1));
    ASSERT_TRUE(other.AddLayer(0x41, 10));
    // Refused before anything is allocated.
    EXPECT_FALSE(other.AddLayer(0x51, static_cast<int>(wavelimits::MaxWaveSamples) - 5));
    // A missing buffer is refused, even with a valid count and rate.
    EXPECT_FALSE(other.AddLayer(0x51, nullptr, 10, 44100));
    EXPECT_EQ(other.LayerCount(), 1);
}

TEST_F(WaveLayerTest, NewEnvelopesHaveTheInitialSettings) {
    ASSERT_TRUE(wave.EnsureEnvelopes(2));
    ASSERT_EQ(wave.EnvelopeCount(), 2);
    for (int i = 0; i < 2; ++i) {
        const CWaveEnvelope& e = *wave.Envelope(i);
        EXPECT_TRUE(e.points.empty());
        EXPECT_EQ(e.attack, 2000);
        EXPECT_EQ(e.decay, 3000);
        EXPECT_EQ(e.sustain, 60000);
        EXPECT_EQ(e.release, 10000);
        EXPECT_EQ(e.resolution, 10);
        EXPECT_EQ(e.adsrFlags, 0x15);
        EXPECT_EQ(e.enabled, 0);
    }
    // EnsureEnvelopes only grows the list. Asking for fewer than exist succeeds and changes
    // nothing.
    EXPECT_TRUE(wave.EnsureEnvelopes(1)) << "never fewer";
    EXPECT_EQ(wave.EnvelopeCount(), 2);
    EXPECT_EQ(wave.Envelope(2), nullptr);

    // Point x keeps only its low 16 bits: 0x12345 becomes 0x2345. Point y keeps 0xFFFF and the
    // sustain flag but loses the 0x40000 bit.
    ASSERT_TRUE(wave.SetEnvelopePoints(1, {{0, 0}, {0x12345, 0xFFFF | EnvelopePointSustain | 0x40000}}));
    const auto& points = wave.Envelope(1)->points;
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].x, 0x2345u);
    EXPECT_EQ(points[1].y, 0xFFFFu | EnvelopePointSustain);

    // An index past the last envelope, or more than MaxEnvelopePoints points, is refused, and
    // envelope 0 stays empty.
    EXPECT_FALSE(wave.SetEnvelopePoints(2, {}));
    EXPECT_FALSE(wave.SetEnvelopePoints(0, std::vector<CEnvelopePoint>(wavelimits::MaxEnvelopePoints + 1)));
    EXPECT_TRUE(wave.Envelope(0)->points.empty());
}

}  // namespace
