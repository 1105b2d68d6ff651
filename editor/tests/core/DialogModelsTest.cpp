// The machine dialogs' models: the type tree and the proposed names of New
// machine, the attribute table and how typed values are taken, and the
// choice of Select Machine.
#include "SessionTestSupport.h"

#include "core/DecimalText.h"
#include "core/dialogs/AttributeEdit.h"
#include "core/dialogs/NewMachineChoice.h"
#include "core/dialogs/SelectMachineChoice.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <climits>

namespace {

// Collects the types' names in the order the list gives them.
std::vector<std::string> NamesOf(const std::vector<const CMachineType*>& types)
{
    std::vector<std::string> names;
    for (const CMachineType* type : types)
        names.push_back(type->name);
    return names;
}

// The names among wanted, in the order given (a build tree's program folder
// may keep test machines that other builds of it made).
std::vector<std::string> Among(const std::vector<std::string>& names, const std::vector<std::string>& wanted)
{
    // Keeps the order of names, not the order of wanted, and compares with exact case. The
    // equality checks below therefore also test that the tree lists the wanted types in that
    // order.
    std::vector<std::string> kept;
    for (const std::string& name : names)
        if (std::find(wanted.begin(), wanted.end(), name) != wanted.end())
            kept.push_back(name);
    return kept;
}

TEST(NewMachineChoice, TypesAreGroupedInTheRegistryOrderWithoutTheMaster)
{
    SessionFixture f;
    MachineTypeTree tree = MachineTypeTreeOf(f.types);
    const std::vector<std::string> generators = {"Test Bare",  "Test Heavy", "Test Noise", "Test Probe", "Test Sine",
                                                 "Test Tracks", "Test Twin", "Test Waves", "Test Words",
                                                 "Vantrel Tracker"};
    const std::vector<std::string> effects = {"Test Effect", "Test Stereo"};
    EXPECT_EQ(Among(NamesOf(tree.generators), generators), generators);
    EXPECT_EQ(Among(NamesOf(tree.effects), effects), effects);
    for (const CMachineType* type : tree.generators)
        EXPECT_EQ(type->kind, MachineKindGenerator) << type->name;
    for (const CMachineType* type : tree.effects)
        EXPECT_EQ(type->kind, MachineKindEffect) << type->name;
    // This assumes Test Effect is the first effect in the tree.
    MachineTypeTexts texts = TextsOf(*tree.effects[0]);
    EXPECT_EQ(texts.shortName, "Effect");
    EXPECT_EQ(texts.realName, "Test Effect");
    EXPECT_EQ(texts.author, "Quom tests");
}

// Taken names are compared without case. "osc" blocks "Osc", giving Osc2. "OSC2" then blocks Osc2,
// giving Osc3.
TEST(NewMachineChoice, ProposedNamesSkipEveryTakenNameInAnyCase)
{
    SessionFixture f;
    EXPECT_EQ(ProposeMachineName(f.Song(), "Osc"), "Osc");
    ASSERT_TRUE(f.Add("Test Probe", "osc"));
    EXPECT_EQ(ProposeMachineName(f.Song(), "Osc"), "Osc2");
    ASSERT_TRUE(f.Add("Test Probe", "OSC2"));
    EXPECT_EQ(ProposeMachineName(f.Song(), "Osc"), "Osc3");
    // The master's name is taken too.
    EXPECT_EQ(ProposeMachineName(f.Song(), "Master"), "Master2");
}

// As the cases show, leading spaces and a sign are accepted, and reading stops at the first
// non-digit. Text with no digit is not read and gives 0. Past the int range, the value clamps to
// INT_MAX or INT_MIN and saturated is set. -2147483648 fits exactly, so it is not saturated, while
// 2147483648 is.
TEST(DecimalText, ReadsLikeAtoiButSaturates)
{
    struct Case {
        const char* text;
        bool read;
        int value;
        bool saturated;
    } cases[] = {
        {"42", true, 42, false},
        {"  -17x", true, -17, false},
        {"+8", true, 8, false},
        {"12abc", true, 12, false},
        {"abc", false, 0, false},
        {"", false, 0, false},
        {"-", false, 0, false},
        {"2147483647", true, INT_MAX, false},
        {"2147483648", true, INT_MAX, true},
        {"-2147483648", true, INT_MIN, false},
        {"-99999999999999999999999", true, INT_MIN, true},
        {"99999999999999999999999", true, INT_MAX, true},
    };
    for (const Case& c : cases) {
        DecimalRead r = ReadDecimal(c.text);
        EXPECT_EQ(r.read, c.read) << c.text;
        EXPECT_EQ(r.value, c.value) << c.text;
        EXPECT_EQ(r.saturated, c.saturated) << c.text;
    }
}

TEST(AttributeEdit, RowsShowTheCurrentValuesAndTypedValuesKeepTheRange)
{
    SessionFixture f;
    CHostMachine* probe = f.Add("Test Probe", "P");
    std::vector<AttributeRow> rows = AttributeRowsOf(*probe);
    // Test Probe has two attributes, Gain (0 to 100, default 50) and Mode. Test Bare has none.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, "Gain");
    EXPECT_EQ(rows[0].value, 50);
    EXPECT_EQ(rows[0].min, 0);
    EXPECT_EQ(rows[0].max, 100);
    EXPECT_EQ(rows[0].defaultValue, 50);
    EXPECT_EQ(rows[1].name, "Mode");
    EXPECT_TRUE(AttributeRowsOf(*f.Add("Test Bare", "B")).empty());

    const AttributeRow& gain = rows[0];
    // The row Wide spans the whole int range, so a value that saturates to INT_MAX still lies
    // inside it and is kept. For Gain, the same text gives the default.
    AttributeRow wide{"Wide", 0, INT_MIN, INT_MAX, 7};
    struct Case {
        const AttributeRow* row;
        const char* text;
        int value;
    } cases[] = {
        {&gain, "75", 75},
        {&gain, "100", 100},
        {&gain, "101", 50},  // above the max: the default, not the max
        {&gain, "-1", 50},
        {&gain, "", 0},      // no number reads as 0
        {&gain, "abc", 0},
        {&gain, "99999999999999999999", 50},  // overflow: the default
        {&wide, "99999999999999999999", INT_MAX},
        {&wide, "-5", -5},
    };
    // Each typed text must come out as the expected value for its row.
    for (const Case& c : cases)
        EXPECT_EQ(AttributeValueFromText(c.text, *c.row), c.value) << c.row->name << " " << c.text;
}

// Names sort without case, so "Alpha" comes before "alpha2" and "Master" falls between "b" and
// "zed".
TEST(SelectMachineChoice, SortedWithoutCasePreselectedByPrefixChosenExactly)
{
    SessionFixture f;
    for (const char* name : {"b", "Alpha", "zed", "alpha2"})
        ASSERT_TRUE(f.Add("Test Probe", name)) << name;
    std::vector<std::string> names = SortedMachineNames(f.Song());
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha2", "b", "Master", "zed"}));
    struct Case {
        const char* last;
        int selected;
    } cases[] = {{"", 0}, {"al", 0}, {"ALPHA2", 1}, {"m", 3}, {"Z", 4}, {"x", 0}, {"alpha22", 0}};
    // The preselected name is the first sorted name that begins with last, compared without case:
    // "al" gives 0, "ALPHA2" gives 1, "m" gives 3 and "Z" gives 4. An empty prefix also gives 0.
    // When no name matches ("x", or "alpha22", which is longer than any name), the result falls
    // back to 0.
    for (const Case& c : cases)
        EXPECT_EQ(PreselectedMachine(names, c.last), c.selected) << c.last;
    // With no names at all, the result is -1.
    EXPECT_EQ(PreselectedMachine({}, "a"), -1);

    EXPECT_EQ(MachineNamedExactly(f.Song(), "Alpha"), f.Song().FindMachine("Alpha"));
    // The lookup must match the exact case: "alpha" finds nothing, even though "Alpha" and
    // "alpha2" both exist.
    EXPECT_EQ(MachineNamedExactly(f.Song(), "alpha"), nullptr);
    EXPECT_EQ(MachineNamedExactly(f.Song(), "Gone"), nullptr);
}

}  // namespace
