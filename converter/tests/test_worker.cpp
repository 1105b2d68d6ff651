/*
 * Tests runWorker and RunController. A RecordingHost stands in for the program around a run, and
 * ScriptedSteps stand in for the conversion and merge steps. WorkerRun builds a fresh RunContext
 * in the test temp folder and hands the mode, steps and host to runWorker; the tests then read
 * back the windows, message boxes, step calls and log text. The controller test starts a step that
 * writes until cancelled and waits on the steps' condition variable until it is writing. It then
 * checks that a second start is refused and that kill leaves no output, temporary or open
 * descriptor behind.
 */
#include "TextLog.h"
#include "WriterTemporaries.h"
#include "core/ByteIO.h"
#include "core/Worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <fstream>
#include <mutex>

using namespace m2quom;
namespace fs = std::filesystem;

namespace {

// Records what a run asks of the program around it.
class RecordingHost : public RunHost {
public:
    // Every window shares the one TextLog member, so log.drawn collects all the text of a run.
    LogSink* openLogWindow(const std::string& title) override {
        std::lock_guard lock(mutex);
        windows.push_back(title);
        return &log;
    }
    void showMessage(const std::string& title, const std::string& text) override {
        std::lock_guard lock(mutex);
        boxes.push_back(title + ": " + text);
    }
    void runEnded() override {
        std::lock_guard lock(mutex);
        ended = true;
    }

    // Guards the records below, since under RunController these calls come from the run's thread
    // while the test thread waits.
    std::mutex mutex;
    TextLog log;
    std::vector<std::string> windows;
    std::vector<std::string> boxes;
    bool ended = false;
};

// Steps that do what the test asks: succeed, fail, or write until stopped.
class ScriptedSteps : public ConversionSteps {
public:
    bool failConvert = false;
    bool failMerge = false;
    bool writeUntilStopped = false;
    std::vector<std::string> calls;
    std::mutex mutex;
    // Lets the test thread wait until convertFile has opened its writer; running only changes
    // under mutex.
    std::condition_variable started;
    bool running = false;

    bool convertFile(RunContext& ctx, const std::string& input, const std::string& output) override {
        calls.push_back("convert " + input + " -> " + output);
        // Two blocks of 1000 and 24 bytes, which the memory reports show as "chunks: 2" and 1024
        // bytes.
        ctx.memory.count(1000);
        ctx.memory.count(24);
        ctx.log.printf("\nConverting %s", input.c_str());
        // The cases below expect a fatal error here to end the step: no merge follows and the
        // worker logs "Error during conversion".
        if (failConvert)
            ctx.log.fatal("Can't open inputfile");
        if (writeUntilStopped) {
            // The writer holds the run's cancel token; the loop below has no exit of its own, and
            // the controller test expects kill to end it through this writer.
            ByteWriter out(ctx.paths.workFolder / output, &ctx.cancel);
            {
                std::lock_guard lock(mutex);
                running = true;
            }
            started.notify_all();
            for (;;)
                out.write_u8(0);
        }
        return true;
    }
    bool mergeSongs(RunContext& ctx, const std::string& a, const std::string& b, const std::string& out) override {
        // An empty second song is recorded as "none"; mode 2 with use_convout 2 produces it.
        calls.push_back("merge " + a + " + " + (b.empty() ? "none" : b) + " -> " + out);
        ctx.memory.count(500);
        if (failMerge)
            ctx.log.fatal(" Could not open first Inputfile");
        return !b.empty();
    }
    std::vector<ListedMachine> listMachines(RunContext&, const std::string&) override { return {}; }
};

// Counts the entries of /proc/self/fd, the open descriptors on Linux; the listing's own entries
// are counted too, so only comparisons between calls mean anything.
int openFileCount() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

struct WorkerRun {
    CancelToken cancel;
    RunSettings settings;
    RecordingHost host;
    ScriptedSteps steps;

    WorkerRun() {
        settings.files.input = "tune.mod";
        settings.files.output = "tune.qsx";
    }
    RunOutcome run(int mode) {
        RunContext ctx(settings, ConverterPaths::inFolder(::testing::TempDir()), cancel);
        return runWorker(ctx, mode, steps, host);
    }
};

} // namespace

TEST(Worker, EachModeEndsWithItsMessage) {
    struct Case {
        int mode;
        int use_convout;
        bool failConvert, failMerge;
        std::vector<std::string> windows;
        const char* box;
        std::vector<std::string> calls;
    } cases[] = {
        {1, 2, false, false, {"Conversion Log"}, "Conversion finished!", {"convert tune.mod -> tune.qsx"}},
        {2, 2, false, false, {"Merging Log"}, "Transformation finished!", {"merge q2q1.qsx + none -> q2quom.qsx"}},
        {2, 0, false, false, {"Merging Log"}, "Merging finished!", {"merge q2q1.qsx + q2q2.qsx -> q2quom.qsx"}},
        {3, 1, false, false, {"Conversion Log"}, "Conversion and merging finished!",
         {"convert tune.mod -> tune.qsx", "merge q2q1.qsx + tune.qsx -> q2quom.qsx"}},
        // A failed conversion does not go on to merge.
        {3, 1, true, false, {"Conversion Log"}, "Error occured!", {"convert tune.mod -> tune.qsx"}},
        {2, 2, false, true, {"Merging Log"}, "Error occured!", {"merge q2q1.qsx + none -> q2quom.qsx"}},
    };
    for (const Case& c : cases) {
        WorkerRun w;
        // use_convout picks the merge's second song: 2 gives none (the "Transformation" message),
        // 0 gives q2q2.qsx, and 1 in mode 3 gives the converted tune.qsx.
        w.settings.options.use_convout = c.use_convout;
        w.steps.failConvert = c.failConvert;
        w.steps.failMerge = c.failMerge;
        w.run(c.mode);
        EXPECT_EQ(w.host.windows, c.windows) << c.mode;
        // Each run shows exactly one box, whether it succeeded or failed.
        EXPECT_EQ(w.host.boxes, std::vector<std::string>{std::string("m2QUOM Message: ") + c.box}) << c.mode;
        EXPECT_EQ(w.steps.calls, c.calls) << c.mode;
        EXPECT_TRUE(w.host.ended);
    }
}

TEST(Worker, LogShowsTheStepsAndTheirErrors) {
    WorkerRun ok;
    ok.run(3);
    // The merge step prints nothing itself, so only the worker's line between the steps follows
    // the conversion text.
    EXPECT_EQ(ok.host.log.drawn, "\nConverting tune.mod\nConversion terminated, now merging files:\n");

    WorkerRun failed;
    failed.steps.failConvert = true;
    failed.run(1);
    EXPECT_EQ(failed.host.log.drawn, "\nConverting tune.modError: Can't open inputfile\n\nError during conversion");

    WorkerRun silent;
    silent.steps.failMerge = true;
    silent.run(2);
    // The merge step's own fatal text does not reach this log; only the worker's error line does.
    EXPECT_EQ(silent.host.log.drawn, "\nError during merging");
}

// Verbose level 3 turns the memory reports on: each step's blocks are
// counted and freed after it, whether it succeeded or not.
TEST(Worker, MemoryReportsFollowEachStep) {
    const struct {
        int mode;
        bool failConvert;
        const char* drawn;
    } cases[] = {
        {3, false,
         "\nConverting tune.mod\nConversion terminated, now merging files:\nMemory ok(chunks: 2)\n"
         "Freeing all allocated memory (1024 bytes)\nMemory ok(chunks: 1)\nFreeing all allocated memory (500 bytes)\n"},
        {1, true,
         "\nConverting tune.modError: Can't open inputfile\n\nError during conversion\nMemory ok(chunks: 2)\n"
         "Freeing all allocated memory (1024 bytes)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        WorkerRun w;
        // With these options the convert step reports two chunks of 1024 bytes in all and the
        // merge step one chunk of 500 bytes, each freed after its step.
        w.settings.options.verbose = 1;
        w.settings.options.mem_reports = true;
        w.steps.failConvert = c.failConvert;
        w.run(c.mode);
        EXPECT_EQ(w.host.log.drawn, c.drawn);
    }
    WorkerRun quiet;
    quiet.run(3);
    EXPECT_EQ(quiet.host.log.drawn.find("Memory"), std::string::npos) << "reports are off below level 3";
}

TEST(Worker, SecondRunIsRefusedAndKillStopsWithoutTrace) {
    RecordingHost host;
    ScriptedSteps steps;
    steps.writeUntilStopped = true;
    RunSettings settings;
    settings.files.input = "long.mod";
    settings.files.output = "killed.qsx";
    const ConverterPaths paths = ConverterPaths::inFolder(::testing::TempDir());
    const fs::path output = paths.workFolder / "killed.qsx";
    // Taken before the run opens its writer, so an equal count at the end shows that the writer's
    // file was closed.
    const int filesBefore = openFileCount();

    RunController controller;
    EXPECT_FALSE(controller.kill()); // "No thread running"
    ASSERT_EQ(controller.start(settings, paths, 1, steps, host), RunController::Start::Started);
    {
        std::unique_lock lock(steps.mutex);
        // The 20-second limit keeps a step that never starts from hanging the test.
        ASSERT_TRUE(steps.started.wait_for(lock, std::chrono::seconds(20), [&] { return steps.running; }));
    }
    // The run writes a temporary beside the output, not the output itself.
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(temporariesOf(output), 1);
    // The writing step keeps the controller busy, so this start is refused.
    EXPECT_EQ(controller.start(settings, paths, 1, steps, host), RunController::Start::AlreadyRunning);
    EXPECT_TRUE(controller.kill());
    controller.join();

    EXPECT_FALSE(controller.running());
    EXPECT_EQ(controller.lastOutcome(), RunOutcome::Cancelled);
    EXPECT_FALSE(fs::exists(output));
    EXPECT_EQ(temporariesOf(output), 0);
    EXPECT_EQ(openFileCount(), filesBefore);
    // A killed run shows no message box but still reports its end.
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(host.ended);

    // Once it has ended, the next run starts.
    steps.writeUntilStopped = false;
    ASSERT_EQ(controller.start(settings, paths, 1, steps, host), RunController::Start::Started);
    controller.join();
    // With writeUntilStopped off the step returns at once, so the run ends as Converted.
    EXPECT_EQ(controller.lastOutcome(), RunOutcome::Converted);
}
