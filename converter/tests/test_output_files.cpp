// A conversion writes its output as the studio saves a song: whatever the
// output path holds, it goes through or is refused with the system's
// reason, and a conversion that died leaves nothing the next one keeps.
#include "ConversionFixture.h"
#include "ModuleBuilder.h"
#include "OutputKinds.h"

#include <platform/AtomicFile.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

class OutputFiles : public Converting {
protected:
    void SetUp() override {
        Converting::SetUp();
        ModBuilder mod(2);
        mod.cell(0, 0, 0, 428, 1, 0, 0);
        input = folder / "tune.mod";
        writeBytes(input, mod.file());
        outputs = (folder / "out").string();
        fs::create_directories(outputs);
    }

    // Runs the conversion in a child process that may write no file larger
    // than 1 KiB; the child ends with what check() answers, or is killed by
    // the limit when signals stay as they are.
    int convertUnderASizeLimit(const std::string& output, bool killed, const std::function<bool()>& check) {
        const pid_t child = fork();
        if (child == 0) {
            std::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
            const rlimit noCore{0, 0};
            setrlimit(RLIMIT_CORE, &noCore);
            const rlimit limit{1024, 1024};
            setrlimit(RLIMIT_FSIZE, &limit);
            bool failed = false;
            try {
                convert_file(run(), input.string(), output);
            } catch (const RunFatal&) {
                failed = true;
            }
            std::_Exit(failed && check() ? 0 : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }

    fs::path input;
    std::string outputs;
};

TEST_F(OutputFiles, AnOutputGoesThroughOrIsRefusedWithItsReason) {
    for (const outputkinds::Kind& kind : outputkinds::Kinds(".qsx")) {
        SCOPED_TRACE(kind.what);
        fs::remove_all(outputs);
        fs::create_directories(outputs);
        if (!kind.make(outputs)) {
            std::printf("skipped, cannot be made here: %s\n", kind.what);
            continue;
        }
        std::map<std::string, std::string> before = outputkinds::Snapshot(outputs);
        const std::string ownership = outputkinds::Ownership(outputs + "/" + kind.landsIn);
        log.drawn.clear();
        const std::string output = outputs + "/" + kind.name;
        if (kind.reason.empty()) {
            EXPECT_TRUE(convert_file(run(), input.string(), output)) << log.drawn;
            EXPECT_EQ(outputkinds::ReadText(outputs + "/" + kind.landsIn).substr(0, 4), "Quom");
            if (!ownership.empty()) {
                EXPECT_EQ(outputkinds::Ownership(outputs + "/" + kind.landsIn), ownership);
            }
            before.erase(kind.landsIn);
        } else {
            EXPECT_THROW(convert_file(run(), input.string(), output), RunFatal);
            EXPECT_NE(log.drawn.find("Error: Can't open outputfile\n" + kind.reason + "\n"), std::string::npos)
                << log.drawn;
        }
        std::map<std::string, std::string> after = outputkinds::Snapshot(outputs);
        after.erase(kind.landsIn);
        EXPECT_EQ(after, before);
    }
}

// An output that replaces a file of another user, by one who may not give
// the new file that owner, is written and the log says whose it is now.
TEST_F(OutputFiles, AnOutputThatCannotKeepItsOwnerSaysSo) {
    // nobody must reach the run's folder: not so under a private TMPDIR.
    for (fs::path up = folder.parent_path(); !up.empty() && up != up.root_path(); up = up.parent_path()) {
        if ((fs::status(up).permissions() & fs::perms::others_exec) == fs::perms::none)
            GTEST_SKIP() << up << " is closed to other users";
    }
    ASSERT_EQ(chmod(outputs.c_str(), 0777), 0);
    const std::string output = outputs + "/song.qsx";
    outputkinds::WriteText(output, outputkinds::OldContents);
    ASSERT_EQ(chmod(output.c_str(), 0666), 0);
    std::string drawn;
    const bool ran = outputkinds::RunAsNobody(
        [&] {
            log.drawn.clear();
            const bool converted = convert_file(run(), input.string(), output);
            return (converted ? "converted" : "not converted") + log.drawn;
        },
        drawn);
    if (!ran && geteuid() != 0)
        GTEST_SKIP() << "needs the superuser to act as nobody";
    ASSERT_TRUE(ran) << drawn;
    EXPECT_EQ(outputkinds::ReadText(output).substr(0, 4), "Quom");
    EXPECT_NE(drawn.find("\nWriting QUOM output " + output +
                         " \nThe owner (root) and group (root) could not be kept: the file now belongs to nobody"),
              std::string::npos)
        << drawn;
}

TEST_F(OutputFiles, AWriteThatRunsOutOfRoomSaysWhyAndKeepsTheOldOutput) {
    const std::string output = outputs + "/" + outputkinds::LongestName(".qsx");
    outputkinds::WriteText(output, outputkinds::OldContents);
    const auto before = outputkinds::Snapshot(outputs);
    const int status = convertUnderASizeLimit(output, false, [&] {
        return log.drawn.find("Error: Can't write outputfile\nFile too large\n") != std::string::npos;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(outputkinds::Snapshot(outputs), before);
}

TEST_F(OutputFiles, TheNextConversionRemovesTheTemporaryOfOneThatWasKilled) {
    // The longest name, so that the temporary's name is cut to fit.
    const std::string name = outputkinds::LongestName(".qsx");
    const std::string output = outputs + "/" + name;
    const int status = convertUnderASizeLimit(output, true, [] { return true; });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    const auto left = outputkinds::Snapshot(outputs);
    ASSERT_EQ(left.size(), 1u) << "the killed conversion left its temporary";
    const std::string temporary = left.begin()->first;
    EXPECT_EQ(temporary.rfind(platform::AtomicFile::TemporaryPrefix(name), 0), 0u) << temporary;
    EXPECT_LE(temporary.size(), 255u);

    // A temporary of this process is another conversion still writing.
    const std::string live = platform::AtomicFile::TemporaryPrefix(name) + std::to_string(getpid()) + ".7.tmp";
    outputkinds::WriteText(outputs + "/" + live, outputkinds::OldContents);

    ASSERT_TRUE(convert_file(run(), input.string(), output)) << log.drawn;
    std::map<std::string, std::string> after = outputkinds::Snapshot(outputs);
    EXPECT_EQ(after.count(temporary), 0u);
    EXPECT_EQ(after.count(live), 1u);
    EXPECT_EQ(after.size(), 2u);
    EXPECT_EQ(outputkinds::ReadText(output).substr(0, 4), "Quom");
}

} // namespace
