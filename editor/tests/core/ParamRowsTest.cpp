// The Parameters dialog's model: which rows a machine gets, the slider
// mapping of plain and scaled rows, the value texts, the geometry and the
// context menu.
#include "SessionTestSupport.h"

#include "core/params/ParamDialogLayout.h"
#include "core/params/ParamRows.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Holds each row's fields except its index, compared whole through the defaulted ==; Seen checks
// the index on its own.
struct RowSeen {
    std::string label;
    int group, track, parameter, min, max;
    bool scaled;
    bool operator==(const RowSeen&) const = default;
};

// Checks that every row's index equals its position in the list, then keeps the other fields so a
// whole list compares in one step.
std::vector<RowSeen> Seen(const std::vector<ParamRow>& rows)
{
    std::vector<RowSeen> seen;
    for (size_t i = 0; i < rows.size(); ++i) {
        const ParamRow& r = rows[i];
        EXPECT_EQ(r.index, static_cast<int>(i));
        seen.push_back({r.label, r.group, r.track, r.parameter, r.min, r.max, r.scaled});
    }
    return seen;
}

// Lets gtest print RowSeen values when a comparison fails.
std::ostream& operator<<(std::ostream& out, const RowSeen& r)
{
    return out << r.label << " g" << r.group << " t" << r.track << " p" << r.parameter << " " << r.min << ".."
               << r.max << (r.scaled ? " scaled" : "");
}

TEST(ParamRows, MasterShowsAmpAndPanPerInputThenItsStateParameters)
{
    SessionFixture f;
    CHostMachine* a = f.Add("Test Probe", "A");
    CHostMachine* b = f.Add("Test Probe", "B");
    ASSERT_TRUE(f.session->Machines().Connect(a, f.Master(), 16384));
    ASSERT_TRUE(f.session->Machines().Connect(b, f.Master(), 16384));
    // Group 0 holds two rows per input, in connection order, with the input's index as the track:
    // amplification 0..16384 plain and pan 0..32768 scaled. Group 1 then holds the master's
    // Volume, BPM and TPB.
    std::vector<ParamRow> rows = BuildParamRows(*f.Master());
    EXPECT_EQ(Seen(rows), (std::vector<RowSeen>{
                              {"a-A", 0, 0, 0, 0, 16384, false},
                              {"p-A", 0, 0, 1, 0, 32768, true},
                              {"a-B", 0, 1, 0, 0, 16384, false},
                              {"p-B", 0, 1, 1, 0, 32768, true},
                              {"Volume", 1, 0, 0, 0, 0x4000, false},
                              {"BPM", 1, 0, 1, 0x10, 0x200, false},
                              {"TPB", 1, 0, 2, 1, 0x20, false},
                          }));
    // The master's own plug-in gives no texts: plain numbers.
    EXPECT_EQ(ParamValueText(*f.Master(), rows[5], 125), "125");
    EXPECT_EQ(ParamValueText(*f.Master(), rows[6], 4), "4");
}

TEST(ParamRows, EffectsHaveNoPanRowsAndTracksFollowTheCount)
{
    SessionFixture f;
    CHostMachine* source = f.Add("Test Probe", "Src");
    CHostMachine* effect = f.Add("Test Effect", "Fx");
    ASSERT_TRUE(f.session->Machines().Connect(source, effect, 16384));
    // The effect's input gets only an amplification row and no pan row. Each of the two tracks
    // gets a row prefixed with its number.
    ASSERT_EQ(f.session->Parameters().SetTrackCount(effect, 2), 2);
    // The Note global has no State flag and gets no row.
    EXPECT_EQ(Seen(BuildParamRows(*effect)), (std::vector<RowSeen>{
                                                 {"a-Src", 0, 0, 0, 0, 16384, false},
                                                 {"Level", 1, 0, 1, 0, 0xFE, false},
                                                 {"Wide", 1, 0, 2, 0, 0xFFFE, true},
                                                 {"0-Volume", 2, 0, 0, 0, 0x80, false},
                                                 {"1-Volume", 2, 1, 0, 0, 0x80, false},
                                             }));
    // A generator without inputs and without State parameters has none.
    EXPECT_TRUE(BuildParamRows(*f.Add("Test Bare", "Bare")).empty());
}

// In every case here, a row is scaled exactly when its max is above 16384. A scaled slider runs
// 0..16384 and maps linearly onto min..max, so 8192 on 0..0xFFFE is 0x7FFF and on 0..32768 is
// 16384.
TEST(ParamRows, PlainAndScaledSlidersMapTheirWholeRange)
{
    struct Case {
        int min, max;
        bool scaled, hasRange;
        int position, value;      // SliderToValue(position) == value
        int shown, shownAt;       // ValueToSlider(shown) == shownAt
    } cases[] = {
        // Fits the slider: position and value are one.
        {0, 0xFE, false, true, 0x33, 0x33, 0x33, 0x33},
        {0, 16384, false, true, 16384, 16384, 8192, 8192},
        // A word up to 0xFFFE: scaled onto 0..16384, both ends exact.
        {0, 0xFFFE, true, true, 0, 0, 0, 0},
        {0, 0xFFFE, true, true, 16384, 0xFFFE, 0xFFFE, 16384},
        {0, 0xFFFE, true, true, 8192, 0x7FFF, 0x7FFF, 8192},
        // The master's pan: value = 2 * position.
        {0, 32768, true, true, 8192, 16384, 16384, 8192},
        {16385, 70000, true, true, 0, 16385, 70000, 16384},
        // Values outside the range land on the slider's ends.
        {0, 0xFFFE, true, true, 20000, 0xFFFE, -5, 0},
        {0, 0xFE, false, true, 300, 0xFE, 0x1000, 0xFE},
        // Ranges whose products pass 32 bits.
        {0, 2000000000, true, true, 16384, 2000000000, 2000000000, 16384},
        {0, 2000000000, true, true, 8192, 1000000000, 1000000000, 8192},
        {INT_MIN, INT_MAX, true, true, 16384, INT_MAX, INT_MIN, 0},
        // One value: nothing to slide (no division by an empty range).
        {20000, 20000, true, false, 9000, 20000, 20000, 0},
        {5, 5, false, false, 7, 5, 5, 5},
        {9, 3, false, false, 4, 9, 4, 9},
    };
    // In the 2000000000 cases, 8192 times 2000000000 does not fit in 32 bits, yet the value must
    // come out as exactly 1000000000. INT_MIN..INT_MAX spans more than an int holds.
    for (const Case& c : cases) {
        ParamRow row = MakeParamRow(0, 1, 0, 0, "x", c.min, c.max);
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
        EXPECT_EQ(row.scaled, c.scaled);
        EXPECT_EQ(row.HasRange(), c.hasRange);
        EXPECT_EQ(row.SliderMin(), c.scaled ? 0 : c.min);
        EXPECT_EQ(row.SliderMax(), c.scaled ? 16384 : c.max);
        // Positions and values past the ends clamp: position 20000 gives 0xFFFE and value -5 gives
        // 0. With no range, as in 9..3, every position gives min and every value sits at the
        // slider's min.
        EXPECT_EQ(SliderToValue(row, c.position), c.value) << "position " << c.position;
        EXPECT_EQ(ValueToSlider(row, c.shown), c.shownAt) << "value " << c.shown;
    }
}

TEST(ParamRows, ValueTexts)
{
    ParamRow amp = MakeParamRow(0, 0, 0, 0, "a-A", 0, 16384);
    ParamRow pan = MakeParamRow(1, 0, 0, 1, "p-A", 0, 32768);
    ParamRow global = MakeParamRow(2, 1, 0, 1, "Level", 0, 0xFE);
    // Amplification shows 20·log10(v/16384) dB to one decimal, plus a percent that is cut down: 1
    // gives -84.3 dB, and 16383 gives -0.0 dB and 99%. Pan is centred at 16384 and shows the cut
    // percent of the way toward L or R, so 8192 is 50L and 1 is 99L.
    struct Case {
        const ParamRow* row;
        int value;
        const char* pluginText;
        const char* text;
    } cases[] = {
        {&amp, 0, nullptr, "-inf.dB (0%)"},  {&amp, 16384, nullptr, "0.0dB (100%)"},
        {&amp, 8192, nullptr, "-6.0dB (50%)"}, {&amp, 1, nullptr, "-84.3dB (0%)"},
        {&amp, 16383, nullptr, "-0.0dB (99%)"}, {&pan, 0, nullptr, "L"},
        {&pan, 16384, nullptr, "C"},           {&pan, 32768, nullptr, "R"},
        {&pan, 8192, nullptr, "50L"},          {&pan, 24576, nullptr, "50R"},
        {&pan, 1, nullptr, "99L"},             {&pan, 32767, nullptr, "99R"},
        {&global, 0x7F, "50%", "50%"},         {&global, 0x7F, nullptr, "127"},
    };
    // A plug-in text, when given, is shown as it is; without one the value prints in decimal.
    for (const Case& c : cases)
        EXPECT_EQ(FormatParamValue(*c.row, c.value, c.pluginText), c.text) << c.value;
}

TEST(ParamRows, PluginTextsNumberTrackParametersAfterTheGlobals)
{
    SessionFixture f;
    CHostMachine* probe = f.Add("Test Probe", "P");
    std::vector<ParamRow> rows = BuildParamRows(*probe);
    ASSERT_EQ(rows.size(), 3u);  // Level, Wide, 0-Volume
    EXPECT_EQ(ParamValueText(*probe, rows[0], 0xFE), "100%");
    EXPECT_EQ(ParamValueText(*probe, rows[1], 0x1234), "4660");
    // "v64" carries 0x40 as 64 behind the plug-in's own prefix for the track Volume; 0x1234 on
    // Wide is 4660 in decimal.
    EXPECT_EQ(ParamValueText(*probe, rows[2], 0x40), "v64");
}

TEST(ParamDialogLayout, RowsSizeAndHitRows)
{
    // Rows are 16 pixels apart, starting at y 4, so row 3's label sits at 4 + 3*16 = 52.
    EXPECT_EQ(ParamLabelRect(0), (ParamRect{4, 4, 100, 16}));
    EXPECT_EQ(ParamLabelRect(3), (ParamRect{4, 52, 100, 16}));
    // The slider stretches with the width, never below 4 pixels.
    EXPECT_EQ(ParamSliderRect(2, 394), (ParamRect{100, 36, 196, 16}));
    EXPECT_EQ(ParamSliderRect(0, 203), (ParamRect{100, 4, 5, 16}));
    EXPECT_EQ(ParamSliderRect(0, 202), (ParamRect{100, 4, 4, 16}));
    EXPECT_EQ(ParamSliderRect(0, 50), (ParamRect{100, 4, 4, 16}));
    // The value box is the rightmost 90 pixels, so its x is the width minus 90.
    EXPECT_EQ(ParamValueRect(1, 394), (ParamRect{304, 20, 90, 16}));
    EXPECT_EQ(ParamValueRect(1, 500), (ParamRect{410, 20, 90, 16}));
    // The height is 8 plus 16 per row, so 7 rows give 120.
    EXPECT_EQ(ParamDialogHeight(0), 8);
    EXPECT_EQ(ParamDialogHeight(7), 120);

    struct Case {
        int y, rows, row;
    } cases[] = {{3, 5, -1}, {4, 5, 0}, {19, 5, 0}, {20, 5, 1}, {83, 5, 4}, {84, 5, -1}, {10, 0, -1}, {-20, 5, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(ParamRowAt(c.y, c.rows), c.row) << c.y << " of " << c.rows;
}

TEST(ParamDialogLayout, BindMenuOffersTheNamedControllers)
{
    ParamMenu none = BuildParamMenu({});
    EXPECT_EQ(none.bindTitle, "&Bind to MIDI Controller");
    // With no controllers, the bind list holds one disabled placeholder with id 32830, and Unbind
    // All (id 32831) stays enabled.
    EXPECT_EQ(none.bindItems, (std::vector<ParamMenuItem>{{"(no controllers defined)", 32830, false}}));
    EXPECT_EQ(none.unbindAll, (ParamMenuItem{"&Unbind All", 32831, true}));

    std::vector<MidiControllerBinding> two{{0, 7, "Volume"}, {3, 10, "Pan"}};
    // Named controllers get ids from 13000 in list order. ParamBindIndex maps an id back to id -
    // 13000 only when that names an entry, so with two entries 13002, 12999 and the placeholder's
    // id all give -1.
    EXPECT_EQ(BuildParamMenu(two).bindItems,
              (std::vector<ParamMenuItem>{{"Volume", 13000, true}, {"Pan", 13001, true}}));
    EXPECT_EQ(ParamBindIndex(13001, two.size()), 1);
    EXPECT_EQ(ParamBindIndex(13002, two.size()), -1);
    EXPECT_EQ(ParamBindIndex(12999, two.size()), -1);
    EXPECT_EQ(ParamBindIndex(32830, two.size()), -1);

    // The id range holds a thousand entries; more are not offered.
    std::vector<MidiControllerBinding> many(1200, MidiControllerBinding{0, 1, "c"});
    // Of 1200 controllers only the first 1000 get items, with ids 13000..13999; 14000 maps to
    // nothing even though entry 1000 exists.
    ParamMenu menu = BuildParamMenu(many);
    ASSERT_EQ(menu.bindItems.size(), 1000u);
    EXPECT_EQ(menu.bindItems.back().id, 13999);
    EXPECT_EQ(ParamBindIndex(14000, many.size()), -1);
}

}  // namespace
