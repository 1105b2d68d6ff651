/*
 * Tests Settings backed by a real file: the path chosen by the XDG rules, a save that fails
 * partway through, creating missing folders, a file or folder standing where a folder or the file
 * should be, and a file over the size bound. FileSizeLimit makes a write fail for real by lowering
 * the process's file-size limit for one scope.
 */
#include <platform/FileIo.h>
#include <platform/Settings.h>
#include <platform/SettingsPath.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

#include "TempFolder.h"

using namespace platform;

namespace {

// Each call makes an independent Settings over the same path, so a second one reads only what the
// first saved to disk.
std::unique_ptr<Settings> OnFile(const std::string& path) {
    return std::make_unique<Settings>(std::make_unique<SettingsFileStorage>(path));
}

// Sorted, so the comparison does not depend on directory order. Used to prove that a save leaves
// no other file beside the settings file.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Makes writes past `bytes` fail (EFBIG) for this process, even for root.
class FileSizeLimit {
public:
    // Saves the current limit and SIGXFSZ handler so the destructor can restore both. Ignoring
    // SIGXFSZ turns an over-limit write into an EFBIG failure instead of the signal ending the
    // process. Only the soft limit changes.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Lifts the limit before putting back the old handler, so no write in between can raise
    // SIGXFSZ with its default action.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    // Limit in force before construction, restored by the destructor.
    rlimit saved_;
    // Handler returned by std::signal when SIGXFSZ was set to be ignored.
    void (*oldHandler_)(int);
};

}  // namespace

// An absolute XDG_CONFIG_HOME is used as given, with a trailing slash collapsed. An unset, empty
// or relative one falls back to HOME/.config. Without an absolute HOME there is no path at all,
// and the result is empty.
TEST(SettingsPath, FollowsTheXdgRules) {
    struct Case {
        const char* xdg;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/cfg", "/home/u", "/cfg/Vantrel/Quom.ini"},
        {"/cfg/", "/home/u", "/cfg/Vantrel/Quom.ini"},
        {nullptr, "/home/u", "/home/u/.config/Vantrel/Quom.ini"},
        {"", "/home/u", "/home/u/.config/Vantrel/Quom.ini"},
        {"relative/cfg", "/home/u", "/home/u/.config/Vantrel/Quom.ini"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SettingsPathFor(c.xdg, c.home), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

TEST(SettingsFile, AFailedSaveLeavesTheOldFileAndNoTemporary) {
    TempFolder folder;
    const std::string path = folder / "Quom.ini";
    const std::string old = "[Settings]\nAudioDriver=ALSA\n";
    WriteText(path, old);
    auto settings = OnFile(path);
    bool saved;
    {
        // Allows the old file plus 16 bytes, which the 200-byte value cannot fit in. The limit is
        // scoped to this one write.
        FileSizeLimit limit(old.size() + 16);
        saved = settings->WriteString("Settings", "WaveDir0", std::string(200, 'w'));
    }
    EXPECT_FALSE(saved);
    EXPECT_NE(settings->LastError().find("cannot write"), std::string::npos) << settings->LastError();
    // The old contents survive byte for byte, the folder holds nothing else, and the refused value
    // is not kept in memory either.
    EXPECT_EQ(ReadText(path), old);
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"Quom.ini"});
    EXPECT_EQ(settings->GetString("Settings", "WaveDir0", "none"), "none");
}

// Neither folder exists yet: reading gives the default, and the first write creates config/Vantrel
// and a file holding only the new section.
TEST(SettingsFile, TheFirstSaveMakesTheFolders) {
    TempFolder folder;
    const std::string path = folder / "config/Vantrel/Quom.ini";
    auto settings = OnFile(path);
    EXPECT_EQ(settings->GetInt("Settings", "MidiInputDevice", -1), -1);
    ASSERT_TRUE(settings->WriteInt("Settings", "MidiInputDevice", 3)) << settings->LastError();
    EXPECT_EQ(ReadText(path), "[Settings]\nMidiInputDevice=3\n");
    EXPECT_EQ(Names(folder / "config/Vantrel"), std::vector<std::string>{"Quom.ini"});
}

// A plain file named Vantrel blocks the folder. The write fails with "not a folder", and that
// file's contents are left as they were.
TEST(SettingsFile, AFolderThatIsAFileIsReported) {
    TempFolder folder;
    WriteText(folder / "Vantrel", "not a folder");
    auto settings = OnFile(folder / "Vantrel/Quom.ini");
    EXPECT_FALSE(settings->WriteInt("Settings", "numWaveDirs", 1));
    EXPECT_NE(settings->LastError().find("not a folder"), std::string::npos) << settings->LastError();
    EXPECT_EQ(ReadText(folder / "Vantrel"), "not a folder");
}

// Header plus MaxSettingsFileBytes semicolons is over the bound. Reads give defaults, and writes
// are refused with "larger than" rather than replacing the file, whose size stays the same.
TEST(SettingsFile, AnOversizedFileReadsAsDefaultsAndIsKept) {
    TempFolder folder;
    const std::string path = folder / "Quom.ini";
    std::string huge = "[Settings]\nAudioDriver=ALSA\n" + std::string(MaxSettingsFileBytes, ';');
    WriteText(path, huge);
    auto settings = OnFile(path);
    EXPECT_EQ(settings->GetString("Settings", "AudioDriver", "none"), "none");
    EXPECT_FALSE(settings->WriteString("Settings", "AudioDriver", "JACK"));
    EXPECT_NE(settings->LastError().find("larger than"), std::string::npos) << settings->LastError();
    EXPECT_EQ(ReadText(path).size(), huge.size());
}

// ReadFileBounded tells a path that does not exist (Missing) apart from one that exists but cannot
// be read as a file (Failed, "not a regular file").
TEST(SettingsFile, AFolderInPlaceOfTheFileIsNotRead) {
    TempFolder folder;
    std::filesystem::create_directory(folder / "Quom.ini");
    std::string text, error;
    EXPECT_EQ(ReadFileBounded(folder / "Quom.ini", 100, text, error), ReadResult::Failed);
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    EXPECT_EQ(ReadFileBounded(folder / "missing.ini", 100, text, error), ReadResult::Missing);
}
