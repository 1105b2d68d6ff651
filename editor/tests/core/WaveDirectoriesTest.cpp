// The wave directories in the settings: read with their bounds, written back
// with the surplus removed.
#include "core/prefs/WaveDirectories.h"

#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Numbered returns "/waves/0" up to "/waves/" followed by count minus one.
std::vector<std::string> Numbered(int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
        paths.push_back("/waves/" + std::to_string(i));
    return paths;
}

TEST(WaveDirectories, LoadIsBoundedAndLeavesOutMissingPaths)
{
    StoredSettings s;
    // The count says four, but entry 1 is never stored and entry 3 is empty. Both are left out,
    // and the rest keep their order.
    ASSERT_TRUE(s.settings->WriteInt("Settings", "numWaveDirs", 4));
    s.Set("WaveDir0", "/home/u/my waves");
    s.Set("WaveDir2", "/srv/samples");
    s.Set("WaveDir3", "");
    CWaveDirectories dirs;
    dirs.Load(*s.settings);
    EXPECT_EQ(dirs.Paths(), (std::vector<std::string>{"/home/u/my waves", "/srv/samples"}));

    // Seventy stored entries make the count alone decide how many paths are read.
    for (int i = 0; i < 70; ++i)
        s.Set("WaveDir" + std::to_string(i), "/w" + std::to_string(i));
    struct Count {
        const char* stored;
        size_t paths;
    } counts[] = {{"-1", 0}, {"0", 0}, {"3", 3}, {"65", 64}, {"2147483647", 64}, {"many", 0}};
    for (const Count& c : counts) {
        s.Set("numWaveDirs", c.stored);
        dirs.Load(*s.settings);
        EXPECT_EQ(dirs.Paths().size(), c.paths) << c.stored;
    }
}

TEST(WaveDirectories, SaveWritesEveryPathAndRemovesTheSurplus)
{
    StoredSettings s;
    CWaveDirectories dirs;
    // SetPaths already keeps only the first 64 of the 70 paths.
    dirs.SetPaths(Numbered(70));
    EXPECT_EQ(dirs.Paths().size(), 64u) << "no more than the table holds";
    ASSERT_TRUE(dirs.Save(*s.settings));
    EXPECT_TRUE(s.Has("WaveDir63"));
    EXPECT_FALSE(s.Has("WaveDir64"));

    // Saving two paths after 64 must also remove WaveDir2 to WaveDir63, which the previous save
    // left behind.
    dirs.SetPaths({"/b", "/a"});
    ASSERT_TRUE(dirs.Save(*s.settings));
    EXPECT_EQ(s.settings->GetInt("Settings", "numWaveDirs", -1), 2);
    EXPECT_EQ(s.settings->GetString("Settings", "WaveDir0"), "/b");
    EXPECT_EQ(s.settings->GetString("Settings", "WaveDir1"), "/a");
    for (int i = 2; i < 64; ++i)
        EXPECT_FALSE(s.Has("WaveDir" + std::to_string(i))) << i;

    CWaveDirectories back;
    back.Load(*s.settings);
    EXPECT_EQ(back.Paths(), dirs.Paths());

    // With the memory storage refusing writes, Save reports failure.
    s.storage->failWrites_ = true;
    EXPECT_FALSE(dirs.Save(*s.settings));
}

}  // namespace
