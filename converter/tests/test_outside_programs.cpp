/*
 * Each test writes shell scripts with tool(), names them in ConverterOptions as it2xm or easyxmid,
 * and runs convert_file through convert(). Each script records how it was called: its arguments go
 * to a .args file and its working folder to a .cwd file, and the test reads those back. SetUp
 * gives each test its own folder, holding the shipped machines.ini and an XM that the scripts copy
 * to where the converter's output is expected. Failures are checked by the RunFatal they throw,
 * the lines they draw in the log and the absence of out.qsx.
 */
#include "ModuleBuilder.h"
#include "SongFileView.h"
#include "TextLog.h"
#include "core/convert/ConvertDriver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sys/stat.h>

using namespace m2quom;
namespace fs = std::filesystem;

namespace {

// Reads the whole file byte by byte into a string; a file that cannot be opened reads nothing and
// gives an empty string.
std::string readText(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Replaces any file already at path; the unnamed stream is flushed and closed when the statement
// ends.
void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Fake converter programs: shell scripts that note their arguments and
// folder, copy a made-up XM where the real program would write one, and
// exit with the status they were made with.
class OutsidePrograms : public ::testing::Test {
protected:
    // The folder name joins the process id and the test's name, so no two tests share a folder,
    // not even tests running in separate processes at the same time.
    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("m2quom-tools-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder / "music");
        fs::copy_file(SHIPPED_CATALOG, folder / "machines.ini", fs::copy_options::overwrite_existing);
        // The XM that the scripts copy to where the converter program's output is expected.
        XmBuilder xm(2, 1);
        xm.bytes[17] = '0'; // a name beginning "08": the MIDI converter's track limit
        xm.bytes[18] = '8';
        xm.pattern(2, {0x83, 49, 1, 0x80, 0x80, 0x80});
        writeBytes(folder / "fixture.xm", xm.bytes);
    }
    // Removes the folder with everything in it: scripts, their records, inputs and outputs.
    void TearDown() override { fs::remove_all(folder); }

    // The script writes $0 and each argument, one per line, to name.args and its working folder to
    // name.cwd. It then runs writes as a shell line, prints "converting" and exits with status.
    // For example, tool("x", "", 3) makes a script that writes nothing and exits with 3.
    fs::path tool(const std::string& name, const std::string& writes, int status) {
        const fs::path script = folder / name;
        std::ofstream(script) << "#!/bin/sh\n"
                              << "printf '%s\\n' \"$0\" \"$@\" > '" << (folder / (name + ".args")).string() << "'\n"
                              << "pwd > '" << (folder / (name + ".cwd")).string() << "'\n"
                              << writes << "\n"
                              << "echo converting\n"
                              << "exit " << status << "\n";
        ::chmod(script.c_str(), 0755);
        return script;
    }

    // Each call builds a new RunContext with only the given options, so nothing carries over from
    // an earlier call. The log keeps drawing into the same TextLog, and the output is always
    // folder/out.qsx.
    bool convert(const std::string& input, ConverterOptions options) {
        RunSettings settings;
        settings.options = options;
        ctx = std::make_unique<RunContext>(settings, ConverterPaths::inFolder(folder), cancel);
        ctx->log.setSink(&log);
        return convert_file(*ctx, input, (folder / "out.qsx").string());
    }

    fs::path folder;
    CancelToken cancel;
    TextLog log;
    std::unique_ptr<RunContext> ctx;
};

} // namespace

TEST_F(OutsidePrograms, ItModulesGoThroughTheConverterProgramInAFolderOfTheirOwn) {
    const fs::path it = folder / "music" / "tune.it";
    writeBytes(it, {'I', 'M', 'P', 'M'});
    ConverterOptions o;
    // ${1%.it}.xm is the first argument with .it cut from its end, so the XM lands beside the file
    // the program was given.
    o.it2xm = tool("fake-it2xm", "cp '" + (folder / "fixture.xm").string() + "' \"${1%.it}.xm\"", 0).string();
    ASSERT_TRUE(convert(it.string(), o)) << log.drawn;
    const std::string args = readText(folder / "fake-it2xm.args");
    const std::string cwd = readText(folder / "fake-it2xm.cwd");
    // The program is given the bare name tune.it followed by /WC, not the input's full path.
    EXPECT_NE(args.find("tune.it\n/WC\n"), std::string::npos) << args;
    EXPECT_EQ(args.find(it.string()), std::string::npos) << "the program works on a copy";
    // The working folder lies outside the test folder. The .cwd record ends in a line break, which
    // is cut off before checking that the folder is gone.
    EXPECT_EQ(cwd.find(folder.string()), std::string::npos) << cwd;
    EXPECT_FALSE(fs::exists(cwd.substr(0, cwd.size() - 1))) << "the private folder is removed";
    // Nothing is written beside the original module.
    EXPECT_FALSE(fs::exists(folder / "music" / "tune.xm"));
    EXPECT_NE(log.drawn.find("converting"), std::string::npos) << "the program's output is in the log";
    const std::string song = readText(folder / "out.qsx");
    const std::vector<std::uint8_t> bytes(song.begin(), song.end());
    // An empty problem means the written song reads back whole.
    EXPECT_EQ(SongFileView(bytes).problem, "");
    EXPECT_NE(song.find("tune.xm"), std::string::npos) << "the song names the module by its own folder";
}

TEST_F(OutsidePrograms, FailuresOfTheConverterProgramsEndTheRun) {
    const fs::path it = folder / "music" / "tune.it";
    const fs::path mid = folder / "music" / "tune.mid";
    writeBytes(it, {'I', 'M', 'P', 'M'});
    writeBytes(mid, {'M', 'T', 'h', 'd'});
    const std::string copyXm = "cp '" + (folder / "fixture.xm").string() + "' mid2quom.xm";
    const struct {
        const char* what;
        fs::path input;
        std::string it2xm, easyxmid;
        std::vector<const char*> messages;
    } cases[] = {
        {"no it2xm", it, (folder / "missing-tool").string(), "easyxmid", {"Error running it2xm!", "missing-tool"}},
        {"it2xm fails", it, tool("failing-it2xm", "", 3).string(), "easyxmid",
         {"it2xm returned with errorcode: 3", "Probably wrong IT-format"}},
        {"it2xm writes nothing", it, tool("idle-it2xm", "", 0).string(), "easyxmid", {"it2xm produced no tune.xm"}},
        {"no easyxmid", mid, "it2xm", (folder / "missing-tool").string(), {"Error running EasyXMid"}},
        {"easyxmid writes nothing", mid, "it2xm", tool("idle-easyxmid", "", 0).string(),
         {"EasyXMid produced no mid2quom.xm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.drawn.clear();
        ConverterOptions o;
        o.it2xm = c.it2xm;
        o.easyxmid = c.easyxmid;
        // Set in every case, as in the MIDI test, so the MIDI inputs take the same path there.
        o.domidi_ext = 1;
        EXPECT_THROW(convert(c.input.string(), o), RunFatal);
        for (const char* m : c.messages)
            EXPECT_NE(log.drawn.find(m), std::string::npos) << m << "\n" << log.drawn;
        EXPECT_FALSE(fs::exists(folder / "out.qsx"));
    }
}

TEST_F(OutsidePrograms, MidiFilesGoThroughTheMidiConverterProgram) {
    const fs::path mid = folder / "music" / "tune.mid";
    writeBytes(mid, {'M', 'T', 'h', 'd'});
    ConverterOptions o;
    o.domidi_ext = 1;
    // The script exits with 1, yet the conversion is expected to succeed, so this status alone
    // does not fail the run once mid2quom.xm exists.
    o.easyxmid = tool("fake-easyxmid", "cp '" + (folder / "fixture.xm").string() + "' mid2quom.xm", 1).string();
    ASSERT_TRUE(convert(mid.string(), o)) << log.drawn;
    const std::string args = readText(folder / "fake-easyxmid.args");
    // easyxmid gets the full input path, then the output name mid2quom.xm, then 4 and 10, one per
    // line.
    EXPECT_NE(args.find(mid.string() + "\nmid2quom.xm\n4\n10\n"), std::string::npos) << args;
    EXPECT_NE(log.drawn.find("Input restricted to 8 tracks"), std::string::npos) << log.drawn;
    // The song names the MIDI file it came from by its full path.
    EXPECT_NE(readText(folder / "out.qsx").find("original midifile: " + mid.string()), std::string::npos);
}
