// Song files on disk: merging and transforming them through the worker's
// steps, listing them, and every way a run can fail leaving no output.
#include "GoldenText.h"
#include "SongBuilder.h"
#include "core/Worker.h"
#include "core/convert/ConvertDriver.h"
#include "core/song/SongMerge.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace songtest;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty vector.
std::vector<std::uint8_t> readBytes(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// smallSong with other info text, so the second input's bytes differ from the first's.
SongBuild twoTrackers() {
    SongBuild s = smallSong();
    s.info = "two trackers";
    return s;
}

// Records the title of each log window that is opened and the text of each message box, and draws
// every log into the one TextLog.
class RecordingHost : public RunHost {
public:
    LogSink* openLogWindow(const std::string& title) override {
        windows.push_back(title);
        return &log;
    }
    void showMessage(const std::string&, const std::string& text) override { boxes.push_back(text); }
    void runEnded() override {}
    TextLog log;
    std::vector<std::string> windows;
    std::vector<std::string> boxes;
};

class SongFiles : public ::testing::Test {
protected:
    // Each test gets its own folder, named by process id and test name, holding a machines.ini
    // made from kCatalog and the two input songs; merged.qsx is only named here, not written.
    void SetUp() override {
        folder = fs::temp_directory_path() / ("m2quom-songs-" + std::to_string(::getpid()) + "-" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        std::ofstream(folder / "machines.ini") << kCatalog;
        first = folder / "first.qsx";
        second = folder / "second.qsx";
        output = folder / "merged.qsx";
        writeBytes(first, smallSong().bytes());
        writeBytes(second, twoTrackers().bytes());
    }
    void TearDown() override { fs::remove_all(folder); }

    // Each call replaces the context with a fresh one on the folder, loads the catalog from its
    // machines.ini and clears the log, so the log holds only what the run draws afterwards.
    RunContext& run(RunSettings settings = {}) {
        ctx = std::make_unique<RunContext>(std::move(settings), ConverterPaths::inFolder(folder), cancel);
        ctx->log.setSink(&log);
        ctx->loadCatalog();
        log.drawn.clear();
        return *ctx;
    }
    // merge_songs; the failure's text, empty when it went through.
    std::string mergeFiles(const std::string& a, const std::string& b, bool* merged = nullptr) {
        // A RunFatal is returned as "fatal:" followed by its what() text; in that case merged is
        // left untouched.
        try {
            const bool m = merge_songs(run(), a, b, output.string());
            if (merged)
                *merged = m;
            return "";
        } catch (const RunFatal& e) {
            return std::string("fatal:") + e.what();
        }
    }

    fs::path folder, first, second, output;
    CancelToken cancel;
    TextLog log;
    std::unique_ptr<RunContext> ctx;
};

TEST_F(SongFiles, MergeAndTransformWriteTheirOutputAndSaySo) {
    bool merged = false;
    ASSERT_EQ(mergeFiles(first.string(), second.string(), &merged), "") << log.drawn;
    EXPECT_TRUE(merged);
    EXPECT_NE(log.drawn.find("\nWriting output file: " + output.string()), std::string::npos);
    // 17 is the length of "\nMerging finished", so the log must end with it.
    EXPECT_EQ(log.drawn.substr(log.drawn.size() - 17), "\nMerging finished");
    const auto back = readBack(readBytes(output));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->machines.machines.size(), 5u);

    // An empty name or one that begins with a blank is no second input.
    for (const std::string none : {"", " q2q2.qsx"}) {
        fs::remove(output);
        ASSERT_EQ(mergeFiles(first.string(), none, &merged), "") << log.drawn;
        EXPECT_FALSE(merged);
        // With no second input, the first input is written back byte for byte.
        EXPECT_EQ(readBytes(output), smallSong().bytes());
        // 24 is the length of "\nTransformation finished".
        EXPECT_EQ(log.drawn.substr(log.drawn.size() - 24), "\nTransformation finished");
    }
}

TEST_F(SongFiles, ASongCanBeTransformedIntoItself) {
    RunSettings settings;
    settings.options.blow_up = 2;
    // The output is the first input itself, and the merged result reads back from that same file.
    ASSERT_TRUE(merge_songs(run(settings), first.string(), second.string(), first.string()));
    const auto back = readBack(readBytes(first));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->machines.machines.size(), 5u);
    EXPECT_EQ(back->sequence.songEnd, 32u);
}

// Each failure to open throws with its own text and draws only its own line, with no "Error: "
// line before it.
TEST_F(SongFiles, AnInputThatDoesNotOpenEndsTheRunWithItsOwnLine) {
    const std::string nowhere = (folder / "nowhere.qsx").string();
    EXPECT_EQ(mergeFiles(nowhere, second.string()), "fatal: could not open the first input");
    EXPECT_EQ(log.drawn, "\n Could not open first Inputfile: " + nowhere);
    EXPECT_EQ(mergeFiles(first.string(), nowhere), "fatal: could not open the second input");
    EXPECT_EQ(log.drawn, "\n Could not open second Inputfile: " + nowhere);
    EXPECT_FALSE(fs::exists(output));
}

TEST_F(SongFiles, DamagedAndTruncatedInputsLeaveNoOutput) {
    const std::vector<std::uint8_t> whole = twoTrackers().bytes();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* failure;
    };
    std::vector<std::uint8_t> wrongMagic = whole;
    wrongMagic[1] = 'x';
    std::vector<std::uint8_t> shortSection = whole;
    --shortSection[8 + 12 * 4 + 8]; // "SEQU" one byte short
    const std::vector<Case> cases = {
        {"cut in its waves", std::vector<std::uint8_t>(whole.begin(), whole.end() - 3), "fatal:File too short!!"},
        {"cut in its header", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 100), "fatal:File too short!!"},
        {"not a song", wrongMagic, "fatal:No correct QUOM file!!"},
        {"a short section", shortSection, "fatal:Section SEQU is shorter than what it holds!!"},
        {"empty", {}, "fatal:File too short!!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(second, c.bytes);
        EXPECT_EQ(mergeFiles(first.string(), second.string()), c.failure);
        // c.failure + 6 skips the six characters of "fatal:", so the log must hold "Error: "
        // followed by the rest.
        EXPECT_NE(log.drawn.find(std::string("Error: ") + (c.failure + 6)), std::string::npos) << log.drawn;
        EXPECT_FALSE(fs::exists(output));
    }
    // A merged song made before stays as it was.
    const std::vector<std::uint8_t> before = {'o', 'l', 'd'};
    writeBytes(output, before);
    EXPECT_EQ(mergeFiles(first.string(), second.string()), "fatal:File too short!!");
    EXPECT_EQ(readBytes(output), before);
    // Four entries remain: machines.ini, the two inputs and the old output, so no temporary file
    // is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 4);
}

TEST_F(SongFiles, AFullDiskIsAnErrorNotASuccess) {
    // The child may write no file larger than 1000 bytes: the output is
    // larger, so its writes fail as on a full disk. The merge made before
    // stays, and nothing else is left.
    const std::vector<std::uint8_t> before = {'o', 'l', 'd'};
    writeBytes(output, before);
    // Runs in the death test's child process, so the size limit and the ignored SIGXFSZ never
    // reach the test process. With the signal ignored, a write past the limit fails instead of
    // killing the child. The child exits 0 only when the failure starts with the write error and
    // the folder is as it was.
    auto mergeOnAFullDisk = [&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string failure = mergeFiles(first.string(), second.string());
        const bool kept = readBytes(output) == before &&
                          std::distance(fs::directory_iterator(folder), fs::directory_iterator()) == 4;
        std::_Exit(failure.rfind("fatal:Could not write outputfile", 0) == 0 && kept ? 0 : 1);
    };
    EXPECT_EXIT(mergeOnAFullDisk(), ::testing::ExitedWithCode(0), "");
}

TEST_F(SongFiles, AStoppedMergeLeavesNothingBehind) {
    // The token is cancelled after the context is made, so the merge throws RunCancelled, and only
    // machines.ini and the two inputs remain.
    RunContext& c = run();
    cancel.cancel();
    EXPECT_THROW(merge_songs(c, first.string(), second.string(), output.string()), RunCancelled);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 3);
}

TEST_F(SongFiles, TheWorkerMergesTransformsAndTellsFailures) {
    struct Case {
        int use_convout;
        bool damaged;
        const char* box;
    };
    // use_convout 2 turns the run into a transformation, and ten zero bytes as the second input
    // give the error box and no output.
    for (const Case& c : {Case{0, false, "Merging finished!"}, Case{2, false, "Transformation finished!"},
                          Case{0, true, "Error occured!"}}) {
        SCOPED_TRACE(c.box);
        writeBytes(second, c.damaged ? std::vector<std::uint8_t>(10, 0) : twoTrackers().bytes());
        RunSettings settings;
        settings.options.use_convout = c.use_convout;
        settings.files.mergeInputI = first.string();
        settings.files.mergeInputII = second.string();
        settings.files.transformOutput = output.string();
        RunContext runCtx(settings, ConverterPaths::inFolder(folder), cancel);
        RecordingHost host;
        const auto steps = makeConversionSteps();
        // Each run must open exactly one window, "Merging Log", and show exactly one box.
        runWorker(runCtx, kRunMerge, *steps, host);
        EXPECT_EQ(host.windows, std::vector<std::string>{"Merging Log"});
        EXPECT_EQ(host.boxes, std::vector<std::string>{c.box});
        EXPECT_EQ(fs::exists(output), !c.damaged);
        fs::remove(output);
    }
}

TEST_F(SongFiles, GeneratorsOfInputIForTheMachinePage) {
    const std::vector<ListedMachine> machines = list_generators(run(), first.string());
    ASSERT_EQ(machines.size(), 3u);
    EXPECT_EQ(machines[0].type, 0);
    EXPECT_EQ(machines[1].number, 1);
    EXPECT_EQ(machines[1].type, 1);
    EXPECT_EQ(machines[2].name, "Tracker 02");
    // rfind with position 0 matches only at the start, so the log must begin with the reading
    // line.
    EXPECT_EQ(log.drawn.rfind("\nReading first file: " + first.string(), 0), 0u);
}

// With dolist set, convert_file lists the song file, returns false and writes no output.
TEST_F(SongFiles, ConvertListsASongFileAndWritesNothing) {
    RunSettings settings;
    settings.options.dolist = 1;
    settings.options.do_mscale1 = 1;
    RunContext& c = run(settings);
    const fs::path out = folder / "never.qsx";
    EXPECT_FALSE(convert_file(c, first.string(), out.string()));
    EXPECT_FALSE(fs::exists(out));
    EXPECT_NE(log.drawn.find("\n1: Tracker 01 typ: 1 (Vantrel Tracker)"), std::string::npos) << log.drawn;
    EXPECT_NE(log.drawn.find("\nsong_end:10(loop:0->10) sequences:3:"), std::string::npos);
}

TEST_F(SongFiles, ConvertedModuleListsAsGolden) {
    const fs::path module = "/usr/share/games/tecnoballz/musics/high-score.mod";
    if (!fs::exists(module))
        GTEST_SKIP() << "tecnoballz-data is not installed";
    // The copy is made before run(), so run() loads the shipped catalog instead of kCatalog.
    fs::copy_file(SHIPPED_CATALOG, folder / "machines.ini", fs::copy_options::overwrite_existing);
    RunSettings settings;
    settings.options.dolist = 1;
    settings.options.do_mscale1 = 1;
    RunContext& c = run(settings);
    Conversion conv(c);
    conv.inputName = module.filename().string();
    conv.mod = true;
    c.loadCatalog();
    const fs::path song = folder / "high-score.qsx";
    writeBytes(song, convertModuleBytes(conv, readBytes(module)));
    // Clears the conversion's messages, so only the listing is compared with the stored text.
    log.drawn.clear();
    list_song_file(c, song.string());
    expectGolden(fs::path(SONG_GOLDEN) / "high-score-mod.txt", log.drawn);
}

} // namespace
