// The program's named MIDI controllers in the settings: read with their
// bounds, written back with the surplus removed.
#include "core/prefs/MidiControllerList.h"

#include "SettingsTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Prints a binding as its quoted name, channel and controller, so a failing case shows what was
// read.
std::string Describe(const MidiControllerBinding& c)
{
    return '"' + c.name + "\" " + std::to_string(c.channel) + " " + std::to_string(c.controller);
}

// Compares the three fields one by one; the brace lists here give channel, controller, then name.
bool Same(const MidiControllerBinding& a, const MidiControllerBinding& b)
{
    return a.name == b.name && a.channel == b.channel && a.controller == b.controller;
}

TEST(MidiControllerList, StoredValuesAreReadUpToTheirFirstFault)
{
    // 300 characters are stored, and the case expects only the first 255 of them to be kept as the
    // name.
    std::string longName(300, 'n');
    struct Case {
        std::string stored;
        MidiControllerBinding read;
    } cases[] = {
        {"Volume,0,7", {0, 7, "Volume"}},
        {"Mod wheel, 3, 1", {3, 1, "Mod wheel"}},
        {"Cut,off,3", {0, 0, "Cut"}},  // the rest does not read
        {"Name", {0, 0, "Name"}},
        {"Name,5", {5, 0, "Name"}},
        {",1,2", {0, 0, ""}},  // no name: nothing reads
        {"Big,99999999999,5", {INT_MAX, 5, "Big"}},
        {longName + ",2,3", {2, 3, std::string(255, 'n')}},
    };
    for (const Case& c : cases) {
        // Fields the parse never reaches keep their value from here; the cases expect 0, 0 and an
        // empty name for them.
        MidiControllerBinding read;
        ParseMidiController(c.stored, read);
        EXPECT_TRUE(Same(read, c.read)) << c.stored << " gave " << Describe(read);
    }
}

TEST(MidiControllerList, LoadIsBoundedAndStopsAtTheFirstMissingValue)
{
    StoredSettings s;
    // Five are announced but slot 2 is never set, so loading stops there. Slot 3 goes unread and
    // entries 2 to 4 stay empty, while the list still holds five.
    ASSERT_TRUE(s.settings->WriteInt("Settings", "numMidiControllers", 5));
    s.Set("MidiController0", "Volume,0,7");
    s.Set("MidiController1", "Pan,1,10");
    s.Set("MidiController3", "After,2,2");
    CMidiControllerList list;
    list.Load(*s.settings);
    ASSERT_EQ(list.Entries().size(), 5u);
    EXPECT_TRUE(Same(list.Entries()[0], {0, 7, "Volume"}));
    EXPECT_TRUE(Same(list.Entries()[1], {1, 10, "Pan"}));
    for (size_t i = 2; i < 5; ++i)
        EXPECT_TRUE(Same(list.Entries()[i], {0, 0, ""})) << i;

    struct Count {
        const char* stored;
        size_t entries;
    } counts[] = {{"-3", 0}, {"0", 0}, {"2000000000", 1000}, {"junk", 0}};
    for (const Count& c : counts) {
        s.Set("numMidiControllers", c.stored);
        list.Load(*s.settings);
        EXPECT_EQ(list.Entries().size(), c.entries) << c.stored;
    }
}

TEST(MidiControllerList, SaveWritesEveryEntryAndRemovesTheSurplus)
{
    StoredSettings s;
    CMidiControllerList list;
    // Five entries are saved first, so slots 3 and 4 exist and the later save of three must delete
    // them.
    list.SetEntries({{0, 1, "a"}, {1, 2, "b"}, {2, 3, "c"}, {3, 4, "d"}, {4, 5, "e"}});
    ASSERT_TRUE(list.Save(*s.settings));
    EXPECT_TRUE(s.Has("MidiController4"));
    // The comma inside a name is dropped on save, giving "Volume,9,7". The stored line then splits
    // back into the same three fields on load.
    list.SetEntries({{9, 7, "Vol,ume"}, {1, 2, "b"}, {15, 255, "Last"}});
    ASSERT_TRUE(list.Save(*s.settings));
    EXPECT_EQ(s.settings->GetInt("Settings", "numMidiControllers", -1), 3);
    EXPECT_EQ(s.settings->GetString("Settings", "MidiController0"), "Volume,9,7");
    EXPECT_EQ(s.settings->GetString("Settings", "MidiController2"), "Last,15,255");
    EXPECT_FALSE(s.Has("MidiController3"));
    EXPECT_FALSE(s.Has("MidiController4"));

    CMidiControllerList back;
    back.Load(*s.settings);
    ASSERT_EQ(back.Entries().size(), 3u);
    EXPECT_TRUE(Same(back.Entries()[0], {9, 7, "Volume"}));
    EXPECT_TRUE(Same(back.Entries()[2], {15, 255, "Last"}));

    // With the storage's writes failing, Save reports false.
    s.storage->failWrites_ = true;
    EXPECT_FALSE(list.Save(*s.settings));
}

}  // namespace
