// Waves pasted from and copied to the clipboard's bytes.
#include "WaveFileTestSupport.h"
#include "wavefile/ClipboardWave.h"
#include "wavefile/RiffWave.h"

using namespace wavetest;

namespace {

// Each test gets its own lock and a table built on that lock.
class ClipboardWaveTest : public testing::Test {
protected:
    TestLock lock;
    CWaveTable table{lock};
};

// Slot 0 already holds a wave ("old"), so the paste has to replace it; the loop is expected to
// cover the whole wave, 0 to the sample count of 3.
TEST_F(ClipboardWaveTest, PasteMakesAWaveOfOneLevelAtC4) {
    const Bytes bytes = Riff({Chunk("fmt ", Fmt(WaveFormatPcm, 1, 32000, 16)), Chunk("data", Samples({5, -5, 7}))});
    ASSERT_TRUE(table.AllocWave(0, 100, "old"));
    ASSERT_TRUE(PasteClipboardWave(table, 0, bytes.data(), bytes.size()));
    const CWave* wave = table.Wave(0);
    EXPECT_EQ(wave->name, "wave from clipboard");
    EXPECT_EQ(wave->fileName, "wave from clipboard");
    EXPECT_EQ(wave->flags, 0u);
    EXPECT_EQ(wave->volume, 1.0f);
    ASSERT_EQ(wave->LayerCount(), 1);
    const CWaveLayer& layer = *wave->Layer(0);
    EXPECT_EQ(layer.rootNote, 0x41);
    EXPECT_EQ(layer.samplesPerSecond, 32000);
    EXPECT_EQ(layer.loopStart, 0);
    EXPECT_EQ(layer.loopEnd, 3);
    EXPECT_EQ(std::vector<int16_t>(layer.samples, layer.samples + 3), (std::vector<int16_t>{5, -5, 7}));
}

TEST_F(ClipboardWaveTest, ARateThatIsNoRateBecomes44100) {
    // Both rates are expected to become 44100; the same slot is pasted over in each round.
    for (const uint32_t rate : {0u, 0x80000000u}) {
        SCOPED_TRACE(rate);
        const Bytes bytes = Riff({Chunk("fmt ", Fmt(WaveFormatPcm, 1, rate, 16)), Chunk("data", Samples({1}))});
        ASSERT_TRUE(PasteClipboardWave(table, 0, bytes.data(), bytes.size()));
        EXPECT_EQ(table.Wave(0)->Layer(0)->samplesPerSecond, 44100);
    }
}

TEST_F(ClipboardWaveTest, OtherBytesChangeNothing) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"stereo", Riff({Chunk("fmt ", Fmt(WaveFormatPcm, 2, 22050, 16)), Chunk("data", Samples({1, 2}))})},
        {"8-bit", Riff({Chunk("fmt ", Fmt(WaveFormatPcm, 1, 22050, 8)), Chunk("data", {1, 2})})},
        {"not a wave", {'h', 'e', 'l', 'l', 'o'}},
        {"nothing", {}},
    };
    // Every refused paste, into the filled slot 5 and the empty slot 6, must leave 5 holding the
    // same wave pointer and 6 empty.
    ASSERT_TRUE(table.AllocWave(5, 8, "kept"));
    CWave* kept = table.Wave(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(PasteClipboardWave(table, 5, c.bytes.data(), c.bytes.size()));
        EXPECT_FALSE(PasteClipboardWave(table, 6, c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(table.Wave(5), kept);
        EXPECT_EQ(table.Wave(6), nullptr);
    }
    // A null pointer with a non-zero size is expected to be refused as well.
    EXPECT_FALSE(PasteClipboardWave(table, 5, nullptr, 100));
    EXPECT_EQ(table.Wave(5), kept);
}

// A round trip: the copied bytes are pasted back, and when sox is installed an outside reader
// decodes them too.
TEST_F(ClipboardWaveTest, CopiedBytesAreAWaveFileOthersRead) {
    ASSERT_TRUE(table.AllocWave(1, 5, "w"));
    CHostWaveLayer& layer = *table.Wave(1)->Layer(0);
    const int16_t values[] = {0, 32767, -32768, 1, -1};
    std::copy(std::begin(values), std::end(values), layer.samples);
    table.Wave(1)->SetLayerRate(0, 11025);

    const Bytes bytes = ClipboardWaveBytes(layer);
    // 44 header bytes are 12 for the RIFF header, 8 + 16 for the format chunk and 8 for the data
    // chunk header; the 10 are five 16-bit samples.
    ASSERT_EQ(bytes.size(), 44u + 10u);
    ASSERT_TRUE(PasteClipboardWave(table, 2, bytes.data(), bytes.size()));
    const CWaveLayer& pasted = *table.Wave(2)->Layer(0);
    EXPECT_EQ(pasted.samplesPerSecond, 11025);
    EXPECT_EQ(std::vector<int16_t>(pasted.samples, pasted.samples + pasted.sampleCount),
              std::vector<int16_t>(std::begin(values), std::end(values)));

    if (HaveTool("sox")) {
        TempDir dir;
        WriteFile(dir / "copy.wav", bytes);
        // sox writes the sample data with no header, and AsSamples then reads it back as 16-bit
        // little-endian values.
        ASSERT_TRUE(RunShell("sox '" + (dir / "copy.wav") + "' -t raw '" + (dir / "copy.raw") + "'"));
        EXPECT_EQ(AsSamples(ReadFile(dir / "copy.raw")), std::vector<int16_t>(std::begin(values), std::end(values)));
    }

    // A layer with no samples is expected to give no bytes at all.
    CHostWaveLayer empty(0x41, 0);
    EXPECT_TRUE(ClipboardWaveBytes(empty).empty());
}

}  // namespace
