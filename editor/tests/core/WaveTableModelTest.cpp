// The wave table window's model without widgets: its texts and value rules,
// the wave directory tree on a real folder, the slot and level edits and
// the preview on a song session, and a wave made by sox heard through the
// tracker in a pattern.
#include "SessionTestSupport.h"
#include "WaveTestFiles.h"

#include "core/edits/WaveEdits.h"
#include "core/wavetable/WaveDirTree.h"
#include "core/wavetable/WaveFileLookup.h"
#include "core/wavetable/WaveTableModel.h"
#include "core/wavetable/WaveTableText.h"

#include <pattern/Pattern.h>
#include <player/Playback.h>
#include <sequence/SeqTrack.h>
#include <wave/Wave.h>
#include <wavefile/ClipboardWave.h>
#include <wavefile/WaveFileMessages.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

namespace fs = std::filesystem;
using namespace wavetable;

namespace {

// Slot texts number the slot from one in two hexadecimal digits: 0 gives 01, 15 gives 10, and 199
// gives C8. In the note pairs, the high nibble is the octave and the low nibble runs from 1 for C
// to 12 for B. Low nibbles 0 and 13 show "?".
TEST(WaveTableText, SlotsLevelsAndNotes)
{
    EXPECT_EQ(SlotEntryText(0, "kick"), "01. kick");
    EXPECT_EQ(SlotEntryText(199, ""), "C8. ");
    EXPECT_EQ(SlotEntryText(15, "x"), "10. x");
    const std::pair<int, const char*> notes[] = {{0x41, "C-4"}, {0x52, "C#5"}, {0x0C, "B-0"},
                                                 {0x91, "C-9"}, {0x00, "?"},   {0x4D, "?"}};
    for (auto [note, text] : notes)
        EXPECT_EQ(NoteText(note), text) << note;
    CWaveLayer layer{};
    layer.rootNote = 0x41;
    layer.sampleCount = 1000;
    layer.samplesPerSecond = 22050;
    layer.loopStart = 10;
    layer.loopEnd = 900;
    // The five level columns are the root note, the sample count, the rate, the loop start and the
    // loop end.
    const char* columns[] = {"C-4", "1000", "22050", "10", "900"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(LevelColumnText(layer, c), columns[c]);
    EXPECT_EQ(NoPreviewText("Probe"), "Sorry, Probe doesn't support wave playing.");
}

TEST(WaveTableText, VolumeSliderScale)
{
    // A volume of 1.0 (0 dB) sits at 10922. Twice the +24 dB volume, about +30 dB, is held at
    // SliderMax.
    EXPECT_EQ(SliderForVolume(1.0f), 10922);
    EXPECT_EQ(SliderForVolume(std::pow(10.0f, 24.0f / 20.0f) * 2.0f), SliderMax);
    // Volumes that have no decibels (a damaged song) sit at the bottom.
    for (float v : {0.0f, -1.0f, std::nanf(""), 1e-9f})
        EXPECT_EQ(SliderForVolume(v), 0) << v;
    // The slider's ends map to −48 dB at 0 and +24 dB at SliderMax.
    EXPECT_NEAR(VolumeForSlider(0), std::pow(10.0, -48.0 / 20.0), 1e-6);
    EXPECT_NEAR(VolumeForSlider(SliderMax), std::pow(10.0, 24.0 / 20.0), 1e-4);
    EXPECT_NEAR(VolumeForSlider(10922), 1.0, 1e-3);
}

TEST(WaveTableText, EditRules)
{
    // EditNumber skips leading spaces, stops at the first non-digit, and gives 0 when there are no
    // digits. Numbers beyond the int range saturate at INT_MAX or INT_MIN.
    const std::pair<const char*, int> numbers[] = {{"123", 123},
                                                   {"  -5", -5},
                                                   {"12abc", 12},
                                                   {"abc", 0},
                                                   {"", 0},
                                                   {"99999999999", INT_MAX},
                                                   {"-99999999999", INT_MIN}};
    for (auto [text, value] : numbers)
        EXPECT_EQ(EditNumber(text), value) << text;
    // Rates of 11025 and 44100 are kept, as is 22050. Rates below 11025, such as 8000, or above
    // 44100, such as 48000, become 44100.
    const std::pair<int, int> rates[] = {{8000, 44100}, {48000, 44100}, {11025, 11025}, {44100, 44100}, {22050, 22050}};
    for (auto [typed, stored] : rates)
        EXPECT_EQ(ClampRate(typed), stored) << typed;
    struct Loop {
        int typed, other, result;
    };
    // Loop begin against the loop end: below 0, at or past the end, and an end of 0.
    for (Loop c : {Loop{-4, 100, 0}, Loop{100, 100, 99}, Loop{500, 100, 99}, Loop{5, 0, 0}, Loop{50, 100, 50}})
        EXPECT_EQ(ClampLoopBegin(c.typed, c.other), c.result) << c.typed << " " << c.other;
    // A loop end at or before the begin becomes the begin plus one: (3, 10) and (10, 10) both give
    // 11.
    for (Loop c : {Loop{10, 10, 11}, Loop{3, 10, 11}, Loop{20, 10, 20}})
        EXPECT_EQ(ClampLoopEnd(c.typed, c.other), c.result) << c.typed << " " << c.other;
    // Letters are accepted in either case. "A#9" gives 0x9B, which is octave 9 with the eleventh
    // semitone in the low nibble.
    const std::pair<const char*, int> roots[] = {{"c#5", 0x52}, {"C-4", 0x41}, {"b-0", 0x0C}, {"A#9", 0x9B}};
    for (auto [text, note] : roots)
        EXPECT_EQ(ParseRootNote(text), note) << text;
    for (const char* bad : {"H-4", "C-x", "C", "", "C-", "X#4"})
        EXPECT_FALSE(ParseRootNote(bad).has_value()) << bad;
}

// A folder of mixed case, nesting, a link back up the tree, a link to a
// sibling folder, a file of another kind and a folder that cannot be read.
class WaveDirTreeTest : public ::testing::Test {
protected:
    // Bass/loop links back to the root and makes a cycle. Zlink points at the sibling pads folder.
    // The locked folder gets a wave file before its permissions are taken away.
    void SetUp() override
    {
        const fs::path root = folder.Path();
        for (const char* file : {"Kick.WAV", "snare.wav", "Bass/Low.xi", "Bass/deep/Kick.wav", "Bass/notes.txt",
                                 "pads/Pad.qvf", "pads/kick.wav", "README"})
            folder.Text(file, "x");
        fs::create_directory_symlink(root, root / "Bass" / "loop");
        fs::create_directory_symlink(root / "pads", root / "Zlink");
        fs::create_directories(root / "locked");
        folder.Text("locked/hidden.wav", "x");
        fs::permissions(root / "locked", fs::perms::none);
    }
    // Restoring the permissions lets the temporary folder be removed afterwards.
    void TearDown() override { fs::permissions(folder.Path() / "locked", fs::perms::owner_all); }

    // As the expected lists show, BrowserEntryText prefixes folders with "(dir) " and files with
    // six spaces.
    static std::vector<std::string> Names(const CWaveDirNode& node)
    {
        std::vector<std::string> names;
        for (const auto& child : node.children)
            names.push_back(BrowserEntryText(*child));
        return names;
    }
    static const CWaveDirNode& Child(const CWaveDirNode& node, const std::string& name)
    {
        for (const auto& child : node.children)
            if (child->name == name)
                return *child;
        // Throwing fails the test with the missing name, instead of returning a reference to
        // nothing.
        throw std::runtime_error("no " + name);
    }

    CWaveTestFolder folder;
};

TEST_F(WaveDirTreeTest, ScansSortsAndKeepsTheNamesOnDisk)
{
    CWaveDirTree tree;
    // A single directory gives one top node, named by the full path as given, not in lower case.
    tree.Rebuild({folder.Path().string()});
    ASSERT_EQ(tree.Root().children.size(), 1u);
    const CWaveDirNode& top = *tree.Root().children[0];
    EXPECT_EQ(top.name, folder.Path().string());
    EXPECT_EQ(top.parent, &tree.Root());
    // Folders and files mixed, in lower case; the link back up is not
    // followed a second time, the other link shows its folder again.
    const std::vector<std::string> expected = {"(dir) bass", "      kick.wav",  "(dir) locked",
                                               "(dir) pads", "      snare.wav", "(dir) zlink"};
    EXPECT_EQ(Names(top), expected);
    const CWaveDirNode& bass = Child(top, "bass");
    EXPECT_EQ(Names(bass), (std::vector<std::string>{"(dir) deep", "(dir) loop", "      low.xi"}));
    // The loop link leads back to a folder already being scanned, so it stays empty.
    EXPECT_TRUE(Child(bass, "loop").children.empty());
    // (Root reads every folder.)
    if (::geteuid() != 0) {
        EXPECT_TRUE(Child(top, "locked").children.empty());
    }
    // The pads folder is scanned at its first place only.
    EXPECT_EQ(Names(Child(top, "pads")), (std::vector<std::string>{"      kick.wav", "      pad.qvf"}));
    EXPECT_TRUE(Child(top, "zlink").children.empty());
    const CWaveDirNode& deepKick = Child(Child(bass, "deep"), "kick.wav");
    // FullPath rebuilds the path with the names as they are on disk ("Bass/deep/Kick.wav"),
    // although the nodes hold lower-case names.
    EXPECT_EQ(tree.FullPath(deepKick), folder.Path().string() + "/Bass/deep/Kick.wav");
    EXPECT_TRUE(fs::exists(tree.FullPath(deepKick)));
    // The root node itself has an empty full path.
    EXPECT_EQ(tree.FullPath(tree.Root()), "");
}

TEST_F(WaveDirTreeTest, FindWaveFileTakesTheFirstInDisplayOrder)
{
    CWaveDirTree tree;
    const fs::path root = folder.Path();
    // The root's path is a prefix of the pads path, so the root sorts first. The pads folder is
    // then met inside it before its own entry.
    tree.Rebuild({(root / "pads").string(), root.string()});
    struct Case {
        const char* path;
        fs::path found;
    };
    const Case cases[] = {
        // The wave directories themselves are sorted by their paths too.
        {"C:\\Samples\\Kick.WAV", root / "Bass/deep/Kick.wav"},
        {"/somewhere/else/SNARE.wav", root / "snare.wav"},
        {"Low.XI", root / "Bass/Low.xi"},
        {"old\\pads/Pad.qvf", root / "pads/Pad.qvf"},
        {"missing.wav", {}},
        {"C:\\Samples\\", {}},
        {"", {}},
        {"notes.txt", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tree.FindWaveFile(c.path), c.found.string()) << c.path;
}

// A song load's lookup of a wave that moved after the tree was read: the
// tree's find while the file is there; else the tree read again, once per
// load, and asked again.
TEST_F(WaveDirTreeTest, ALookupReadsTheTreeAgainForAFileNoLongerWhereItWas)
{
    const fs::path root = folder.Path();
    CWaveDirTree tree;
    int reads = 0;
    auto readAgain = [&] {
        ++reads;
        tree.Rebuild({root.string()});
    };
    // After this read, snare.wav moves into later, new.wav appears there, and Pad.qvf is deleted,
    // so the tree is out of date.
    tree.Rebuild({root.string()});
    fs::create_directories(root / "later");
    fs::rename(root / "snare.wav", root / "later" / "Snare.wav");
    folder.Text("later/new.wav", "x");
    fs::remove(root / "pads" / "Pad.qvf");

    CWaveFileLookup load(tree, readAgain);
    struct Case {
        const char* name;
        fs::path found;
        int reads;
    };
    // Kick is still where the tree saw it, so there is no read. Snare is gone from its old place,
    // which causes the one read. new.wav is found in that fresh tree. Pad.qvf and missing.wav are
    // looked up without a second read.
    const Case cases[] = {
        {"kick.wav", root / "Bass/deep/Kick.wav", 0},
        {"snare.wav", root / "later/Snare.wav", 1},
        {"new.wav", root / "later/new.wav", 1},
        {"pad.qvf", {}, 1},
        {"missing.wav", {}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(load.Find(c.name), c.found.string()) << c.name;
        EXPECT_EQ(reads, c.reads) << c.name;
    }
    // The next load reads the folders again.
    fs::rename(root / "later" / "Snare.wav", root / "snare.wav");
    // A new lookup allows one more read. The tree still points at later/Snare.wav, which is gone,
    // so it is read again and the count reaches 2.
    CWaveFileLookup next(tree, readAgain);
    EXPECT_EQ(next.Find("snare.wav"), (root / "snare.wav").string());
    EXPECT_EQ(reads, 2);
}

TEST(WaveDirTree, WithoutDirectoriesOnlyTheMessage)
{
    CWaveDirTree tree;
    // With no directories, the root holds a single message node, and a search finds nothing.
    tree.Rebuild({});
    ASSERT_EQ(tree.Root().children.size(), 1u);
    EXPECT_EQ(tree.Root().children[0]->kind, WaveDirNodeKind::Message);
    EXPECT_EQ(BrowserEntryText(*tree.Root().children[0]), NoWaveDirsText);
    EXPECT_EQ(tree.FindWaveFile("a.wav"), "");
    // A folder that is not there is shown, empty.
    tree.Rebuild({"/nonexistent/quom/waves"});
    ASSERT_EQ(tree.Root().children.size(), 1u);
    EXPECT_TRUE(tree.Root().children[0]->children.empty());
}

// The loudest sample of both channels over callbacks of 256 frames.
float Loudest(SessionFixture& fixture, int callbacks)
{
    float loudest = 0;
    for (int i = 0; i < callbacks; ++i) {
        int n = 256;
        const float* out = fixture.session->Player()->AudioCallback(&n);
        for (int f = 0; f < 2 * n; ++f)
            loudest = std::max(loudest, std::abs(out[f]));
    }
    return loudest;
}

// Every told text and every "caption: text" question is recorded. Answers are taken in order and
// default to No once used up. AskName returns the preset name, with nullopt for cancel, and the
// file dialogs return the preset paths.
struct ScriptedWavePrompts final : IWaveTablePrompts {
    std::vector<std::string> told;
    std::vector<std::string> questions;
    std::deque<bool> answers;
    std::optional<std::string> name;
    std::string openName, saveName;
    void Tell(const std::string& text) override { told.push_back(text); }
    bool AskYesNo(const std::string& text, const std::string& caption) override
    {
        questions.push_back(caption + ": " + text);
        bool answer = !answers.empty() && answers.front();
        if (!answers.empty())
            answers.pop_front();
        return answer;
    }
    std::optional<std::string> AskName(const std::string&, const std::string&) override { return name; }
    std::string OpenFileName(const std::string&, const std::string&) override { return openName; }
    std::string SaveFileName(const std::string&, const std::string&) override { return saveName; }
};

class WaveTableModelTest : public ::testing::Test {
protected:
    // The whole fixture is skipped without sox. Each test starts with a tone file made at 22050
    // Hz.
    void SetUp() override
    {
        if (!HaveTool("sox"))
            GTEST_SKIP() << MissingToolText("sox");
        tone = waves.Sine("Tone.wav", 0.25, 22050);
        ASSERT_FALSE(tone.empty());
    }
    CWaveEdits& Waves() { return fixture.session->Waves(); }

    SessionFixture fixture;
    ScriptedWavePrompts prompts;
    CWaveTestFolder waves;
    std::string tone;
    // The model is declared after the fixture and the prompts, so both exist when it is built.
    CWaveTableModel model{*fixture.session, prompts};
};

TEST_F(WaveTableModelTest, LoadsFromTheBrowserAndRefusesWhatTheFormatDoesNotTake)
{
    // A stereo file, an 8-bit file and a file with a cut-off header are the three that
    // LoadFromBrowser refuses below.
    waves.Sine("sub/Stereo.wav", 0.1, 44100, 2);
    waves.Sine("sub/Eight.wav", 0.1, 22050, 1, 8);
    waves.Text("sub/Broken.wav", "RIFF\x10\0\0\0WAVEfmt ");
    fixture.session->WaveDirectories().SetPaths({waves.Path().string()});
    model.RefreshWaveDirs();
    EXPECT_FALSE(model.HasParent());
    // The browser opens on the list of wave directories, showing each by its full path, with no
    // parent to climb to.
    ASSERT_EQ(model.BrowserEntries(), std::vector<std::string>{"(dir) " + waves.Path().string()});
    model.SelectBrowserEntry(0);
    // A folder entry cannot be loaded as a wave.
    EXPECT_FALSE(model.CanLoadFromBrowser());
    model.OpenBrowserEntry();
    EXPECT_TRUE(model.HasParent());
    ASSERT_EQ(model.BrowserEntries(), (std::vector<std::string>{"(dir) sub", "      tone.wav"}));
    model.SelectSlot(4);
    model.SelectBrowserEntry(1);
    ASSERT_TRUE(model.CanLoadFromBrowser());
    fixture.ClearChanges();
    model.LoadFromBrowser();
    EXPECT_TRUE(prompts.told.empty());
    CWave* wave = Waves().Wave(4);
    ASSERT_NE(wave, nullptr);
    EXPECT_EQ(wave->name, "tone");
    EXPECT_EQ(wave->fileName, tone);
    EXPECT_EQ(model.SlotEntry(4), "05. tone");
    // One load posts one WaveChanged change, whose a is the slot plus one: 4 gives 5.
    ASSERT_EQ(fixture.changes.size(), 1u);
    EXPECT_EQ(fixture.changes[0].kind, ChangeKind::WaveChanged);
    EXPECT_EQ(fixture.changes[0].a, 5);
    WaveForm form = model.Form();
    ASSERT_EQ(form.levels.size(), 1u);
    EXPECT_EQ(form.levels[0][0], "C-4");
    EXPECT_EQ(form.levels[0][2], "22050");
    // The tone loads at volume 1.0, which sits at slider 10922 as in the scale test.
    EXPECT_EQ(form.slider, 10922);

    // Into the folder; each refused file keeps the slot's wave.
    model.SelectBrowserEntry(0);
    model.OpenBrowserEntry();
    EXPECT_TRUE(model.HasParent());
    ASSERT_EQ(model.BrowserEntries().size(), 3u);
    for (int entry = 0; entry < 3; ++entry) {
        prompts.told.clear();
        model.SelectBrowserEntry(entry);
        // Backspace on a file tries to load it into the selected slot. Each attempt fails with the
        // same message, and slot 4 keeps the same wave object.
        model.BrowserKeyPressed(BrowserKey::Backspace);
        EXPECT_EQ(prompts.told, std::vector<std::string>{wavemsg::LoadWaveFailed}) << model.BrowserEntries()[entry];
        EXPECT_EQ(Waves().Wave(4), wave);
    }
    // Two steps left climb from sub to the directory, then to the list of directories.
    model.BrowserKeyPressed(BrowserKey::Left);
    model.BrowserKeyPressed(BrowserKey::Left);
    EXPECT_FALSE(model.HasParent());
}

TEST_F(WaveTableModelTest, LevelValuesFollowTheRules)
{
    ASSERT_TRUE(Waves().LoadWave(0, tone, "tone"));
    model.SelectSlot(0);
    const CWaveLayer* level = Waves().Wave(0)->Layer(0);
    ASSERT_NE(level, nullptr);
    const int count = level->sampleCount;
    // 8000 is out of range and becomes 44100, which is stored in the level; 32000 is kept.
    EXPECT_EQ(model.CommitRate("8000"), "44100");
    EXPECT_EQ(level->samplesPerSecond, 44100);
    EXPECT_EQ(model.CommitRate("32000"), "32000");

    EXPECT_EQ(model.CommitLoopBegin("100"), "100");
    // An end of 50 is before the begin of 100, so it becomes 101.
    EXPECT_EQ(model.CommitLoopEnd("50"), "101");
    // A begin past the end becomes the end minus one, which is 100.
    EXPECT_EQ(model.CommitLoopBegin(std::to_string(count + 5)), "100");  // at the end: one before it
    EXPECT_EQ(level->loopStart, 100);
    EXPECT_EQ(level->loopEnd, 101);

    // Past the level: No keeps its length, Yes grows it with silence, and
    // no more than the cap.
    prompts.answers = {false, true, true};
    // Answering No keeps the end at the sample count and the length unchanged.
    EXPECT_EQ(model.CommitLoopEnd(std::to_string(count + 1000)), std::to_string(count));
    EXPECT_EQ(level->sampleCount, count);
    // Answering Yes grows the level by 1000 samples of silence.
    EXPECT_EQ(model.CommitLoopEnd(std::to_string(count + 1000)), std::to_string(count + 1000));
    EXPECT_EQ(level->sampleCount, count + 1000);
    EXPECT_EQ(level->samples[count + 999], 0);
    // A huge end is asked about again, answered Yes, and capped at MaxExpandedSamples.
    EXPECT_EQ(model.CommitLoopEnd("2000000000"), std::to_string(MaxExpandedSamples));
    EXPECT_EQ(level->sampleCount, MaxExpandedSamples);
    ASSERT_EQ(prompts.questions.size(), 3u);
    EXPECT_EQ(prompts.questions[0], std::string("Vira!: ") + ExpandQuestion);

    model.SetLoop(true);
    EXPECT_TRUE(model.Form().loop);
    model.SetSliderPosition(0);
    EXPECT_NEAR(Waves().Wave(0)->volume, std::pow(10.0, -48.0 / 20.0), 1e-6);
    // 0 dB lies between two positions: the one the user moved to shows
    // one below it.
    model.SetSliderPosition(10922);
    EXPECT_NEAR(model.Form().slider, 10922, 1);
}

TEST_F(WaveTableModelTest, RootNotesSortTheLevels)
{
    ASSERT_TRUE(Waves().LoadWave(0, tone, "tone"));
    // The 44100 Hz file is imported as a second level and gets ImportRootNote.
    prompts.openName = waves.Sine("High.wav", 0.1, 44100, 1, 16, 880);
    model.SelectSlot(0);
    model.ImportLevel();
    CWave* wave = Waves().Wave(0);
    ASSERT_EQ(wave->LayerCount(), 2);
    EXPECT_EQ(wave->Layer(1)->rootNote, ImportRootNote);
    EXPECT_EQ(wave->Layer(1)->samplesPerSecond, 44100);
    model.SelectLayer(1);
    // "H-4" is refused. "c#1" gives 0x12, below the first level's C-4 (0x41), so the levels swap
    // places.
    EXPECT_FALSE(model.CommitRootNote(1, "H-4"));
    EXPECT_TRUE(model.CommitRootNote(1, "c#1"));
    // The imported level now sorts first and stays selected.
    EXPECT_EQ(wave->Layer(0)->rootNote, 0x12);
    EXPECT_EQ(wave->Layer(0)->samplesPerSecond, 44100);
    EXPECT_EQ(model.Layer(), 0);
    // Deleting the selected level 0 removes the import and leaves the 22050 Hz tone.
    model.DeleteLevel();
    ASSERT_EQ(wave->LayerCount(), 1);
    EXPECT_EQ(wave->Layer(0)->samplesPerSecond, 22050);
    // A file that is no wave, and one the table cannot take: each is told
    // with its reason.
    prompts.openName = waves.Text("bad.wav", "not a wave");
    model.ImportLevel();
    EXPECT_EQ(prompts.told, std::vector<std::string>{std::string(wavemsg::WaveLoadFailed) +
                                                     "\nThe file is damaged or is not a wave file"});
    prompts.told.clear();
    // The file is written and then removed, so the name points at nothing.
    prompts.openName = waves.Text("gone.wav", "");
    std::filesystem::remove(prompts.openName);
    model.ImportLevel();
    EXPECT_EQ(prompts.told,
              std::vector<std::string>{std::string(wavemsg::WaveLoadFailed) + "\nThe file cannot be opened"});
    ASSERT_EQ(wave->LayerCount(), 1);
    prompts.saveName = (waves.Path() / "out.qvf").string();
    // The test expects the save-failure message from exporting to this name.
    model.Export();
    EXPECT_EQ(prompts.told.back(), wavemsg::SaveQvfFailed);
}

TEST_F(WaveTableModelTest, RenameClearCopyAndPaste)
{
    ASSERT_TRUE(Waves().LoadWave(2, tone, "tone"));
    model.SelectSlot(2);
    // An empty name leaves the wave's name as it was.
    prompts.name = "";
    model.Rename();
    EXPECT_EQ(Waves().Wave(2)->name, "tone");
    prompts.name = "Bell";
    fixture.ClearChanges();
    model.Rename();
    EXPECT_EQ(model.SlotEntry(2), "03. Bell");
    EXPECT_EQ(fixture.Kinds(), std::vector<ChangeKind>{ChangeKind::WaveChanged});

    std::vector<uint8_t> bytes = model.Copy();
    ASSERT_GT(bytes.size(), 44u);
    model.SelectSlot(7);
    // Copying from an empty slot gives no bytes.
    EXPECT_EQ(model.Copy(), std::vector<uint8_t>());
    // The pasted wave gets the clipboard name, flags 0 and volume 1. It has one C-4 level, looped
    // over its whole length, at the source rate.
    ASSERT_TRUE(model.Paste(bytes.data(), bytes.size()));
    CWave* pasted = Waves().Wave(7);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->name, ClipboardWaveName);
    EXPECT_EQ(pasted->flags, 0u);
    EXPECT_EQ(pasted->volume, 1.0f);
    ASSERT_EQ(pasted->LayerCount(), 1);
    EXPECT_EQ(pasted->Layer(0)->rootNote, 0x41);
    EXPECT_EQ(pasted->Layer(0)->loopStart, 0);
    EXPECT_EQ(pasted->Layer(0)->loopEnd, pasted->Layer(0)->sampleCount);
    EXPECT_EQ(pasted->Layer(0)->samplesPerSecond, 22050);

    // The built-in voice lets go of a wave before it is cleared.
    model.Play();
    EXPECT_EQ(Waves().PreviewWave(), pasted);
    model.Clear();
    EXPECT_EQ(Waves().Wave(7), nullptr);
    EXPECT_EQ(Waves().PreviewWave(), nullptr);
    EXPECT_EQ(model.SlotEntry(7), "08. ");
    EXPECT_FALSE(model.Form().hasWave);
}

TEST_F(WaveTableModelTest, PreviewsThroughAMachineThatPlaysWaves)
{
    ASSERT_TRUE(Waves().LoadWave(0, tone, "tone"));
    ASSERT_NE(fixture.Add("Test Probe", "Probe"), nullptr);
    CHostMachine* tracker = fixture.Add("Vantrel Tracker", "Tracker");
    ASSERT_NE(tracker, nullptr);
    ASSERT_NE(fixture.Add("Test Waves", "Waves"), nullptr);
    ASSERT_TRUE(fixture.session->Machines().Connect(tracker, fixture.Master(), 16384));
    model.RefillMachines();
    // Probe is not in the list, while Waves is, even though it refuses to play below.
    EXPECT_EQ(model.MachineItems(), (std::vector<std::string>{"<none>", "Tracker", "Waves"}));
    model.SelectSlot(0);

    model.ChooseMachine(2);
    model.Play();
    EXPECT_EQ(prompts.told, std::vector<std::string>{"Sorry, Waves doesn't support wave playing."});

    // The tracker plays the wave on its own voice, which the master hears.
    prompts.told.clear();
    model.ChooseMachine(1);
    model.Play();
    EXPECT_TRUE(prompts.told.empty());
    // Forty callbacks of 256 frames must carry the tone to the master.
    EXPECT_GT(Loudest(fixture, 40), 1000.0f);
    model.Stop();

    // A machine removed meanwhile stays chosen until the next refill, and
    // plays nothing; the remembered name comes back when it is there.
    ASSERT_TRUE(fixture.session->Machines().RemoveMachine(tracker));
    // The removed tracker stays chosen, and Play tells nothing.
    model.Play();
    EXPECT_TRUE(prompts.told.empty());
    model.RefillMachines();
    EXPECT_EQ(model.MachineChoice(), 0);
    // After this refill, index 1 is Waves, and the next refill finds it again by name.
    model.ChooseMachine(1);
    model.RefillMachines();
    EXPECT_EQ(model.MachineItems()[static_cast<size_t>(model.MachineChoice())], "Waves");
}

TEST_F(WaveTableModelTest, BrowserFilesArePreviewedOnTheirOwnVoice)
{
    waves.Text("nothing.wav", "nothing");
    fixture.session->WaveDirectories().SetPaths({waves.Path().string()});
    model.RefreshWaveDirs();
    model.SelectBrowserEntry(0);
    // Right opens the selected directory, just as OpenBrowserEntry did before.
    model.BrowserKeyPressed(BrowserKey::Right);
    ASSERT_EQ(model.BrowserEntries(), (std::vector<std::string>{"      nothing.wav", "      tone.wav"}));
    model.SelectBrowserEntry(1);
    // Space previews the selected file on the preview voice that Playback owns.
    model.BrowserKeyPressed(BrowserKey::Space);
    const CWave* playing = Waves().PreviewWave();
    ASSERT_NE(playing, nullptr);
    EXPECT_TRUE(fixture.session->Playback().preview.Owned());
    EXPECT_GT(Loudest(fixture, 8), 1000.0f);
    model.SelectBrowserEntry(0);
    model.OpenBrowserEntry();
    // Opening a file that fails to load reports it and leaves the current preview playing.
    EXPECT_EQ(prompts.told, std::vector<std::string>{wavemsg::WaveLoadFailed});
    EXPECT_EQ(Waves().PreviewWave(), playing);
    model.Stop();
    EXPECT_EQ(Waves().PreviewWave(), nullptr);

    // A file that loads but whose voice cannot start (another thread keeps
    // the song lock past its time-out) is told as such, not as a load.
    prompts.told.clear();
    std::promise<void> taken;
    std::promise<void> release;
    // The keeper holds the song lock until it is told to release. It unlocks only if Lock
    // succeeded.
    std::thread keeper([&] {
        const bool locked = fixture.Song().Lock();
        taken.set_value();
        release.get_future().wait();
        if (locked)
            fixture.Song().Unlock();
    });
    // Waiting on taken ensures the lock is held before the model tries to open the file.
    taken.get_future().wait();
    model.SelectBrowserEntry(1);
    // The lock is released only after this call returns, so the open must give up on its own
    // time-out.
    model.OpenBrowserEntry();
    release.set_value();
    keeper.join();
    EXPECT_EQ(prompts.told, std::vector<std::string>{StartPlayWaveFailed});
    EXPECT_EQ(Waves().PreviewWave(), nullptr);
}

// The index of a track parameter by its name.
int TrackParameter(CPattern& pattern, const char* name)
{
    // Group 2 holds the track parameters. The helper returns −1 when no parameter has that name.
    for (int p = 0; p < pattern.GetParamCount(2); ++p)
        if (std::string(pattern.GetParamDesc(2, p)->desc->name) == name)
            return p;
    return -1;
}

// Spoken words made by espeak-ng, loaded from the wave directory tree, are
// heard through the tracker when its pattern plays them.
TEST(WaveTableSong, SpeechIsHeardThroughTheTrackerInAPattern)
{
    if (!HaveTool("espeak-ng"))
        GTEST_SKIP() << MissingToolText("espeak-ng");
    CWaveTestFolder waves;
    ASSERT_FALSE(waves.Speech("Voices/Hello.wav", "hello studio").empty());
    SessionFixture fixture;
    CSongSession& session = *fixture.session;
    session.WaveDirectories().SetPaths({waves.Path().string()});
    session.WaveDirTree().Rebuild(session.WaveDirectories().Paths());
    // The old Windows path is resolved by its last part alone, with case ignored.
    const std::string path = session.WaveDirTree().FindWaveFile("C:\\old song\\HELLO.WAV");
    ASSERT_EQ(path, (waves.Path() / "Voices/Hello.wav").string());
    ASSERT_TRUE(session.Waves().LoadWave(0, path, "hello"));
    const CWaveLayer* level = session.Waves().Wave(0)->Layer(0);
    ASSERT_NE(level, nullptr);

    CHostMachine* tracker = fixture.Add("Vantrel Tracker", "Tracker");
    ASSERT_NE(tracker, nullptr);
    ASSERT_TRUE(session.Machines().Connect(tracker, fixture.Master(), 16384));
    CPattern* pattern = tracker->NewPattern("00", 16);
    ASSERT_NE(pattern, nullptr);
    const int note = TrackParameter(*pattern, "Note");
    const int wave = TrackParameter(*pattern, "Wave");
    ASSERT_GE(note, 0);
    ASSERT_GE(wave, 0);
    *pattern->GetValuePtr(0, 2, 0, note) = 0x41;
    *pattern->GetValuePtr(0, 2, 0, wave) = 1;
    CSeqTrack* track = fixture.Song().AddTrack(tracker);
    ASSERT_NE(track, nullptr);
    // The pattern "00" is placed at the start of the sequence track.
    ASSERT_TRUE(track->SetEvent(0, "00", false));

    // Silent before the song plays, the speech once the pattern starts it.
    std::vector<float> before, after;
    for (int i = 0; i < 20; ++i) {
        int n = 256;
        const float* out = session.Player()->AudioCallback(&n);
        // Twenty callbacks before Play must all be silent.
        before.insert(before.end(), out, out + 2 * n);
    }
    session.Transport().Play();
    // The level's length is converted to frames at 44100 Hz. For example, 22050 samples at 22050
    // Hz give 44100 frames, and the max guards against a rate of 0.
    const int frames = level->sampleCount * 44100 / std::max(level->samplesPerSecond, 1);
    // The loop collects two floats per frame, for the stereo output.
    while (static_cast<int>(after.size()) < 2 * frames) {
        int n = 256;
        const float* out = session.Player()->AudioCallback(&n);
        after.insert(after.end(), out, out + 2 * n);
    }
    // The energy is the mean square of the samples, and 0 for an empty list.
    auto energy = [](const std::vector<float>& samples) {
        double sum = 0;
        for (float s : samples)
            sum += static_cast<double>(s) * s;
        return samples.empty() ? 0.0 : sum / static_cast<double>(samples.size());
    };
    EXPECT_EQ(energy(before), 0.0);
    double source = 0;
    // The source energy is the mean square of the loaded samples. The mix must land between 5% of
    // it and four times it.
    for (int i = 0; i < level->sampleCount; ++i)
        source += static_cast<double>(level->samples[i]) * level->samples[i];
    source /= level->sampleCount;
    // The tracker plays at 0 dB: the mix carries the speech at its own level
    // (within what its envelope and ramps take away).
    EXPECT_GT(energy(after), source * 0.05);
    EXPECT_LT(energy(after), source * 4.0);
}

}  // namespace
