// XI instruments built in memory, sound and damaged, loaded into waves.
#include "XiBuilder.h"
#include "wavefile/WaveLoad.h"
#include "wavefile/XiImport.h"

using namespace wavetest;

namespace {

// Each test gets its own temporary folder and a wave table over a test lock. The lock is declared
// before the table, which takes it by reference, so the lock is built first and destroyed last.
class XiImportTest : public testing::Test {
protected:
    // Returns the file's full path. Writing the same name again replaces the file, which the case
    // loops rely on.
    std::string Write(const std::string& name, const Bytes& bytes) {
        const std::string path = dir / name;
        WriteFile(path, bytes);
        return path;
    }
    // Copies the layer's sampleCount samples so whole layers compare with one EXPECT_EQ.
    static std::vector<int16_t> LayerSamples(const CWaveLayer& layer) {
        return std::vector<int16_t>(layer.samples, layer.samples + layer.sampleCount);
    }

    TempDir dir;
    TestLock lock;
    CWaveTable table{lock};
};

// Type 0 marks a plain 8-bit sample with no loop.
XiSample Eight(const Bytes& data, uint8_t type = 0) { return XiSample{data, type}; }

TEST_F(XiImportTest, EachSampleBecomesALayerFromC4Up) {
    // The deltas add up to 10, 20 and 246, and 246 as a signed byte is -10; scaled by 256 they
    // give 2560, 5120 and -2560.
    const Bytes deltas = {10, 10, 226};
    const std::string path = Write("three.xi", BuildXi("Grand Piano", {Eight(deltas), Eight(deltas), Eight(deltas)}));

    ASSERT_TRUE(LoadWave(table, 0, path.c_str(), "piano"));
    const CWave* wave = table.Wave(0);
    EXPECT_EQ(wave->name, "piano");  // the caller's name wins over the instrument's
    EXPECT_EQ(wave->fileName, path);
    // Volume 1 and no flags, since none of the samples is looped.
    EXPECT_EQ(wave->volume, 1.0f);
    EXPECT_EQ(wave->flags, 0u);
    ASSERT_EQ(wave->LayerCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const CWaveLayer& layer = *wave->Layer(i);
        EXPECT_EQ(layer.rootNote, 0x41 + i);
        EXPECT_EQ(layer.samplesPerSecond, 44100);
        EXPECT_EQ(LayerSamples(layer), (std::vector<int16_t>{2560, 5120, -2560}));
    }

    // Loaded as a wave of its own, the instrument's name is the wave's.
    CWave own(lock);
    ASSERT_TRUE(LoadXI(own, path.c_str(), true));
    EXPECT_EQ(own.name, "Grand Piano");
}

// Neighbouring values sit near opposite ends of the 16-bit range, e.g. 32767 then -32761, so each
// delta overflows and the decoder has to wrap to get the values back. Two bytes per sample make
// 2000.
TEST_F(XiImportTest, SixteenBitSamplesAreDeltaCodedWords) {
    std::vector<int16_t> values;
    for (int i = 0; i < 1000; ++i)
        values.push_back(static_cast<int16_t>(i % 2 == 0 ? 32767 - i : -32768 + i * 7));
    XiSample wide{Deltas16(values), 0x10};
    ASSERT_EQ(wide.data.size(), 2000u);
    CWave wave(lock);
    ASSERT_TRUE(LoadXI(wave, Write("wide.xi", BuildXi("w", {wide})).c_str(), true));
    ASSERT_EQ(wave.LayerCount(), 1);
    EXPECT_EQ(wave.Layer(0)->sampleCount, 1000);
    EXPECT_EQ(LayerSamples(*wave.Layer(0)), values);
}

TEST_F(XiImportTest, LoopsAreTakenInsideEachSample) {
    struct Case {
        const char* what;
        XiSample sample;
        int loopStart, loopEnd;
        bool loopFlag;
    };
    const Bytes thousand(1000, 1);
    // The loop fields are a start and a length in bytes, so the 16-bit case's 200 and 400 become
    // samples 100 to (200 + 400) / 2 = 300. An end past the 1000 samples is cut to 1000, and a
    // start past them drops to 0. 100 + 0xFFFFFFFF would wrap to 99 in 32 bits but still ends at
    // 1000. Only a forward loop (type 0x01) sets WaveFlagLoop; a ping-pong loop keeps its points
    // without it.
    const Case cases[] = {
        {"loop past the end is cut", {thousand, 0x01, 100, 5000}, 100, 1000, true},
        {"loop start past the end drops to 0", {thousand, 0x01, 5000, 10}, 0, 1000, true},
        {"loop length wrapping 32 bits", {thousand, 0x01, 100, 0xFFFFFFFF}, 100, 1000, true},
        {"16-bit loop in bytes", {Bytes(1000, 0), 0x11, 200, 400}, 100, 300, true},
        {"ping-pong loop sets no flag", {thousand, 0x02, 10, 20}, 10, 30, false},
        {"no loop", {thousand, 0x00, 0, 0}, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CWave wave(lock);
        ASSERT_TRUE(LoadXI(wave, Write("loop.xi", BuildXi("l", {c.sample})).c_str(), true));
        EXPECT_EQ(wave.Layer(0)->loopStart, c.loopStart);
        EXPECT_EQ(wave.Layer(0)->loopEnd, c.loopEnd);
        EXPECT_EQ(wave.flags, c.loopFlag ? WaveFlagLoop : 0u);
    }
}

TEST_F(XiImportTest, RootNotesAreConsecutiveByteValues) {
    // Thirteen samples take root notes 0x41 to 0x41 + 12 = 0x4D.
    std::vector<XiSample> samples(13, Eight({1}));
    CWave wave(lock);
    ASSERT_TRUE(LoadXI(wave, Write("many.xi", BuildXi("m", samples)).c_str(), true));
    ASSERT_EQ(wave.LayerCount(), 13);
    EXPECT_EQ(wave.Layer(12)->rootNote, 0x4D);
}

TEST_F(XiImportTest, AnOddSixteenBitLengthDoesNotShiftTheNextSample) {
    Bytes odd = Deltas16({1000, 2000});
    odd.push_back(0x55);  // a stray byte
    CWave wave(lock);
    // The stray byte is dropped from the first layer, yet the second sample starts after it, so
    // its deltas 3 and 4 give 3 and 7, scaled to 768 and 1792.
    ASSERT_TRUE(LoadXI(wave, Write("odd.xi", BuildXi("o", {XiSample{odd, 0x10}, Eight({3, 4})})).c_str(), true));
    ASSERT_EQ(wave.LayerCount(), 2);
    EXPECT_EQ(LayerSamples(*wave.Layer(0)), (std::vector<int16_t>{1000, 2000}));
    EXPECT_EQ(LayerSamples(*wave.Layer(1)), (std::vector<int16_t>{3 * 256, 7 * 256}));
}

TEST_F(XiImportTest, DamagedInstrumentsAreRefusedAndTheSlotKeepsItsWave) {
    const Bytes sound = BuildXi("ok", {Eight({1, 2, 3}), XiSample{Deltas16({5, 6}), 0x10}});
    auto cut = [&](size_t size) { return Bytes(sound.begin(), sound.begin() + static_cast<ptrdiff_t>(size)); };
    struct Case {
        const char* what;
        Bytes file;
    };
    // Each case breaks one rule of a sound file: the signature, the header's length, the sample
    // count's range, or sample lengths that run past the data or fill 32 bits.
    const Case cases[] = {
        {"empty", {}},
        {"signature wrong", [&] { Bytes b = sound; b[9] = 'i'; return b; }()},
        {"cut inside the header", cut(200)},
        {"cut before the sample count", cut(297)},
        {"no samples", BuildXi("n", {}, 0)},
        {"negative sample count", BuildXi("n", {Eight({1})}, -1)},
        {"more samples than root notes", BuildXi("n", std::vector<XiSample>(191, Eight({1})))},
        {"count beyond the headers", BuildXi("n", {Eight({1})}, 3)},
        {"cut inside a sample header", cut(298 + 40 + 20)},
        {"cut inside the data", cut(sound.size() - 1)},
        {"length past the end", BuildXi("n", {XiSample{{1, 2}, 0, 0, 0, 3}})},
        {"length of 4 GiB", BuildXi("n", {XiSample{{1, 2}, 0, 0, 0, 0xFFFFFFFF}})},
    };
    // Before any bad load, the slot holds a 16-sample wave named "kept", so a failed load that
    // touched it would show.
    ASSERT_TRUE(table.AllocWave(9, 16, "kept"));
    CWave* kept = table.Wave(9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CBinaryReader reader;
        reader.OpenMemory(c.file.data(), c.file.size());
        CStagedWave staged;
        // The reader alone must call the bytes damaged. Loading the same bytes from a file, with a
        // name or with nullptr, must fail and leave slot 9's wave object, names and layer as they
        // were.
        EXPECT_EQ(ReadXi(reader, staged), WaveReadStatus::Damaged);

        const std::string path = Write("bad.xi", c.file);
        EXPECT_FALSE(LoadWave(table, 9, path.c_str(), "new"));
        EXPECT_FALSE(LoadWave(table, 9, path.c_str(), nullptr));
        ASSERT_EQ(table.Wave(9), kept);
        EXPECT_EQ(kept->name, "kept");
        EXPECT_EQ(kept->fileName, "kept");
        ASSERT_EQ(kept->LayerCount(), 1);
        EXPECT_EQ(kept->Layer(0)->sampleCount, 16);
    }
    // The sound file itself is good.
    CBinaryReader reader;
    reader.OpenMemory(sound.data(), sound.size());
    CStagedWave staged;
    // Reading the undamaged bytes succeeds, so each refusal above comes from its damage.
    EXPECT_EQ(ReadXi(reader, staged), WaveReadStatus::Ok);
}

TEST_F(XiImportTest, ReloadRefillsEveryLayerAndKeepsItsSettings) {
    const std::string first = Write("first.xi", BuildXi("First", {Eight(Bytes(100, 1)), Eight(Bytes(100, 2))}));
    ASSERT_TRUE(LoadWave(table, 3, first.c_str(), "inst"));
    CWave* wave = table.Wave(3);
    wave->SetLayerLoop(0, 10, 90);
    wave->SetLayerLoop(1, 60, 100);
    wave->SetLayerRate(1, 22050);
    wave->Layer(1)->rootNote = 0x60;

    const std::string second =
        Write("second.xi", BuildXi("Second", {Eight(Deltas8({7, 8, 9})), Eight(Bytes(50, 0), 0x01)}));
    // Same sample count, so the reload refills the existing wave. With nullptr the name becomes
    // the instrument's, rate and root note stay, and the hand-set loops are kept but cut to the
    // new lengths, so 10..90 on 3 samples gives 0..3.
    ASSERT_TRUE(LoadWave(table, 3, second.c_str(), nullptr));
    ASSERT_EQ(table.Wave(3), wave);
    EXPECT_EQ(wave->name, "Second");
    EXPECT_EQ(wave->fileName, second);
    // The loop flag comes from the second file's looped layer 1.
    EXPECT_EQ(wave->flags, WaveFlagLoop);
    ASSERT_EQ(wave->LayerCount(), 2);
    EXPECT_EQ(LayerSamples(*wave->Layer(0)), (std::vector<int16_t>{7 * 256, 8 * 256, 9 * 256}));
    EXPECT_EQ(wave->Layer(0)->loopStart, 0);
    EXPECT_EQ(wave->Layer(0)->loopEnd, 3);
    EXPECT_EQ(wave->Layer(1)->sampleCount, 50);
    EXPECT_EQ(wave->Layer(1)->loopStart, 0);  // 60 is past the new end of 50
    EXPECT_EQ(wave->Layer(1)->loopEnd, 50);
    EXPECT_EQ(wave->Layer(1)->samplesPerSecond, 22050);
    EXPECT_EQ(wave->Layer(1)->rootNote, 0x60);

    // An instrument with another number of samples changes nothing.
    const std::string three = Write("three.xi", BuildXi("Three", {Eight({1}), Eight({2}), Eight({3})}));
    EXPECT_FALSE(LoadWave(table, 3, three.c_str(), nullptr));
    EXPECT_EQ(wave->name, "Second");
    EXPECT_EQ(wave->fileName, second);
    ASSERT_EQ(wave->LayerCount(), 2);
    EXPECT_EQ(wave->Layer(0)->sampleCount, 3);
}

}  // namespace
