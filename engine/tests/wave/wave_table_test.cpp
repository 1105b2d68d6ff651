// The song's wave slots and the operations that fill and empty them.
#include "FakeSongLock.h"
#include "wave/WaveTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Both flags start true and are ANDed on every call, so a single release made without the lock, or
// a change notice sent while the lock is held, keeps the flag false.
struct RecordingEvents final : CWaveTableEvents {
    explicit RecordingEvents(const FakeSongLock& l) : lock(l) {}
    void WaveReleasing(const CWave& wave) override {
        released.push_back(&wave);
        releasedUnderLock = releasedUnderLock && lock.depth > 0;
    }
    void WaveEntryChanged(int slot) override {
        changed.push_back(slot);
        changedOutsideLock = changedOutsideLock && lock.depth == 0;
    }
    const FakeSongLock& lock;
    std::vector<const CWave*> released;
    std::vector<int> changed;
    bool releasedUnderLock = true;
    bool changedOutsideLock = true;
};

class WaveTableTest : public testing::Test {
protected:
    FakeSongLock lock;
    CWaveTable table{lock};
    RecordingEvents events{lock};
    // Events are attached after construction, so every table operation in a test is recorded.
    void SetUp() override { table.SetEvents(&events); }
};

// Slot indexes 0 to 199 hold waves 1 to 200. FindFreeSlot gives the lowest empty slot, or -1 when
// all are full.
TEST_F(WaveTableTest, SlotsHoldWaveNumbersOneTo200) {
    for (int slot = 0; slot < CWaveTable::SlotCount; ++slot)
        EXPECT_EQ(table.Wave(slot), nullptr);
    EXPECT_EQ(table.FindFreeSlot(), 0);

    for (int slot = 0; slot < CWaveTable::SlotCount - 1; ++slot)
        ASSERT_TRUE(table.AllocWave(slot, 1, "w"));
    // Only the slot of wave 200 is left.
    EXPECT_EQ(table.FindFreeSlot(), 199);
    ASSERT_TRUE(table.AllocWave(199, 1, "last"));
    EXPECT_EQ(table.FindFreeSlot(), -1);

    for (const int outside : {-1, 200, 1000}) {
        EXPECT_EQ(table.Wave(outside), nullptr);
        EXPECT_FALSE(table.AllocWave(outside, 1, "x"));
        EXPECT_FALSE(table.ClearSlot(outside));
    }
    // Emptying slot 57 makes it the lowest free slot again. A lock depth of 0 shows that every
    // lock taken was released.
    ASSERT_TRUE(table.ClearSlot(57));
    EXPECT_EQ(table.FindFreeSlot(), 57);
    EXPECT_EQ(lock.depth, 0);
}

TEST_F(WaveTableTest, AllocWaveReplacesTheSlotWithOneSilentLayer) {
    ASSERT_TRUE(table.AllocWave(3, 10, "old"));
    const CWave* old = table.Wave(3);
    events.released.clear();
    events.changed.clear();

    // Replacing slot 3 releases the old wave while the lock is held. The change notice for slot 3
    // comes only after the lock is released.
    ASSERT_TRUE(table.AllocWave(3, 1000, "kick"));
    CWave* wave = table.Wave(3);
    ASSERT_NE(wave, nullptr);
    EXPECT_NE(wave, old);
    EXPECT_EQ(events.released, std::vector<const CWave*>{old}) << "the old wave is let go of first";
    EXPECT_EQ(events.changed, std::vector<int>{3});
    EXPECT_TRUE(events.releasedUnderLock);
    EXPECT_TRUE(events.changedOutsideLock);

    EXPECT_EQ(wave->name, "kick");
    EXPECT_EQ(wave->fileName, "kick");
    EXPECT_EQ(wave->EnvelopeCount(), 0);
    ASSERT_EQ(wave->LayerCount(), 1);

    // What a machine reads in place.
    const CWaveHead* head = wave;
    EXPECT_EQ(head->flags, 0u);
    EXPECT_EQ(head->volume, 1.0f);
    const CWaveLayer* layer = wave->Layer(0);
    EXPECT_EQ(layer->sampleCount, 1000);
    EXPECT_EQ(layer->rootNote, 0x41);
    EXPECT_EQ(layer->samplesPerSecond, 44100);
    EXPECT_EQ(layer->loopStart, 0);
    EXPECT_EQ(layer->loopEnd, 1000);
    ASSERT_NE(layer->samples, nullptr);
    EXPECT_EQ(std::vector<int16_t>(layer->samples, layer->samples + 1000), std::vector<int16_t>(1000, 0));

    // The editor's changes are what machines see.
    wave->volume = 0.5f;
    wave->flags = WaveFlagLoop;
    EXPECT_EQ(head->volume, 0.5f);
    EXPECT_EQ(head->flags, WaveFlagLoop);

    // No samples, no buffer.
    ASSERT_TRUE(table.AllocWave(4, 0, nullptr));
    EXPECT_EQ(table.Wave(4)->name, "");
    EXPECT_EQ(table.Wave(4)->Layer(0)->samples, nullptr);
    EXPECT_EQ(table.Wave(4)->Layer(0)->loopEnd, 0);
}

// Each refusal must leave the same wave object, still named "kept", with the lock released. The
// cases cover counts down to INT_MIN and a lock that cannot be had.
TEST_F(WaveTableTest, RefusedAllocationsKeepWhatTheSlotHeld) {
    ASSERT_TRUE(table.AllocWave(0, 5, "kept"));
    const CWave* kept = table.Wave(0);
    const struct {
        const char* what;
        int count;
        bool refuseLock;
    } cases[] = {
        {"negative count", -1, false},
        {"very negative count", -2147483647 - 1, false},
        {"more samples than a wave holds", static_cast<int>(wavelimits::MaxWaveSamples) + 1, false},
        {"no lock", 5, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        lock.refuse = c.refuseLock;
        EXPECT_FALSE(table.AllocWave(0, c.count, "new"));
        lock.refuse = false;
        EXPECT_EQ(table.Wave(0), kept);
        EXPECT_EQ(table.Wave(0)->name, "kept");
        EXPECT_EQ(lock.depth, 0);
    }
}

// Slots 0, 7 and 199 are filled. While the lock is refused, neither clear changes anything.
// Clearing slot 7 twice succeeds both times. ClearAll then reports only the slots still filled, so
// the notices are 7, 0, 199. The three releases are seven's and the two from ClearAll.
TEST_F(WaveTableTest, ClearingFreesWavesOnlyWhileTheyCanBeLetGoOf) {
    for (const int slot : {0, 7, 199})
        ASSERT_TRUE(table.AllocWave(slot, 16, "w"));
    const CWave* seven = table.Wave(7);
    events.changed.clear();

    lock.refuse = true;
    EXPECT_FALSE(table.ClearSlot(7));
    EXPECT_FALSE(table.ClearAll());
    EXPECT_EQ(table.Wave(7), seven);
    lock.refuse = false;

    EXPECT_TRUE(table.ClearSlot(7));
    EXPECT_EQ(table.Wave(7), nullptr);
    EXPECT_EQ(events.released.back(), seven);
    EXPECT_TRUE(table.ClearSlot(7)) << "an empty slot stays empty";

    EXPECT_TRUE(table.ClearAll());
    EXPECT_EQ(table.Wave(0), nullptr);
    EXPECT_EQ(table.Wave(199), nullptr);
    EXPECT_EQ(events.changed, (std::vector<int>{7, 0, 199}));
    EXPECT_EQ(events.released.size(), 3u);
    EXPECT_TRUE(events.releasedUnderLock);
    EXPECT_TRUE(events.changedOutsideLock);
    EXPECT_EQ(lock.depth, 0);
}

// Every change a player could trip over is refused when the song lock
// cannot be had, and leaves the wave exactly as it was.
TEST_F(WaveTableTest, StructuralChangesOfAWaveNeedTheLock) {
    using Change = std::function<bool(CWave&)>;
    // Each change is checked through a fingerprint of the layer and envelope objects, the sample
    // buffers and the counts. With the lock refused, the fingerprint must not change. With the
    // lock granted, it must change, the lock must be taken at least once more, and it must end
    // released.
    const struct {
        const char* what;
        Change change;
    } cases[] = {
        {"AddLayer", [](CWave& w) { return w.AddLayer(0x51, 8); }},
        {"AddLayer with samples",
         [](CWave& w) { return w.AddLayer(0x51, std::make_unique<int16_t[]>(4), 4, 22050); }},
        {"ResizeLayer", [](CWave& w) { return w.ResizeLayer(0, 200); }},
        {"ReplaceSamples", [](CWave& w) { return w.ReplaceSamples(0, std::make_unique<int16_t[]>(3), 3); }},
        {"DeleteLayer", [](CWave& w) { return w.DeleteLayer(1); }},
        {"SortLayers", [](CWave& w) { return w.SortLayers(); }},
        {"EnsureEnvelopes", [](CWave& w) { return w.EnsureEnvelopes(3); }},
        {"SetEnvelopePoints", [](CWave& w) { return w.SetEnvelopePoints(0, {{1, 2}, {3, 4}}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a newly allocated wave in slot 0, which replaces the one the
        // previous case changed.
        ASSERT_TRUE(table.AllocWave(0, 100, "w"));
        CWave& wave = *table.Wave(0);
        // DeleteLayer(1) and SortLayers need this second layer. Adding root 0x31 below 0x41 puts
        // it at index 0.
        ASSERT_TRUE(wave.AddLayer(0x31, 50));  // a second layer that sorts first
        wave.Layer(0)->rootNote = 0x61;        // out of order until sorted
        ASSERT_TRUE(wave.EnsureEnvelopes(1));
        const auto fingerprint = [&wave] {
            std::vector<const void*> f;
            for (int i = 0; i < wave.LayerCount(); ++i)
                f.insert(f.end(), {wave.Layer(i), wave.Layer(i)->samples,
                                   reinterpret_cast<const void*>(intptr_t{wave.Layer(i)->sampleCount})});
            for (int i = 0; i < wave.EnvelopeCount(); ++i)
                f.insert(f.end(), {wave.Envelope(i), wave.Envelope(i)->points.data()});
            return f;
        };
        const auto before = fingerprint();

        lock.refuse = true;
        EXPECT_FALSE(c.change(wave));
        EXPECT_EQ(fingerprint(), before);
        lock.refuse = false;

        const int taken = lock.taken;
        EXPECT_TRUE(c.change(wave));
        EXPECT_NE(fingerprint(), before);
        EXPECT_GT(lock.taken, taken);
        EXPECT_EQ(lock.depth, 0);
    }
}

// NewWave gives a detached wave with volume 1 and flags 0. PutWave installs that same object,
// sends the change notice for slot 12 only, and refuses slot 200.
TEST_F(WaveTableTest, AWaveBuiltAsideEntersItsSlotWhole) {
    std::unique_ptr<CWave> wave = table.NewWave();
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->volume, 1.0f);
    EXPECT_EQ(wave->flags, 0u);
    ASSERT_TRUE(wave->AddLayer(0x41, 20));
    wave->name = "built";
    CWave* raw = wave.get();
    EXPECT_TRUE(table.PutWave(12, std::move(wave)));
    EXPECT_EQ(table.Wave(12), raw);
    EXPECT_EQ(events.changed, std::vector<int>{12});
    EXPECT_FALSE(table.PutWave(200, table.NewWave()));
}

}  // namespace
