// Refilling the waves of a song saved without its wave data.
#include "WaveFileTestSupport.h"
#include "wavefile/ClipboardWave.h"
#include "wavefile/ReloadMissingWaves.h"

#include <map>

using namespace wavetest;

namespace {

struct FakeFinder final : IWaveFileFinder {
    std::string FindWaveFile(const std::string& fileName) override {
        asked.push_back(fileName);
        const auto it = files.find(fileName);
        return it != files.end() ? it->second : std::string();
    }
    std::map<std::string, std::string> files;  // lower-case name -> full path
    std::vector<std::string> asked;
};

struct FakeMessages final : IWaveMessages {
    explicit FakeMessages(const TestLock& l) : lock(l) {}
    void ShowMessage(const std::string& text) override {
        shown.push_back(text);
        shownUnderLock = shownUnderLock || lock.depth > 0;
    }
    const TestLock& lock;
    std::vector<std::string> shown;
    bool shownUnderLock = false;
};

class ReloadTest : public testing::Test {
protected:
    // A wave as a song without wave data leaves it: its layers are counted
    // but hold no samples yet.
    CWave* SavedWithoutData(int slot, const std::string& fileName, std::vector<int> counts) {
        auto wave = table.NewWave();
        for (const int n : counts) {
            EXPECT_TRUE(wave->AddLayer(0x41, nullptr, 0, 44100));
            wave->Layer(wave->LayerCount() - 1)->sampleCount = n;
        }
        wave->name = "w";
        wave->fileName = fileName;
        CWave* raw = wave.get();
        EXPECT_TRUE(table.PutWave(slot, std::move(wave)));
        return raw;
    }
    std::string WaveFile(const std::string& path, std::initializer_list<int16_t> values) {
        WriteFile(path, Riff({Chunk("fmt ", Fmt(1, 1, 22050, 16)), Chunk("data", Samples(values))}));
        return path;
    }

    TempDir dir;
    TestLock lock;
    CWaveTable table{lock};
    FakeFinder finder;
    FakeMessages messages{lock};
};

TEST(WaveFileBaseName, TakesTheNameAfterEitherSeparatorInLowerCase) {
    struct Case {
        const char* path;
        const char* name;
    };
    const Case cases[] = {
        {"C:\\Samples\\Drums\\Kick.WAV", "kick.wav"},
        {"/home/u/waves/Snare.wav", "snare.wav"},
        {"D:\\mixed/Path\\HiHat.Xi", "hihat.xi"},
        {"plain.wav", "plain.wav"},
        {"C:kick.wav", "c:kick.wav"},
        {"folder\\", ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaveFileBaseName(c.path), c.name) << c.path;
}

TEST_F(ReloadTest, EachMissingWaveComesBackFromWhereItIsFound) {
    std::filesystem::create_directory(dir / "moved");
    const std::string inPlace = WaveFile(dir / "here.wav", {1, 2, 3});
    const std::string moved = WaveFile(dir / "moved/kick.wav", {4, 5});
    CWave* here = SavedWithoutData(0, inPlace, {3});
    CWave* kick = SavedWithoutData(1, "C:\\Samples\\Drums\\KICK.WAV", {2});
    SavedWithoutData(2, "C:\\Samples\\gone.wav", {10});
    ASSERT_TRUE(table.AllocWave(3, 4, "untouched"));
    ASSERT_TRUE(table.AllocWave(4, 0, "wave from clipboard"));  // no samples, and none missing
    finder.files["kick.wav"] = moved;

    ReloadMissingWaves(table, finder, messages);

    EXPECT_EQ(messages.shown, (std::vector<std::string>{
                                  "C:\\Samples\\Drums\\KICK.WAV does not exist. Using '" + moved + "'",
                                  "Can't load 'C:\\Samples\\gone.wav'",
                              }));
    EXPECT_FALSE(messages.shownUnderLock);
    // The finder is asked only for what is not where the song says.
    EXPECT_EQ(finder.asked, (std::vector<std::string>{"kick.wav", "gone.wav"}));

    ASSERT_EQ(table.Wave(0), here);
    EXPECT_EQ(std::vector<int16_t>(here->Layer(0)->samples, here->Layer(0)->samples + 3),
              (std::vector<int16_t>{1, 2, 3}));
    ASSERT_EQ(table.Wave(1), kick);
    EXPECT_EQ(kick->fileName, moved);
    EXPECT_EQ(kick->Layer(0)->sampleCount, 2);
    EXPECT_EQ(kick->Layer(0)->samples[1], 5);
    EXPECT_EQ(kick->name, "w");
    EXPECT_EQ(table.Wave(2), nullptr);
    EXPECT_EQ(table.Wave(3)->name, "untouched");
    ASSERT_NE(table.Wave(4), nullptr);
    EXPECT_EQ(table.Wave(4)->Layer(0)->sampleCount, 0);
    EXPECT_EQ(lock.depth, 0);
}

TEST_F(ReloadTest, AFoundFileThatCannotBeLoadedRemovesTheWave) {
    const std::string stereo = dir / "pad.wav";
    WriteFile(stereo, Riff({Chunk("fmt ", Fmt(1, 2, 22050, 16)), Chunk("data", Samples({1, 2}))}));
    SavedWithoutData(7, "C:\\old\\Pad.wav", {1});
    finder.files["pad.wav"] = stereo;

    ReloadMissingWaves(table, finder, messages);

    EXPECT_EQ(messages.shown, (std::vector<std::string>{"C:\\old\\Pad.wav does not exist. Using '" + stereo + "'",
                                                        "Can't load '" + stereo + "'"}));
    EXPECT_EQ(table.Wave(7), nullptr);
}

TEST_F(ReloadTest, AFindOfThePathThatFailedIsNoFind) {
    // A finder that still lists the file where it was before it moved.
    const std::string gone = dir / "gone.wav";
    SavedWithoutData(3, gone, {2});
    finder.files["gone.wav"] = gone;

    ReloadMissingWaves(table, finder, messages);

    EXPECT_EQ(messages.shown, (std::vector<std::string>{"Can't load '" + gone + "'"}));
    EXPECT_EQ(table.Wave(3), nullptr);
}

TEST_F(ReloadTest, LayersTheFileDoesNotFillBecomeSilent) {
    // A wave of two levels made from wave files keeps only its first one's
    // file name; the second level cannot be reloaded.
    const std::string file = WaveFile(dir / "two.wav", {9, 9});
    CWave* wave = SavedWithoutData(0, file, {2, 5});

    ReloadMissingWaves(table, finder, messages);

    ASSERT_EQ(table.Wave(0), wave);
    EXPECT_FALSE(wave->HasMissingSamples());
    EXPECT_EQ(wave->Layer(0)->samples[0], 9);
    ASSERT_NE(wave->Layer(1)->samples, nullptr);
    EXPECT_EQ(wave->Layer(1)->sampleCount, 5);
    EXPECT_EQ(std::vector<int16_t>(wave->Layer(1)->samples, wave->Layer(1)->samples + 5), std::vector<int16_t>(5, 0));
    EXPECT_TRUE(messages.shown.empty());
}

}  // namespace

// A song file announces a length for a few bytes: the silence made for
// what nothing brings stays within its budget, in slot and layer order,
// and a layer that would pass it is emptied.
TEST_F(ReloadTest, SilenceForMissingSamplesStaysWithinItsBudget) {
    CWave* first = SavedWithoutData(3, "", {100, 100});
    CWave* second = SavedWithoutData(9, "", {60, 40});

    SilenceMissingSamples(table, 250);

    for (CWave* wave : {first, second})
        EXPECT_FALSE(wave->HasMissingSamples());
    EXPECT_EQ(first->Layer(0)->sampleCount, 100);
    EXPECT_EQ(first->Layer(1)->sampleCount, 100);
    ASSERT_NE(first->Layer(1)->samples, nullptr);
    EXPECT_EQ(first->Layer(1)->samples[99], 0);
    EXPECT_EQ(second->Layer(0)->sampleCount, 0);  // 60 more would pass 250
    EXPECT_EQ(second->Layer(1)->sampleCount, 40);
}
