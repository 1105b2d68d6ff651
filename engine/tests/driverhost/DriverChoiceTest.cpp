// Which driver the host starts with, from the drivers found and the name
// stored in the settings; and what happens when there is none.
#include "support/FakeDrivers.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using hosttest::DriverNames;
using hosttest::FakeDriverFolder;
using hosttest::LentServices;
using hosttest::Log;
using hosttest::MemorySettings;

// One choice rule: the drivers found, the AudioDriver value in the settings (none when the
// optional is empty), and the name that must be chosen.
struct ChoiceCase {
    const char* what;
    std::vector<std::string> drivers;  // in the folder's file order
    std::optional<std::string> stored;
    std::string chosen;
};

class DriverChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(DriverChoice, StartsTheDriverTheRuleNames)
{
    const ChoiceCase& c = GetParam();
    LentServices lent;
    FakeDriverFolder folder(c.drivers);
    // No stored name means empty settings text, not an empty AudioDriver entry; the empty-name
    // case covers that entry.
    MemorySettings settings(c.stored ? "[Settings]\nAudioDriver=" + *c.stored + "\n" : "");
    // Kept to show below that choosing at start-up writes nothing.
    const std::string before = settings.Text();
    {
        // The host lives in this block, so its destruction, which closes and deletes the driver,
        // happens before the log is read.
        CAudioDriverHost host(*settings.settings, &folder.loader, nullptr, lent.Services());
        ASSERT_EQ(host.InitAudioDrivers(folder.folder.Path()), AudioDriverStart::Ready);
        // Every driver is listed, in folder order, whichever one is chosen.
        EXPECT_EQ(DriverNames(host), c.drivers);
        ASSERT_GE(host.CurrentIndex(), 0);
        EXPECT_EQ(host.Drivers()[static_cast<std::size_t>(host.CurrentIndex())].name, c.chosen);
    }
    // Only the chosen driver was made, and it was closed before deletion.
    EXPECT_EQ(Log().Take(), (std::vector<std::string>{c.chosen + ":new", c.chosen + ":Initialize",
                                                       c.chosen + ":Device default", c.chosen + ":Close",
                                                       c.chosen + ":delete"}));
    // Choosing at start-up stores nothing.
    EXPECT_EQ(settings.Text(), before);
    EXPECT_TRUE(lent.notify.Texts().empty());
}

// Two Silent drivers among others, so the cases can tell the first from the last.
const std::vector<std::string> mixed = {"A", "Silent 1", "B", "Silent 2"};

// Together the cases state the rule: an exact, case-sensitive stored name wins; otherwise the last
// driver whose name begins with "Silent", case-sensitive; otherwise the first driver.
INSTANTIATE_TEST_SUITE_P(
    Rule, DriverChoice,
    testing::Values(ChoiceCase{"no stored name takes the last Silent", mixed, std::nullopt, "Silent 2"},
                    ChoiceCase{"a stored name wins", mixed, "B", "B"},
                    ChoiceCase{"a stored Silent wins over a later one", mixed, "Silent 1", "Silent 1"},
                    ChoiceCase{"letter case counts in the stored name", mixed, "silent 1", "Silent 2"},
                    ChoiceCase{"an unknown stored name", mixed, "Gone", "Silent 2"},
                    ChoiceCase{"an empty stored name", mixed, "", "Silent 2"},
                    ChoiceCase{"a stored prefix is not the name", mixed, "Silent", "Silent 2"},
                    ChoiceCase{"no Silent takes the first", {"A", "B"}, std::nullopt, "A"},
                    ChoiceCase{"the fallback prefix is case-sensitive", {"A", "silent"}, std::nullopt, "A"},
                    ChoiceCase{"any name beginning with Silent", {"A", "Silentium", "B"}, "Gone", "Silentium"},
                    ChoiceCase{"one driver", {"B"}, "A", "B"}),
    [](const testing::TestParamInfo<ChoiceCase>& info) {
        // gtest accepts only letters, digits and underscores in parameter names, so every other
        // character of the description becomes '_'.
        std::string name;
        for (char ch : std::string(info.param.what))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(DriverChoiceLimits, TheTableHoldsSixtyFourDriversAndLeavesTheRestUnloaded)
{
    LentServices lent;
    std::vector<std::string> names;
    for (int i = 0; i < 70; ++i)
        names.push_back("Driver " + std::to_string(i));
    // The only Silent driver comes after the table is full.
    names[66] = "Silent late";
    FakeDriverFolder folder(names);
    MemorySettings settings;
    CAudioDriverHost host(*settings.settings, &folder.loader, nullptr, lent.Services());
    ASSERT_EQ(host.InitAudioDrivers(folder.folder.Path()), AudioDriverStart::Ready);
    // Only the first MaxAudioDrivers names make the table, and with no Silent driver among them
    // the first driver is chosen.
    EXPECT_EQ(DriverNames(host), std::vector<std::string>(names.begin(), names.begin() + MaxAudioDrivers));
    EXPECT_EQ(host.CurrentIndex(), 0);
}

TEST(DriverChoiceLimits, LibrariesWithoutANameAreNotDrivers)
{
    LentServices lent;
    // An empty name is a library that reports no name, which gives no table entry.
    FakeDriverFolder folder({"", "Named"});
    MemorySettings settings;
    CAudioDriverHost host(*settings.settings, &folder.loader, nullptr, lent.Services());
    ASSERT_EQ(host.InitAudioDrivers(folder.folder.Path()), AudioDriverStart::Ready);
    EXPECT_EQ(DriverNames(host), std::vector<std::string>{"Named"});
}

struct NoDriverCase {
    const char* what;
    std::vector<std::string> files;  // in the folder, none of them a driver library
    // When false, the host is pointed at a subfolder that does not exist.
    bool folderExists;
};

class NoDriver : public testing::TestWithParam<NoDriverCase> {};

TEST_P(NoDriver, TellsTheUserAndMakesNoDriver)
{
    const NoDriverCase& c = GetParam();
    LentServices lent;
    FakeDriverFolder folder({});
    for (const std::string& file : c.files)
        folder.folder.Touch(file, "not a library");
    const std::string path = c.folderExists ? folder.folder.Path() : folder.folder.Path() + "/missing";
    // A stored name is present, but there are no drivers for it to match.
    MemorySettings settings("[Settings]\nAudioDriver=Silent\n");

    CAudioDriverHost host(*settings.settings, &folder.loader, nullptr, lent.Services());
    EXPECT_EQ(host.InitAudioDrivers(path), AudioDriverStart::NoDrivers);
    EXPECT_TRUE(host.Drivers().empty());
    EXPECT_EQ(host.CurrentIndex(), -1);
    EXPECT_EQ(host.CurrentDriver(), nullptr);
    // The user gets exactly this one notice.
    EXPECT_EQ(lent.notify.Texts(),
              std::vector<std::string>{"Can't find waveoutput drivers. This error can be caused by missing dll:s."});
    // The user has been told; the program ends as one that did no wrong.
    EXPECT_EQ(NoAudioDriversExitCode, 0);
    // Nothing to configure, switch to or free.
    host.Configure();
    // Without a driver each call does nothing or reports failure, and the empty log shows no
    // driver was created.
    EXPECT_FALSE(host.Switch(0, nullptr));
    EXPECT_FALSE(host.ToggleFreeAudioDevice());
    EXPECT_EQ(host.PlayPosition(), 0);
    EXPECT_TRUE(Log().Take().empty());
}

INSTANTIATE_TEST_SUITE_P(Folders, NoDriver,
                         testing::Values(NoDriverCase{"empty", {}, true},
                                         NoDriverCase{"missing", {}, false},
                                         NoDriverCase{"only files that do not load", {"a.so", "b.so"}, true},
                                         NoDriverCase{"no library names", {"readme.txt", "Silent.dll"}, true}),
                         [](const testing::TestParamInfo<NoDriverCase>& info) {
                             // The same renaming as for the choice cases.
                             std::string name;
                             for (char ch : std::string(info.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST(DriverFolderPath, IsUnderTheProgramsOwnFolder)
{
    const std::string folder = ProgramDriverFolder();
    // /proc/self/exe resolves to the running test binary, so the driver folder must be WaveOutput
    // beside it.
    const std::string program = std::filesystem::canonical("/proc/self/exe").parent_path().string();
    EXPECT_EQ(folder, program + "/WaveOutput");
}

}  // namespace
