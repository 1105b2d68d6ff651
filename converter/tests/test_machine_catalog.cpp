/*
 * Feeds machine catalogue text to MachineCatalog::parse through a helper that captures both the
 * logged text and any RunFatal. The tests then check the parsed entries, the summary line each
 * successful parse logs, and the exact error text for rejected input. The test texts share one
 * layout: an optional version line, then one quoted machine line per entry, where the entry's
 * index is its position. A machine line may be followed by a ':' count line and a ':' defaults
 * line that splits into four groups. The last tests cover require on absent entries, load on a
 * missing path, and the catalogue file shipped at SHIPPED_CATALOG.
 */
#include "TextLog.h"
#include "core/MachineCatalog.h"

#include <gtest/gtest.h>

using namespace m2quom;

namespace {

// Holds one parse's outcome. fatal and error are set only when parse threw RunFatal, so an
// assertion can print the message.
struct Parsed {
    MachineCatalog catalog;
    TextLog sink;
    bool fatal = false;
    std::string error;
};

// Logs into the result's own sink, so every line the parse draws can be compared afterwards,
// whether warnings, the closing summary or the 'Error: ' line.
std::unique_ptr<Parsed> parse(const std::string& text) {
    auto p = std::make_unique<Parsed>();
    RunLog log(&p->sink);
    try {
        p->catalog.parse(text, log);
    } catch (const RunFatal& e) {
        p->fatal = true;
        p->error = e.what();
    }
    return p;
}

// Entry 0 of every catalogue built from this: version 2.5 and a type-0 machine with 5 global
// bytes.
const std::string kHead = "version=2.5\n\"Master\" 0 5 0\n";
// Fields in the order the first test reads them back: name, type 1, 1 global byte, 5 track bytes,
// note, wave and volume positions 1, 2 and 3, 16 tracks, 3 attributes, then the short name.
const std::string kTracker = "\"Vantrel Tracker\" 1 1 5 1 2 3 16 3 Tracker\n";

// Narrows each int to a byte so expected default sets can be written as plain literals.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> v;
    for (int x : values)
        v.push_back(static_cast<std::uint8_t>(x));
    return v;
}

} // namespace

TEST(MachineCatalog, GeneratorLineCountLineAndDefaultSets) {
    // The defaults line splits at ':' into four groups. Groups one and two make firstDefaults,
    // groups three and four make secondDefaults, and each set has global plus track bytes, 1 + 5 =
    // 6. Numbers are hex, so 'ff' becomes 255.
    auto p = parse(kHead + kTracker + ":3\n:6 : 0 0 ff 0 0 : 0 : 0 0 ff 0 0\n\"Echo\" 2 4 0\n");
    ASSERT_FALSE(p->fatal) << p->error;
    ASSERT_EQ(p->catalog.size(), 3u);
    const MachineCatalogEntry& t = p->catalog.entries()[1];
    EXPECT_EQ(t.libraryName, "Vantrel Tracker");
    EXPECT_EQ(t.type, 1);
    EXPECT_EQ(t.globalBytes, 1);
    EXPECT_EQ(t.trackBytes, 5);
    EXPECT_EQ(t.notePosition, 1);
    EXPECT_EQ(t.wavePosition, 2);
    EXPECT_EQ(t.volumePosition, 3);
    EXPECT_EQ(t.maxTracks, 16);
    EXPECT_EQ(t.attributeCount, 3);
    EXPECT_EQ(t.attributeCountRead, 3);
    EXPECT_EQ(t.shortName, "Tracker");
    EXPECT_EQ(t.firstDefaults, bytes({0x06, 0, 0, 0xFF, 0, 0}));
    EXPECT_EQ(t.secondDefaults, bytes({0, 0, 0, 0xFF, 0, 0}));
    EXPECT_EQ(p->catalog.entries()[2].type, 2);
    // find matches the whole name regardless of case and returns -1 for a mere prefix.
    EXPECT_EQ(p->catalog.find("vantrel TRACKER"), 1);
    EXPECT_EQ(p->catalog.find("Vantrel"), -1);
    EXPECT_EQ(p->sink.drawn, "\nmachines.ini: version: 2.5, 3 machines\n");
}

TEST(MachineCatalog, DefaultByteLinesAndTheirWarnings) {
    struct Case {
        const char* line;
        const char* warnings;
        std::vector<std::uint8_t> first;
        std::vector<std::uint8_t> second;
    } cases[] = {
        {":6 0 : 0", " !(48, 1, 0)? Why(1, 0)?", bytes({6, 0, 0, 0, 0, 0}), bytes({0, 0, 0, 0, 0, 0})},
        {":6 : 1 2", " Why(1, 2)?", bytes({6, 1, 2, 0, 0, 0}), bytes({0, 0, 0, 0, 0, 0})},
        {":1\t:A b 1FF 0 0 : 2 : 3 4 5 6 7 : rest is ignored", "", bytes({1, 0xA, 0xB, 0xFF, 0, 0}),
         bytes({2, 3, 4, 5, 6, 7})},
        {":1 : 0 0 x0 0 0 : 0 : 0 0 0 0 0", " !(120, 1, 0)?", bytes({1, 0, 0, 0, 0, 0}), bytes({0, 0, 0, 0, 0, 0})},
        {":", " Why(0, 0)?", bytes({0, 0, 0, 0, 0, 0}), bytes({0, 0, 0, 0, 0, 0})},
    };
    // Bytes a line does not give stay 0, and a bare ':' still yields two six-byte sets. Tabs
    // separate numbers like spaces, and text after the fourth group is ignored. The warnings must
    // appear exactly, before the summary.
    for (const Case& c : cases) {
        auto p = parse(kHead + kTracker + ":3\n" + c.line + "\n");
        ASSERT_FALSE(p->fatal) << c.line << ": " << p->error;
        const MachineCatalogEntry& t = p->catalog.entries()[1];
        EXPECT_EQ(p->sink.drawn, std::string(c.warnings) + "\nmachines.ini: version: 2.5, 2 machines\n") << c.line;
        EXPECT_EQ(t.firstDefaults, c.first) << c.line;
        EXPECT_EQ(t.secondDefaults, c.second) << c.line;
    }
}

TEST(MachineCatalog, LineFormsThatAreIgnoredOrWarned) {
    // A mismatching count only warns; colon lines after an effect, remarks and
    // blank lines are passed over; the short name is cut to 19 characters.
    auto p = parse("; remark\n\n" + kHead + "\"Echo\" 2 4 0\n:1 2 3\n" +
                   "\"Long\" 1 0 2 1 2 2 4 2 ABCDEFGHIJKLMNOPQRSTUVWXYZ\n:5\n: : 7 8 : : 9 9\n");
    ASSERT_FALSE(p->fatal) << p->error;
    ASSERT_EQ(p->catalog.size(), 3u);
    // Echo is an effect and takes no count or defaults line, so ':1 2 3' is passed over. Long's
    // ':5' disagrees with its count of 2, which gives the one warning, and its sets hold 0 + 2
    // bytes each.
    const MachineCatalogEntry& g = p->catalog.entries()[2];
    EXPECT_EQ(g.shortName, "ABCDEFGHIJKLMNOPQRS");
    EXPECT_EQ(g.attributeCountRead, 5);
    EXPECT_EQ(g.firstDefaults, bytes({7, 8}));
    EXPECT_EQ(g.secondDefaults, bytes({9, 9}));
    EXPECT_EQ(p->sink.drawn, "\nWarning: numbers of attributes don't match!\nmachines.ini: version: 2.5, 3 machines\n");

    // Without a version line the version shows empty.
    auto bare = parse("\"Master\" 0 5 0\n");
    ASSERT_FALSE(bare->fatal);
    EXPECT_EQ(bare->sink.drawn, "\nmachines.ini: version: , 1 machines\n");
}

TEST(MachineCatalog, WrongVersionOrDamagedLinesEndTheRunClearly) {
    struct Case {
        std::string text;
        const char* error;
    } cases[] = {
        {"version=2.50\n\"Master\" 0 5 0\n", "\nWrong machines.ini version!!"},
        {"\"Master\" 0 5 0\nversion=2.4\n", "\nWrong machines.ini version!!"},
        {kHead + "\"Broken 1 1 5\n", "machines.ini: no closing quote in line 3"},
        {kHead + "\"Short\" 1 1\n", "machines.ini: bad numbers for Short"},
        {kHead + "\"Gen\" 1 1 5 1 2\n", "machines.ini: bad numbers for Gen"},
        {kHead + "\"Gen\" 1 1 5 6 2 3 16 0 G\n", "machines.ini: bad numbers for Gen"},   // note past the row
        {kHead + "\"Gen\" 1 1 5 1 2 3 0 0 G\n", "machines.ini: bad numbers for Gen"},    // no tracks
        {kHead + "\"Huge\" 2 5000 0\n", "machines.ini: bad numbers for Huge"},
        {kHead + "\"Odd\" 9 0 0\n", "machines.ini: bad numbers for Odd"},
    };
    // Each input must throw RunFatal, and its message is also drawn once as 'Error: ' plus the
    // message. The version must read exactly 2.5 and come before any machine line. The
    // unclosed-quote line number counts the version line. A note position past the track bytes,
    // zero tracks, 5000 global bytes and type 9 are all refused.
    for (const Case& c : cases) {
        auto p = parse(c.text);
        EXPECT_TRUE(p->fatal) << c.text;
        EXPECT_EQ(p->error, c.error) << c.text;
        EXPECT_EQ(p->sink.drawn, std::string("Error: ") + c.error + "\n") << c.text;
    }
}

TEST(MachineCatalog, LongNamesAndLargeSetsAreKeptWhole) {
    const std::string name(300, 'n');
    std::string defaults = ":";
    for (int group = 0; group < 4; ++group) {
        for (int i = 0; i < 30; ++i)
            defaults += " " + std::to_string(i % 10);
        defaults += group < 3 ? " :" : "";
    }
    // The name has 300 characters, and the defaults are four groups of 30 digits repeating 0 to 9.
    // The sets hold 30 + 30 = 60 bytes, and the last byte of the fourth group is 29 % 10 = 9.
    auto p = parse(kHead + "\"" + name + "\" 1 30 30 1 30 30 8 0 Big\n" + defaults + "\n");
    ASSERT_FALSE(p->fatal) << p->error;
    const MachineCatalogEntry& g = p->catalog.entries()[1];
    EXPECT_EQ(g.libraryName, name);
    ASSERT_EQ(g.firstDefaults.size(), 60u);
    EXPECT_EQ(g.secondDefaults[59], 9);
}

TEST(MachineCatalog, FixedEntriesOfAShortCatalogueAreAClearError) {
    auto p = parse(kHead);
    // A RunLog with no sink. require(0) succeeds because kHead supplies the master.
    RunLog log;
    EXPECT_EQ(p->catalog.require(0, log).type, 0);
    try {
        p->catalog.require(kCatalogTracker, log);
        FAIL() << "entry 1 does not exist";
    } catch (const RunFatal& e) {
        EXPECT_STREQ(e.what(), "machines.ini missing or incomplete (need entry 1)");
    }
    MachineCatalog none;
    // load reports a missing file by returning false and leaves the catalogue empty.
    EXPECT_FALSE(none.load("/nonexistent/machines.ini", log));
    EXPECT_EQ(none.size(), 0u);
}

TEST(MachineCatalog, ShippedCatalogueHoldsMasterAndTracker) {
    MachineCatalog catalog;
    TextLog sink;
    RunLog log(&sink);
    // The summary line shows the shipped file holds exactly two entries.
    ASSERT_TRUE(catalog.load(SHIPPED_CATALOG, log));
    EXPECT_EQ(catalog.require(kCatalogMaster, log).globalBytes, 5);
    const MachineCatalogEntry& tracker = catalog.require(kCatalogTracker, log);
    EXPECT_EQ(tracker.libraryName, "Vantrel Tracker");
    EXPECT_EQ(tracker.secondDefaults, bytes({0, 0, 0, 0xFF, 0, 0}));
    EXPECT_EQ(sink.drawn, "\nmachines.ini: version: 2.5, 2 machines\n");
}
