// Wave files made by standard tools, loaded into wave slots and waves.
#include "WaveFileTestSupport.h"
#include "wavefile/WaveLoad.h"

#include <cstring>

using namespace wavetest;

namespace {

// SetUp skips every test here when sox is missing; each test gets its own folder, lock and table.
class WavImportTest : public testing::Test {
protected:
    void SetUp() override { REQUIRE_TOOL("sox"); }

    // A sine made by sox with the given format options.
    std::string Tone(const std::string& name, const std::string& options, double seconds = 0.1) {
        // `sox -n` takes no input file and synth makes the sine; the options set rate, bits,
        // channels or encoding, so the sample count is rate times seconds, e.g. 22050 × 2 = 44100.
        const std::string path = dir / name;
        EXPECT_TRUE(RunShell("sox -n " + options + " '" + path + "' synth " + std::to_string(seconds) + " sine 440"));
        return path;
    }
    // The file's samples as sox decodes them.
    std::vector<int16_t> Decoded(const std::string& path) {
        // The reference samples: sox writes signed 16-bit raw data next to the file, and AsSamples
        // reads it back; the loader's samples are compared against these.
        const std::string raw = path + ".raw";
        EXPECT_TRUE(RunShell("sox '" + path + "' -t raw -e signed -b 16 '" + raw + "'"));
        return AsSamples(ReadFile(raw));
    }
    static std::vector<int16_t> LayerSamples(const CWaveLayer& layer) {
        return std::vector<int16_t>(layer.samples, layer.samples + layer.sampleCount);
    }

    TempDir dir;
    TestLock lock;
    CWaveTable table{lock};
};

// Inserts a chunk of odd size (and its pad byte) just before "data".
Bytes WithOddChunkBeforeData(Bytes file) {
    // 7 body bytes plus a pad byte make a 16-byte chunk.
    const Bytes odd = Chunk("LIST", {'I', 'N', 'F', 'O', 'x', 'y', 'z'});
    // The first "data" found from offset 12, past the RIFF header, is taken as the chunk id.
    for (size_t at = 12; at + 8 <= file.size(); ++at) {
        if (std::memcmp(file.data() + at, "data", 4) == 0) {
            file.insert(file.begin() + static_cast<ptrdiff_t>(at), odd.begin(), odd.end());
            // The RIFF size counts everything after "RIFF" and the size field itself, so it is the
            // file size minus 8.
            const uint32_t riffSize = static_cast<uint32_t>(file.size() - 8);
            std::memcpy(file.data() + 4, &riffSize, 4);
            return file;
        }
    }
    // ADD_FAILURE marks the test failed but does not return from it, so the caller gets the file
    // unchanged and carries on.
    ADD_FAILURE() << "no data chunk";
    return file;
}

TEST_F(WavImportTest, SixteenBitMonoFileBecomesTheSlotsWave) {
    // The slot already holds a 10-sample wave, so the load has to replace it.
    ASSERT_TRUE(table.AllocWave(4, 10, "old"));
    const std::string path = Tone("tone.wav", "-r 22050 -b 16 -c 1", 2);

    ASSERT_TRUE(LoadWave(table, 4, path.c_str(), "tone"));
    const CWave* wave = table.Wave(4);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->name, "tone");
    EXPECT_EQ(wave->fileName, path);
    EXPECT_EQ(wave->volume, 1.0f);
    EXPECT_EQ(wave->flags, 0u);
    ASSERT_EQ(wave->LayerCount(), 1);
    const CWaveLayer& layer = *wave->Layer(0);
    // 2 seconds at 22050 Hz give 44100 samples, and the loop is expected to span all of them.
    EXPECT_EQ(layer.sampleCount, 44100);
    EXPECT_EQ(layer.samplesPerSecond, 22050);
    EXPECT_EQ(layer.loopStart, 0);
    EXPECT_EQ(layer.loopEnd, 44100);
    EXPECT_EQ(layer.rootNote, 0x41);
    EXPECT_EQ(LayerSamples(layer), Decoded(path));
    // Depth 0 shows that every Lock taken during the load was released.
    EXPECT_EQ(lock.depth, 0);
}

TEST_F(WavImportTest, FilesOfOtherToolsAndLayoutsLoad) {
    struct Case {
        const char* what;
        std::string path;
        int rate;
    };
    // A vector because the espeak-ng case is added only when that tool is installed.
    std::vector<Case> cases = {{"sox, 44100 per second", Tone("a.wav", "-r 44100 -b 16 -c 1"), 44100}};
    const std::string odd = dir / "odd.wav";
    // sox writes no such chunk, so one is inserted into its file to test the odd-size layout.
    WriteFile(odd, WithOddChunkBeforeData(ReadFile(Tone("b.wav", "-r 11025 -b 16 -c 1"))));
    cases.push_back({"odd-sized chunk before the data", odd, 11025});
    if (HaveTool("espeak-ng")) {
        const std::string speech = dir / "speech.wav";
        ASSERT_TRUE(RunShell("espeak-ng -w '" + speech + "' hello"));
        cases.push_back({"espeak-ng speech", speech, 22050});
    } else {
        // Printed rather than failed, so a missing tool shows up in the output without breaking
        // the test run.
        std::printf("espeak-ng is not installed: its case is left out\n");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The wave is loaded directly, not through a table slot.
        CWave wave(lock);
        ASSERT_TRUE(LoadWaveFile(wave, c.path.c_str(), 0x41, true));
        ASSERT_EQ(wave.LayerCount(), 1);
        EXPECT_EQ(wave.Layer(0)->samplesPerSecond, c.rate);
        const std::vector<int16_t> expected = Decoded(c.path);
        // Guards against two empty vectors comparing equal and passing the test.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(LayerSamples(*wave.Layer(0)), expected);
    }
}

TEST_F(WavImportTest, OtherFormatsAreRefusedAndTheSlotKeepsItsWave) {
    Bytes notPcm = ReadFile(Tone("pcm.wav", "-r 22050 -b 16 -c 1"));
    // Offset 20 is the format tag when the format chunk comes first: a 12-byte RIFF header plus an
    // 8-byte chunk header.
    notPcm[20] = 2;  // the format tag: 16-bit mono, but compressed
    WriteFile(dir / "tag.wav", notPcm);
    struct Case {
        const char* what;
        std::string path;
    };
    const Case cases[] = {
        {"16-bit stereo", Tone("stereo.wav", "-r 22050 -b 16 -c 2")},
        {"8-bit mono", Tone("8bit.wav", "-r 22050 -b 8 -c 1")},
        {"24-bit mono (extensible format)", Tone("24bit.wav", "-r 22050 -b 24 -c 1")},
        {"32-bit float mono", Tone("float.wav", "-r 22050 -e floating-point -b 32 -c 1")},
        {"a-law", Tone("alaw.wav", "-r 8000 -e a-law -c 1")},
        {"IMA ADPCM", Tone("adpcm.wav", "-r 8000 -e ima-adpcm -c 1")},
        {"a compressed format tag on 16-bit mono data", dir / "tag.wav"},
    };
    ASSERT_TRUE(table.AllocWave(0, 64, "kept"));
    CWave* kept = table.Wave(0);
    // A marked sample, so any partial overwrite of the kept wave would show.
    kept->Layer(0)->samples[5] = 1234;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CStagedWave staged;
        // Each file must be refused when read, when loaded as a new named wave and when reloaded
        // with a null name.
        EXPECT_EQ(ReadWaveFile(c.path.c_str(), staged), WaveReadStatus::NotPcm16Mono);
        EXPECT_FALSE(LoadWave(table, 0, c.path.c_str(), "new"));
        EXPECT_FALSE(LoadWave(table, 0, c.path.c_str(), nullptr));
        ASSERT_EQ(table.Wave(0), kept);
        EXPECT_EQ(kept->name, "kept");
        EXPECT_EQ(kept->LayerCount(), 1);
        EXPECT_EQ(kept->Layer(0)->sampleCount, 64);
        EXPECT_EQ(kept->Layer(0)->samples[5], 1234);
    }
}

TEST_F(WavImportTest, TheExtensionChoosesTheLoaderInAnyCase) {
    const Bytes tone = ReadFile(Tone("tone.wav", "-r 22050 -b 16 -c 1"));
    // A folder named dir.wav, so that "dir.wav/tone" has .wav only in its folder part.
    std::filesystem::create_directory(dir / "dir.wav");
    struct Case {
        std::string name;
        bool loads;
    };
    const Case cases[] = {
        {"LOUD.WAV", true}, {"Mixed.Wav", true}, {"tone.aiff", false},  {"tone.qvf", false},
        {"tone", false},    {"dir.wav/tone", false}, {"tone.wav.bak", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same 16-bit mono bytes are written under each name, so only the name decides whether
        // the file loads.
        WriteFile(dir / c.name, tone);
        CWave wave(lock);
        EXPECT_EQ(LoadWaveFile(wave, (dir / c.name).c_str(), 0x41, true), c.loads);
        // A refused file is expected to add no layer at all.
        EXPECT_EQ(wave.LayerCount(), c.loads ? 1 : 0);
    }
}

TEST_F(WavImportTest, ReloadRefillsTheFirstLayerAndCutsItsLoop) {
    const std::string longTone = Tone("long.wav", "-r 22050 -b 16 -c 1", 2);   // 44100 samples
    const std::string shortTone = Tone("short.wav", "-r 8000 -b 16 -c 1", 0.5);  // 4000 samples
    struct Case {
        const char* what;
        int loopStart, loopEnd;
        int wantStart, wantEnd;
    };
    // A loop end past the new 4000 samples is cut to 4000; a loop start past it goes back to 0; a
    // loop inside the new length is kept.
    const Case cases[] = {
        {"loop past the new end", 1000, 30000, 1000, 4000},
        {"loop start past the new end", 30000, 40000, 0, 4000},
        {"loop inside the new length", 100, 200, 100, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round first loads the long tone again into slot 7, with the name "w".
        ASSERT_TRUE(LoadWave(table, 7, longTone.c_str(), "w"));
        CWave* wave = table.Wave(7);
        wave->SetLayerLoop(0, c.loopStart, c.loopEnd);
        wave->SetLayerRate(0, 30000);
        wave->Layer(0)->rootNote = 0x52;
        wave->flags = WaveFlagLoop;
        wave->volume = 0.5f;

        // A null name reloads the wave already in the slot instead of making a new one.
        ASSERT_TRUE(LoadWave(table, 7, shortTone.c_str(), nullptr));
        ASSERT_EQ(table.Wave(7), wave);
        const CWaveLayer& layer = *wave->Layer(0);
        EXPECT_EQ(layer.sampleCount, 4000);
        EXPECT_EQ(layer.loopStart, c.wantStart);
        EXPECT_EQ(layer.loopEnd, c.wantEnd);
        // A reload brings samples only.
        EXPECT_EQ(layer.samplesPerSecond, 30000);
        EXPECT_EQ(layer.rootNote, 0x52);
        EXPECT_EQ(wave->flags, WaveFlagLoop);
        EXPECT_EQ(wave->volume, 0.5f);
        EXPECT_EQ(wave->name, "w");
        EXPECT_EQ(wave->fileName, shortTone);
        EXPECT_EQ(LayerSamples(layer), Decoded(shortTone));
    }
}

// The high tone is loaded first, yet the layers are expected in root order; 22050 × 0.1 = 2205 and
// 44100 × 0.2 = 8820 samples.
TEST_F(WavImportTest, ImportAddsALevelInRootOrder) {
    const std::string low = Tone("low.wav", "-r 22050 -b 16 -c 1");
    const std::string high = Tone("high.wav", "-r 44100 -b 16 -c 1", 0.2);
    CWave wave(lock);
    ASSERT_TRUE(LoadWaveFile(wave, high.c_str(), 0x91, true));
    ASSERT_TRUE(LoadWaveFile(wave, low.c_str(), 0x41, true));
    ASSERT_EQ(wave.LayerCount(), 2);
    EXPECT_EQ(wave.Layer(0)->rootNote, 0x41);
    EXPECT_EQ(wave.Layer(0)->sampleCount, 2205);
    EXPECT_EQ(wave.Layer(1)->rootNote, 0x91);
    EXPECT_EQ(wave.Layer(1)->sampleCount, 8820);
    EXPECT_EQ(wave.Layer(1)->samplesPerSecond, 44100);
}

// With the lock refusing, a new load, a reload and a load into an empty slot are all expected to
// fail and change nothing.
TEST_F(WavImportTest, WithoutTheLockNothingChanges) {
    const std::string path = Tone("tone.wav", "-r 22050 -b 16 -c 1");
    ASSERT_TRUE(table.AllocWave(2, 30, "kept"));
    CWave* kept = table.Wave(2);
    lock.refuse = true;
    EXPECT_FALSE(LoadWave(table, 2, path.c_str(), "new"));
    EXPECT_FALSE(LoadWave(table, 2, path.c_str(), nullptr));
    EXPECT_FALSE(LoadWave(table, 3, path.c_str(), "new"));
    // The lock is allowed again before the checks below.
    lock.refuse = false;
    EXPECT_EQ(table.Wave(2), kept);
    EXPECT_EQ(kept->Layer(0)->sampleCount, 30);
    EXPECT_EQ(kept->fileName, "kept");
    EXPECT_EQ(table.Wave(3), nullptr);
}

// Only the last extension counts, in any letter case, and either separator ends the folder part,
// so "folder.xi\\name" is Other.
TEST(WaveFileKind, FollowsTheLastExtensionOfTheFileName) {
    struct Case {
        const char* path;
        WaveFileKind kind;
    };
    const Case cases[] = {
        {"a.wav", WaveFileKind::Wav},          {"A.WAV", WaveFileKind::Wav},
        {"C:\\Samples\\Kick.Wav", WaveFileKind::Wav}, {"piano.XI", WaveFileKind::Xi},
        {"x.qvf", WaveFileKind::Qvf},          {"x.wav.gz", WaveFileKind::Other},
        {"folder.wav/name", WaveFileKind::Other}, {"folder.xi\\name", WaveFileKind::Other},
        {"wav", WaveFileKind::Other},          {"", WaveFileKind::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaveFileKindOf(c.path), c.kind) << c.path;
}

}  // namespace
