/*
 * Tests RunProcess, which starts a program described by a ProcessRequest (program, arguments,
 * working folder) and reports a ProcessResult: whether it started, its exit code and an error
 * text. The cases cover exit codes, lookup along PATH, arguments reaching the program byte for
 * byte, a missing program, a given or missing working folder, and a program killed by a signal.
 */
#include <platform/RunProcess.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "TempFolder.h"

using namespace platform;

TEST(RunProcess, ReportsExitCodesAndPassesArgumentsAsTheyAre) {
    struct Case {
        ProcessRequest request;
        int exitCode;
    } cases[] = {
        {{"/bin/true", {}, ""}, 0},
        {{"/bin/false", {}, ""}, 1},
        {{"true", {}, ""}, 0},  // found along PATH
        {{"sh", {"-c", "exit 7"}, ""}, 7},
        // No shell of ours: spaces, quotes and ';' reach the program unchanged.
        {{"sh", {"-c", "test \"$1\" = 'a b;\"c\" $HOME'", "sh", "a b;\"c\" $HOME"}, ""}, 0},
    };
    // In the last case sh receives "sh" as $0 and the tricky string as $1. The script compares $1
    // against a single-quoted literal, so it exits 0 only if every space, quote, semicolon and $
    // arrived untouched.
    for (const auto& c : cases) {
        ProcessResult result = RunProcess(c.request);
        EXPECT_TRUE(result.started) << c.request.program << ": " << result.error;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.request.program;
    }
}

TEST(RunProcess, AMissingProgramIsReportedByName) {
    for (const char* program : {"quom-no-such-program", "/nonexistent/tool"}) {
        ProcessResult result = RunProcess({program, {}, ""});
        EXPECT_FALSE(result.started);
        EXPECT_NE(result.error.find(program), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("no such program"), std::string::npos) << result.error;
    }
}

TEST(RunProcess, RunsInTheGivenWorkingFolder) {
    TempFolder folder;
    ProcessResult result = RunProcess({"touch", {"made-here"}, folder.Path()});
    ASSERT_TRUE(result.started) << result.error;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(std::filesystem::exists(folder / "made-here"));

    // A working folder that does not exist stops the program from being started at all, and the
    // error text names the working folder.
    ProcessResult missing = RunProcess({"touch", {"x"}, folder / "missing"});
    EXPECT_FALSE(missing.started);
    EXPECT_NE(missing.error.find("working folder"), std::string::npos) << missing.error;
}

TEST(RunProcess, AProgramEndedByASignalSaysSo) {
    // The shell kills itself with SIGKILL. The exit code follows the shell convention of 128 +
    // signal, here 137, and the error text names the signal.
    ProcessResult result = RunProcess({"sh", {"-c", "kill -9 $$"}, ""});
    EXPECT_TRUE(result.started);
    EXPECT_EQ(result.exitCode, 128 + 9);
    EXPECT_NE(result.error.find("signal 9"), std::string::npos) << result.error;
}
