// The tip of the day: lines skipped and taken, going round at the end, Unix
// and Windows line ends, a file without tips, the stored place and time.
#include "core/tips/TipOfTheDay.h"

#include <platform/Settings.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include <sys/stat.h>
#include <utime.h>

namespace {

// Each test writes its tips file in the temporary folder, named by the process id. Every dialog it
// makes shares one in-memory settings object, so the place one dialog stores is where the next one
// starts.
class TipOfTheDayTest : public ::testing::Test {
protected:
    // Removing a file that was never written only returns false; it does not fail the test.
    void TearDown() override { std::filesystem::remove(path); }

    void Write(const std::string& text)
    {
        // Writing in binary keeps "\r\n" exactly as given.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // Gives the file another time, as an edit would.
    void Touch(long seconds)
    {
        // Both the access time and the modification time are set to the given seconds. A new time
        // makes the stored place stale, as the test of file changes shows.
        const utimbuf times{seconds, seconds};
        utime(path.c_str(), &times);
    }
    std::vector<std::string> Tips(int count)
    {
        // The first entry is the tip the dialog opens on, and each further one follows a NextTip.
        // For example, Tips(3) yields the opening tip and the two after it.
        CTipOfTheDay dialog(settings, path);
        std::vector<std::string> tips{dialog.Tip()};
        for (int i = 1; i < count; ++i) {
            dialog.NextTip();
            tips.push_back(dialog.Tip());
        }
        return tips;
    }

    std::string path = (std::filesystem::temp_directory_path() / ("quom-tips-" + std::to_string(getpid()) + ".txt")).string();
    // The storage is built from an empty string, so nothing from a real settings file is read.
    platform::Settings settings{std::make_unique<platform::MemorySettingsStorage>(std::string())};
};

TEST_F(TipOfTheDayTest, SkipsCommentsBlankAndIndentedLinesWithEitherLineEnd)
{
    for (const char* end : {"\n", "\r\n"}) {
        const std::string e = end;
        // In each pass, only A and B count as tips. The comment line, the empty line and both
        // indented lines are skipped, and reading wraps to A after B.
        Write(";c" + e + e + "  x" + e + "\tindented" + e + "A" + e + "B" + e);
        // The two passes get the times 1001 and 1002. The second pass therefore starts over
        // instead of going on from where the first stopped.
        Touch(1000 + static_cast<long>(e.size()));
        EXPECT_EQ(Tips(5), (std::vector<std::string>{"A", "B", "A", "B", "A"})) << e.size();
    }
}

TEST_F(TipOfTheDayTest, EachDialogGoesOnWhereTheLastStoppedUntilTheFileChanges)
{
    Write("one\ntwo\nthree\n");
    Touch(5000);
    EXPECT_EQ(Tips(1), std::vector<std::string>{"one"});
    // A start-up that shows nothing still moves on by one tip.
    { CTipOfTheDay unseen(settings, path); }
    // The dialog that showed nothing moved the place from two to three, so "three" comes first,
    // and the file wraps round to "one".
    EXPECT_EQ(Tips(2), (std::vector<std::string>{"three", "one"}));
    EXPECT_EQ(settings.GetString("Tip", "TimeStamp").empty(), false);
    Write("new\nones\n");
    // The new time voids the stored place, and the new file is read from its first tip.
    Touch(6000);
    EXPECT_EQ(Tips(1), std::vector<std::string>{"new"});
}

TEST_F(TipOfTheDayTest, AFileWithoutTipsEndsTheSearch)
{
    // The cases are an empty file, a file of only skipped lines with Windows line ends, and a file
    // of only empty lines.
    for (const char* text : {"", ";only\r\n\r\n  indented\r\n", "\n\n\n"}) {
        Write(text);
        CTipOfTheDay dialog(settings, path);
        EXPECT_EQ(dialog.Tip(), tipmsg::NoTips);
        EXPECT_FALSE(dialog.HasTips());
        dialog.NextTip();
        EXPECT_EQ(dialog.Tip(), tipmsg::NoTips);
    }
}

TEST_F(TipOfTheDayTest, WithoutAFileSaysSoAndStoresNoPlace)
{
    // The stored place of 7 must survive, since a dialog without a file writes nothing back.
    settings.WriteInt("Tip", "FilePos", 7);
    {
        CTipOfTheDay dialog(settings, path + ".missing");
        EXPECT_FALSE(dialog.HasFile());
        EXPECT_FALSE(dialog.HasTips());
        EXPECT_EQ(dialog.Tip(), tipmsg::NoFile);
    }
    EXPECT_EQ(settings.GetInt("Tip", "FilePos", 0), 7);
}

TEST_F(TipOfTheDayTest, LongLinesComeInPiecesAndABadPlaceStartsOver)
{
    // The line of 1001 characters comes back as two tips: first 999 a's, then "bb".
    Write(std::string(999, 'a') + "bb\n");
    Touch(7000);
    EXPECT_EQ(Tips(2), (std::vector<std::string>{std::string(999, 'a'), "bb"}));
    // With the file time unchanged, only the negative place makes the next dialog start over at
    // the first piece.
    settings.WriteInt("Tip", "FilePos", -50);
    EXPECT_EQ(Tips(1), std::vector<std::string>{std::string(999, 'a')});
}

TEST_F(TipOfTheDayTest, TheStartUpOption)
{
    Write("tip\n");
    {
        CTipOfTheDay dialog(settings, path);
        EXPECT_TRUE(dialog.ShowAtStartup());
        // Storing false leaves 1 under StartUp, and a new dialog reads that back as not showing at
        // start-up.
        dialog.StoreShowAtStartup(false);
    }
    EXPECT_EQ(settings.GetInt("Tip", "StartUp", 0), 1);
    CTipOfTheDay dialog(settings, path);
    EXPECT_FALSE(dialog.ShowAtStartup());
}

}  // namespace
