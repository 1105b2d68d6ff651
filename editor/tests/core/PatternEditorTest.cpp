// The pattern editor's model over a real session and the test machines:
// typing notes and values, the cursor's way through groups and tracks,
// rows, scrolling, the status texts, the wave follower, the play line, and
// patterns and machines that change or go while they are shown.
// One job: the editor model as it types, moves and shows; its block, its
// pattern and track commands and the window's lists have files of their own.
#include "PatternTestSupport.h"

#include "core/pattern/NoteKeys.h"
#include "core/pattern/PatternText.h"

#include <songfile/SongFileUi.h>

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

namespace {

constexpr int In = ParameterGroupInput;
constexpr int Gl = ParameterGroupGlobal;
constexpr int Tr = ParameterGroupTrack;

// Tracker tracks: Note, Wave, Volume, Effect, Effect Data.
constexpr int TrackerNote = 0, TrackerWave = 1, TrackerVolume = 2;

struct Place {
    int group, column, param, digit;
};

void ExpectAt(const CPatternEditor& editor, Place place, const char* step)
{
    const PatternCursor& c = editor.Cursor();
    EXPECT_EQ(c.group, place.group) << step;
    EXPECT_EQ(c.column, place.column) << step;
    EXPECT_EQ(c.param, place.param) << step;
    EXPECT_EQ(c.digit, place.digit) << step;
}

TEST(PatternEditor, AMelodyTypedAtSeveralOctavesWritesItsNotesAndWaves)
{
    PatternFixture f;
    f.Add("Vantrel Tracker", "Lead");
    ASSERT_NE(f.NewPattern("00", 32), nullptr);
    f.Press(vkey::Tab);  // from the global column to track 0
    ExpectAt(f.editor, {Tr, 0, TrackerNote, 0}, "tab");
    // Base octave 4: Z S X Q I P, then down an octave and up two.
    f.Type("zsxqip/z**qm");
    f.frame->ChooseOctave(9);
    f.Type("qpz");
    const int expected[] = {0x41, 0x42, 0x43, 0x51, 0x61, 0x65, 0x31, 0x61, 0x5C, 0x9C, 0x9C, 0x91};
    for (int row = 0; row < 12; ++row) {
        EXPECT_EQ(f.Cell(row, Tr, 0, TrackerNote), expected[row]) << row;
        EXPECT_EQ(f.Cell(row, Tr, 0, TrackerWave), 1) << "the current wave follows the note, row " << row;
    }
    EXPECT_EQ(f.editor.Cursor().row, 12);
    EXPECT_EQ(f.editor.BaseOctave(), 9);

    // The octave digit changes a note's octave only; '1' on the note is a
    // note off, which empties the wave.
    f.Press(vkey::Up, 12);
    f.Press(vkey::Right);
    f.Type("7");
    EXPECT_EQ(f.Cell(0, Tr, 0, TrackerNote), 0x71);
    f.Press(vkey::Left);
    f.Type("1");
    EXPECT_EQ(f.Cell(1, Tr, 0, TrackerNote), NoteOff);
    EXPECT_EQ(f.Cell(1, Tr, 0, TrackerWave), 0);
    // The key's position counts, not its cap: the key in the Z place is C.
    KeyInput other = PatternFixture::KeyOf('W');
    other.scanCode = 44;
    f.editor.OnKey(other);
    EXPECT_EQ(f.Cell(2, Tr, 0, TrackerNote), 0x91);
    // Keys that are no note keys, and the keypad's digits, write nothing.
    f.Press('A');
    f.Press(vkey::Keypad0 + 5);
    EXPECT_EQ(f.Cell(3, Tr, 0, TrackerNote), 0x51);
    EXPECT_EQ(f.editor.Cursor().row, 3);
}

TEST(PatternEditor, NoteKeysCoverThreeOctavesAndStopAtB9)
{
    for (int base : {0, 4, 9}) {
        for (int k = 0; k < notekeys::Count; ++k) {
            int octave = base + k / 12;
            int expected = octave > 9 ? 0x9C : octave * 16 + k % 12 + 1;
            EXPECT_EQ(notekeys::NoteFor(k, base), expected) << base << " " << k;
            EXPECT_EQ(notekeys::IndexOf(notekeys::ScanCodeOf(k)), k);
        }
    }
    EXPECT_EQ(notekeys::IndexOf(2), -1);  // the 1 key plays no note
}

TEST(PatternEditor, HexDigitsAreTypedOneByOneIntoBytesWordsAndSwitches)
{
    PatternFixture f;
    f.Add("Test Probe", "Probe");
    ASSERT_NE(f.NewPattern("00", 16), nullptr);
    // Track Volume: a byte of 0..0x80, no-value 0xFF.
    struct ByteCase {
        int stored, digit;
        const char* key;
        int expected;
    } bytes[] = {
        {0xFF, 0, "f", 0x80},  // 0xF0 kept within the range
        {0xFF, 1, "5", 0x05},  // an empty byte takes the digit alone
        {0x23, 1, "7", 0x27},
        {0x23, 0, "7", 0x73},
        {0x23, 0, "9", 0x80},
        {0x23, 0, "g", 0x23},  // no hex digit
    };
    int row = 0;
    for (const ByteCase& c : bytes) {
        f.SetCell(row, Tr, 0, 0, c.stored);
        f.MoveTo(row, Tr, 0, 0, c.digit);
        f.Type(c.key);
        EXPECT_EQ(f.Cell(row, Tr, 0, 0), c.expected) << row;
        ++row;
    }

    // Global Wide: a word of 0..0xFFFE, typed on one row digit by digit.
    struct WordCase {
        const char* keys;
        int expected;
    } words[] = {{"12af", 0x12AF}, {"ffff", 0xFFFE}, {"0", 0x0000}, {"a", 0xA000}};
    for (const WordCase& c : words) {
        f.MoveTo(row, Gl, 0, 2, 0);
        for (const char* key = c.keys; *key; ++key) {
            f.Type(std::string(1, *key));
            f.Press(vkey::Up);
            f.Press(vkey::Right);
        }
        EXPECT_EQ(f.Cell(row, Gl, 0, 2), c.expected) << c.keys;
        ++row;
    }
    // '.' clears: the word's no-value, the byte's, a note's 0.
    f.MoveTo(row - 1, Gl, 0, 2, 0);
    f.Type(".");
    EXPECT_EQ(f.Cell(row - 1, Gl, 0, 2), 0xFFFF);
}

TEST(PatternEditor, WordsAtOddOffsetsAndSwitchesReachThePlugin)
{
    PatternFixture f;
    CHostMachine* words = f.Add("Test Words", "Words");
    ASSERT_TRUE(f.session->Machines().Connect(words, f.Master(), ConnectionPanCentre));
    CPattern* pattern = f.NewPattern("00", 4);
    // Gate: '5' is no switch value; '1' and '0' are.
    f.MoveTo(0, Gl, 0, 0, 0);
    f.Type("5");
    EXPECT_EQ(f.Cell(0, Gl, 0, 0), SwitchNoValue);
    f.Type("1");
    f.Type("0");
    EXPECT_EQ(f.Cell(0, Gl, 0, 0), 1);
    EXPECT_EQ(f.Cell(1, Gl, 0, 0), 0);
    // Pitch sits at byte 1 of the row: stored little-endian there.
    f.MoveTo(0, Gl, 0, 1, 0);
    f.Type("4");
    f.Press(vkey::Up);
    f.Press(vkey::Right);
    f.Type("2");
    uint8_t* at = pattern->GetValuePtr(0, Gl, 0, 1);
    EXPECT_EQ(at[0], 0x00);
    EXPECT_EQ(at[1], 0x42);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % 2, 1u);
    // The sequence plays row 0 into the plug-in.
    ASSERT_TRUE(f.Song().AddTrack(words)->SetEvent(0, "00", true));
    f.session->Transport().Play();
    f.RenderTick();
    f.RenderTick();
    EXPECT_EQ(ProbeOf("Test Words").wide, 0x4200);
}

TEST(PatternEditor, TheWaveFollowerTakesTheCurrentWaveByItsOwnWidth)
{
    PatternFixture f;
    f.Add("Test Words", "Words");
    f.NewPattern("00", 8);
    // Track: Note, then Sample, a word with the wave flag (1..200).
    f.SetCell(0, Tr, 0, 1, 0x1234);
    f.editor.SetCurrentWave(3);
    f.MoveTo(0, Tr, 0, 0, 0);
    f.Type("z");
    EXPECT_EQ(f.Cell(0, Tr, 0, 1), 3) << "the whole word, not its low byte";
    f.Type("1");
    EXPECT_EQ(f.Cell(1, Tr, 0, 1), 0);
    f.SetCell(2, Tr, 0, 1, 7);
    f.Type(".");
    EXPECT_EQ(f.Cell(2, Tr, 0, 0), NoteNone);
    EXPECT_EQ(f.Cell(2, Tr, 0, 1), 0);
}

TEST(PatternEditor, AByteTypedIntoAWaveParameterChoosesThatWaveWhenItExists)
{
    PatternFixture t;
    t.Add("Vantrel Tracker", "Lead");
    t.NewPattern("00", 8);
    ASSERT_TRUE(t.Song().GetWaveTable().AllocWave(4, 16, "five"));
    ASSERT_TRUE(t.Song().GetWaveTable().AllocWave(1, 16, "two"));
    t.session->Changes().Publish(ValueChange(ChangeKind::WaveChanged, 0));
    t.editor.SetCurrentWave(2);
    t.MoveTo(0, Tr, 0, TrackerWave, 0);
    t.Type("0");
    t.Press(vkey::Up);
    t.Press(vkey::Right);
    t.Type("5");
    EXPECT_EQ(t.Cell(0, Tr, 0, TrackerWave), 5);
    EXPECT_EQ(t.editor.CurrentWave(), 5);
    EXPECT_EQ(t.frame->List(PatternFrameList::Waves).SelectedText(), "05. five");
    t.Type("9");  // 0x09: no such wave
    EXPECT_EQ(t.Cell(1, Tr, 0, TrackerWave), 9);
    EXPECT_EQ(t.editor.CurrentWave(), 5);
}

TEST(PatternEditor, TheCursorWalksDigitByDigitThroughGroupsAndTracks)
{
    PatternFixture f;
    CHostMachine* effect = f.Add("Test Effect", "Effect");
    CHostMachine* a = f.Add("Test Probe", "A");
    CHostMachine* b = f.Add("Test Probe", "B");
    ASSERT_TRUE(f.session->Machines().Connect(a, effect, ConnectionPanCentre));
    ASSERT_TRUE(f.session->Machines().Connect(b, effect, ConnectionPanCentre));
    f.session->Parameters().SetTrackCount(effect, 2);
    f.frame->ChooseMachine(f.frame->List(PatternFrameList::Machines).FindExact("Effect"));
    f.NewPattern("00", 16);
    f.Press(vkey::Home, 3);
    ExpectAt(f.editor, {In, 0, 0, 0}, "home");
    // Inputs: one amp word each; globals Note, Level, Wide; tracks Volume.
    const Place right[] = {
        {In, 0, 0, 1}, {In, 0, 0, 2}, {In, 0, 0, 3}, {In, 1, 0, 0}, {In, 1, 0, 1}, {In, 1, 0, 2}, {In, 1, 0, 3},
        {Gl, 0, 0, 0}, {Gl, 0, 0, 1}, {Gl, 0, 1, 0}, {Gl, 0, 1, 1}, {Gl, 0, 2, 0}, {Gl, 0, 2, 1}, {Gl, 0, 2, 2},
        {Gl, 0, 2, 3}, {Tr, 0, 0, 0}, {Tr, 0, 0, 1}, {Tr, 1, 0, 0}, {Tr, 1, 0, 1}, {Tr, 1, 0, 1},
    };
    for (const Place& place : right) {
        f.Press(vkey::Right);
        ExpectAt(f.editor, place, "right");
    }
    f.Press(vkey::Left, 3);
    ExpectAt(f.editor, {Tr, 0, 0, 0}, "left to track 0");
    f.Press(vkey::Left);
    ExpectAt(f.editor, {Gl, 0, 2, 3}, "left into the global column's last digit");
    f.Press(vkey::Left, 7);
    ExpectAt(f.editor, {Gl, 0, 0, 0}, "left to the global column's first digit");
    f.Press(vkey::Left);
    ExpectAt(f.editor, {In, 1, 0, 3}, "left into the last input");
    f.Press(vkey::Left, 7);
    ExpectAt(f.editor, {In, 0, 0, 0}, "left to the first digit");
    f.Press(vkey::Left);
    ExpectAt(f.editor, {In, 0, 0, 0}, "nothing before the first digit");

    // Tab and Shift+Tab by columns.
    const Place tabs[] = {{In, 1, 0, 0}, {Gl, 0, 0, 0}, {Tr, 0, 0, 0}, {Tr, 1, 0, 0}, {Tr, 1, 0, 0}};
    for (const Place& place : tabs) {
        f.Press(vkey::Tab);
        ExpectAt(f.editor, place, "tab");
    }
    const Place backTabs[] = {{Tr, 0, 0, 0}, {Gl, 0, 0, 0}, {In, 0, 0, 0}, {In, 0, 0, 0}};
    for (const Place& place : backTabs) {
        f.Press(vkey::Tab, false, true);
        ExpectAt(f.editor, place, "shift+tab");
    }

    // Home: the column's start, the group's first column, the pattern's
    // first column, row 0; another key in between starts again.
    f.MoveTo(5, Tr, 1, 0, 1);
    f.Press(vkey::Home);
    ExpectAt(f.editor, {Tr, 1, 0, 0}, "home 1");
    f.Press(vkey::Home);
    ExpectAt(f.editor, {Tr, 0, 0, 0}, "home 2");
    f.Press(vkey::Down);
    f.Press(vkey::Home);
    EXPECT_EQ(f.editor.HomeStage(), 1);
    f.Press(vkey::Home, 2);
    ExpectAt(f.editor, {In, 0, 0, 0}, "home 3");
    EXPECT_EQ(f.editor.Cursor().row, 6);
    f.Press(vkey::Home);
    EXPECT_EQ(f.editor.Cursor().row, 0);

    // Losing an input takes the cursor to the global column.
    f.Press(vkey::Tab);
    ExpectAt(f.editor, {In, 1, 0, 0}, "on the second input");
    ASSERT_TRUE(f.session->Machines().Disconnect(b, effect));
    ExpectAt(f.editor, {Gl, 0, 0, 0}, "after the disconnect");
    EXPECT_EQ(f.editor.FirstGroup(), Gl);
}

TEST(PatternEditor, TheMastersInputsShowAmpAndPanAndTheViewFollowsTheCursor)
{
    PatternFixture f;
    for (const char* name : {"A", "B", "C"}) {
        CHostMachine* source = f.Add("Test Probe", name);
        ASSERT_TRUE(f.session->Machines().Connect(source, f.Master(), ConnectionPanCentre));
    }
    f.frame->ChooseMachine(f.frame->List(PatternFrameList::Machines).FindExact("Master"));
    f.NewPattern("00", 8);
    // Master inputs are 10 characters (amp, pan at 5); its globals follow.
    EXPECT_EQ(f.editor.ColumnX(In, 2), 20);
    EXPECT_EQ(f.editor.CellX(In, 1, 1), 15);
    EXPECT_EQ(f.editor.ColumnX(Gl, 0), 30);
    // A view of 12 characters: walking right scrolls column by column and
    // keeps every later column drawn right after the first visible one.
    f.editor.SetClientSize(GridWidth(12), GridHeight(8));
    f.Press(vkey::Home, 3);
    f.Press(vkey::Right, 8);  // input 1's amp, at character 10: in view
    ExpectAt(f.editor, {In, 1, 0, 0}, "input 1");
    EXPECT_EQ(f.editor.FirstColumn(), 0);
    f.Press(vkey::Right, 4);  // its pan, at character 15: input 1 comes first
    ExpectAt(f.editor, {In, 1, 1, 0}, "input 1's pan");
    EXPECT_EQ(f.editor.FirstColumn(), 1);
    EXPECT_EQ(f.editor.ColumnX(In, 0), -1);
    EXPECT_EQ(f.editor.ColumnX(Gl, 0), 20);
    EXPECT_EQ(f.editor.CursorX(), 5);
    f.Press(vkey::Right, 50);  // the last digit of TPB: nothing after it
    ExpectAt(f.editor, {Gl, 0, 2, 1}, "the last digit");
    EXPECT_EQ(f.editor.FirstGroup(), Gl);
    EXPECT_LT(f.editor.CursorX(), f.editor.VisibleWidth());
    f.Press(vkey::Left, 50);
    ExpectAt(f.editor, {In, 0, 0, 0}, "back to the first digit");
    EXPECT_EQ(f.editor.FirstGroup(), In);
    EXPECT_EQ(f.editor.FirstColumn(), 0);
}

TEST(PatternEditor, AGeneratorInANarrowViewScrollsAndStops)
{
    PatternFixture f;
    CHostMachine* lead = f.Add("Vantrel Tracker", "Lead");
    f.session->Parameters().SetTrackCount(lead, 4);
    f.NewPattern("00", 16);
    // Fewer characters than one track column holds, then none at all.
    const int sizes[][2] = {{GridWidth(6), GridHeight(4)}, {20, 10}};
    for (const auto& size : sizes) {
        f.editor.SetClientSize(size[0], size[1]);
        f.Press(vkey::Right, 100);
        ExpectAt(f.editor, {Tr, 3, 4, 1}, "the last digit of the last track");
        EXPECT_EQ(f.editor.FirstGroup(), Tr);
        EXPECT_EQ(f.editor.FirstColumn(), 3);
        f.Press(vkey::Left, 100);
        ExpectAt(f.editor, {Gl, 0, 0, 0}, "the global column");
        EXPECT_EQ(f.editor.FirstGroup(), Gl);
        f.Press(vkey::Down, 3);
    }
    EXPECT_EQ(f.editor.VisibleWidth(), 0);
    EXPECT_EQ(f.editor.VisibleRows(), 0);
    EXPECT_TRUE(f.editor.DrawnColumns().empty());
    EXPECT_TRUE(f.editor.CursorRect().IsEmpty());
}

TEST(PatternEditor, DeleteAndInsertShiftOneColumnAndClearTheLastRow)
{
    PatternFixture f;
    f.Add("Test Probe", "Probe");
    f.session->Parameters().SetTrackCount(f.editor.Machine(), 2);
    f.NewPattern("00", 6);
    for (int row = 0; row < 6; ++row) {
        f.SetCell(row, Tr, 0, 0, row + 1);
        f.SetCell(row, Tr, 1, 0, 0x40 + row);
        f.SetCell(row, Gl, 0, 1, 0x20 + row);
    }
    auto column = [&](int track) {
        std::vector<int> values;
        for (int row = 0; row < 6; ++row)
            values.push_back(f.Cell(row, Tr, track, 0));
        return values;
    };
    f.MoveTo(1, Tr, 0, 0, 0);
    f.Press(vkey::Delete);
    EXPECT_EQ(column(0), (std::vector<int>{1, 3, 4, 5, 6, 0xFF}));
    EXPECT_EQ(f.editor.Cursor().row, 1);
    f.Press(vkey::Insert);
    EXPECT_EQ(column(0), (std::vector<int>{1, 0xFF, 3, 4, 5, 6}));
    f.Press(vkey::Down, 4);
    f.Press(vkey::Delete);
    EXPECT_EQ(column(0), (std::vector<int>{1, 0xFF, 3, 4, 5, 0xFF}));
    f.SetCell(5, Tr, 0, 0, 9);
    f.Press(vkey::Insert);
    EXPECT_EQ(column(0), (std::vector<int>{1, 0xFF, 3, 4, 5, 0xFF}));
    // The other track and the global column did not move.
    EXPECT_EQ(column(1), (std::vector<int>{0x40, 0x41, 0x42, 0x43, 0x44, 0x45}));
    EXPECT_EQ(f.Cell(5, Gl, 0, 1), 0x25);

}

TEST(PatternEditor, InsertShiftsInputCellsAsWholeAmpAndPanWords)
{
    PatternFixture m;
    CHostMachine* source = m.Add("Test Probe", "Source");
    ASSERT_TRUE(m.session->Machines().Connect(source, m.Master(), ConnectionPanCentre));
    m.frame->ChooseMachine(m.frame->List(PatternFrameList::Machines).FindExact("Master"));
    m.NewPattern("00", 3);
    m.SetCell(0, In, 0, 0, 0x1000);
    m.SetCell(0, In, 0, 1, 0x2000);
    m.MoveTo(0, In, 0, 0, 0);
    m.Press(vkey::Insert);
    EXPECT_EQ(m.Cell(1, In, 0, 0), 0x1000);
    EXPECT_EQ(m.Cell(1, In, 0, 1), 0x2000);
    EXPECT_EQ(m.Cell(0, In, 0, 0), 0xFFFF);
    EXPECT_EQ(m.Cell(0, In, 0, 1), 0xFFFF);
}

TEST(PatternEditor, VerticalMovesScrollAndStopAtTheEnds)
{
    PatternFixture f;
    f.Add("Test Probe", "Probe");
    f.NewPattern("00", 64);
    ASSERT_EQ(f.editor.VisibleRows(), 20);
    EXPECT_EQ(f.view.barMax, 44);
    f.Press(vkey::PageDown, 3);
    EXPECT_EQ(f.editor.Cursor().row, 48);
    EXPECT_EQ(f.editor.TopRow(), 32);
    f.Press(vkey::PageDown);
    EXPECT_EQ(f.editor.Cursor().row, 63);
    EXPECT_EQ(f.editor.TopRow(), 44) << "the last rows without space below";
    EXPECT_EQ(f.view.barPosition, 44);
    f.Press(vkey::PageUp, 5);
    EXPECT_EQ(f.editor.Cursor().row, 0);
    EXPECT_EQ(f.editor.TopRow(), 0);
    f.editor.OnVScroll(100);
    EXPECT_EQ(f.editor.TopRow(), 44);

    // A pattern shorter than the view: nothing to scroll, and a cursor row
    // beyond its end goes to row 0.
    f.Press(vkey::PageDown, 3);
    f.NewPattern("01", 8);
    EXPECT_EQ(f.view.barMax, 0);
    EXPECT_EQ(f.editor.TopRow(), 0);
    EXPECT_EQ(f.editor.Cursor().row, 0);

    // A pattern that gets shorter under the view keeps rows in view.
    f.frame->ChoosePattern(f.frame->List(PatternFrameList::Patterns).FindExact("00"));
    f.editor.OnVScroll(40);
    f.Press(vkey::PageDown, 4);
    ASSERT_TRUE(f.Edits().SetPatternLength(f.editor.Pattern(), 30));
    EXPECT_EQ(f.editor.TopRow(), 10);
    EXPECT_EQ(f.editor.Cursor().row, 29);
    EXPECT_EQ(f.view.barMax, 10);

    // A cursor move asks for the old and the new cell only.
    f.view.Clear();
    f.Press(vkey::Up);
    ASSERT_EQ(f.view.rects.size(), 2u);
    EXPECT_EQ(f.view.all, 0);
    EXPECT_EQ(f.view.rects[0].top - f.view.rects[1].top, patterngrid::RowHeight);
}

TEST(PatternEditor, APatternOfNoRowsTakesNoValue)
{
    PatternFixture f;
    f.Add("Test Probe", "Probe");
    CPattern* empty = f.NewPattern("00", 0);
    ASSERT_EQ(f.editor.Pattern(), empty);
    f.Press(vkey::Down);
    f.Press(vkey::PageDown);
    EXPECT_EQ(f.editor.Cursor().row, 0);
    f.Type("z5.");
    f.Press(vkey::Delete);
    f.Press(vkey::Insert);
    EXPECT_FALSE(f.editor.CursorCellValid());
    EXPECT_EQ(f.editor.Value(0, Gl, 0, 0), -1);
    EXPECT_TRUE(f.editor.CursorRect().IsEmpty());
}

TEST(PatternEditor, AMachineWithoutParametersOrInputsHasNoCellToWrite)
{
    PatternFixture f;
    f.Add("Test Bare", "Bare");
    ASSERT_NE(f.NewPattern("00", 8), nullptr);
    EXPECT_EQ(f.editor.NextGroup(-1), -1);
    for (int key : {vkey::Right, vkey::Left, vkey::Tab, vkey::Home, vkey::Home, vkey::Home, vkey::Home, int{'Z'}, int{'5'},
                    vkey::Delete, vkey::Insert, vkey::Down})
        f.Press(key);
    f.Type(".");
    EXPECT_FALSE(f.editor.CursorCellValid());
    EXPECT_TRUE(f.editor.CursorRect().IsEmpty());
    EXPECT_EQ(f.editor.StatusTexts()[0], "");
    EXPECT_EQ(f.editor.Cursor().row, 1);
}

TEST(PatternEditor, StatusTextsDescribeTheCursorCell)
{
    PatternFixture f;
    CHostMachine* probe = f.Add("Test Probe", "Probe");
    f.session->Parameters().SetTrackCount(probe, 4);
    CHostMachine* effect = f.Add("Test Effect", "Echo");
    ASSERT_TRUE(f.session->Machines().Connect(probe, effect, ConnectionPanCentre));
    f.frame->ChooseMachine(f.frame->List(PatternFrameList::Machines).FindExact("Probe"));
    f.NewPattern("00", 16);
    f.SetCell(12, Tr, 3, 0, 0x80);
    f.SetCell(12, Gl, 0, 1, 0x80);
    f.SetCell(12, Gl, 0, 0, 0x4D);
    f.SetCell(13, Gl, 0, 0, NoteOff);
    f.SetCell(14, Gl, 0, 0, 0x32);
    struct Case {
        int row, group, column, param;
        const char* row_, * value, * description;
    } cases[] = {
        // The plug-in's text, asked with the parameter counted after the globals.
        {12, Tr, 3, 0, "Row 12, Track 3", "80 (128) v128", "Track volume"},
        {12, Gl, 0, 1, "Row 12", "80 (128) 50%", "Level of the output"},
        {12, Gl, 0, 2, "Row 12", "", "A word value"},
        {12, Gl, 0, 0, "Row 12", "??4", "Note"},
        {13, Gl, 0, 0, "Row 13", "note off", "Note"},
        {14, Gl, 0, 0, "Row 14", "C#3", "Note"},
    };
    for (const Case& c : cases) {
        f.MoveTo(c.row, c.group, c.column, c.param, 0);
        EXPECT_EQ(f.frame->StatusText(0), c.row_);
        EXPECT_EQ(f.frame->StatusText(1), c.value) << c.row_;
        EXPECT_EQ(f.frame->StatusText(2), c.description) << c.row_;
    }
    f.frame->ChooseMachine(f.frame->List(PatternFrameList::Machines).FindExact("Echo"));
    f.NewPattern("00", 4);
    f.SetCell(0, In, 0, 0, 0x4000);
    f.MoveTo(0, In, 0, 0, 0);
    EXPECT_EQ(f.frame->StatusText(0), "Row 0");
    EXPECT_EQ(f.frame->StatusText(1), "4000 (16384)");
    EXPECT_EQ(f.frame->StatusText(2), "Probe Amp (0=0%, 4000=100%)");
}

TEST(PatternEditor, ValueTextsForEveryType)
{
    const CParamDesc note{ParamTypeNote, "N", "", 1, 0x9C, 0, 0, 0};
    const CParamDesc sw{ParamTypeSwitch, "S", "", 0, 1, 255, 0, 0};
    const CParamDesc byte{ParamTypeByte, "B", "", 0, 0xFE, 0xFF, 0, 0};
    const CParamDesc word{ParamTypeWord, "W", "", 0, 0xFFFE, 0xFFFF, 0, 0};
    const CParamDesc odd{4, "X", "", 0, 0, 0, 0, 0};
    struct Case {
        const CParamDesc& desc;
        int value;
        const char* text;
    } cases[] = {
        {note, 0, "... "},    {note, 255, "off "}, {note, 0x41, "C-4 "}, {note, 0x2C, "B-2 "}, {note, 0x17, "F#1 "},
        {note, 0x40, "??4 "}, {note, 0x4F, "??4 "}, {note, 0xA1, "C-A "}, {sw, 255, ". "},     {sw, 1, "1 "},
        {sw, 0, "0 "},        {sw, 7, "? "},        {byte, 0xFF, ".. "},  {byte, 0x0A, "0A "},  {word, 0xFFFF, ".... "},
        {word, 0x1F, "001F "}, {odd, 5, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(patterntext::FormatValue(c.desc, c.value), c.text) << c.value;
    EXPECT_EQ(patterntext::DescribeValue(word, 0x1234, nullptr), "1234 (4660)");
    EXPECT_EQ(patterntext::DescribeValue(sw, 255, nullptr), "");
    EXPECT_EQ(patterngrid::RowColour(0), patterngrid::BarRow);
    EXPECT_EQ(patterngrid::RowColour(4), patterngrid::BeatRow);
    EXPECT_EQ(patterngrid::RowColour(12), patterngrid::BeatRow);
    EXPECT_EQ(patterngrid::RowColour(13), patterngrid::Background);
    EXPECT_EQ(patterngrid::RowColour(16), patterngrid::BarRow);
}

TEST(PatternEditor, EachMachineKeepsItsPlaceAndItsOctave)
{
    PatternFixture f;
    f.Add("Vantrel Tracker", "One");
    f.NewPattern("00", 64);
    f.MoveTo(40, Tr, 0, TrackerVolume, 1);
    f.Type("*");
    f.Add("Vantrel Tracker", "Two");  // a new machine is shown
    f.NewPattern("00", 16);
    f.MoveTo(3, Gl, 0, 0, 1);
    EXPECT_EQ(f.editor.BaseOctave(), 4);
    f.frame->PrevMachine();  // One
    ASSERT_EQ(f.editor.Machine()->GetName(), "One");
    ExpectAt(f.editor, {Tr, 0, TrackerVolume, 1}, "One's place");
    EXPECT_EQ(f.editor.Cursor().row, 40);
    EXPECT_EQ(f.editor.TopRow(), 21);
    EXPECT_EQ(f.editor.BaseOctave(), 5);
    EXPECT_EQ(f.frame->List(PatternFrameList::Octaves).Selected(), 5);
    f.frame->NextMachine();
    ExpectAt(f.editor, {Gl, 0, 0, 1}, "Two's place");
    EXPECT_EQ(f.editor.Cursor().row, 3);
    EXPECT_EQ(f.frame->List(PatternFrameList::Octaves).Selected(), 4);
    // '*' stops at 9 and '/' at 0.
    f.Type("*****************");
    EXPECT_EQ(f.editor.BaseOctave(), 9);
    f.Type("//////////////////");
    EXPECT_EQ(f.editor.BaseOctave(), 0);
}

TEST(PatternEditor, ThePlayLineFollowsTheTrackThatPlaysThePattern)
{
    PatternFixture f;
    CHostMachine* lead = f.Add("Vantrel Tracker", "Lead");
    ASSERT_TRUE(f.session->Machines().Connect(lead, f.Master(), ConnectionPanCentre));
    f.NewPattern("00", 4);
    CSeqTrack* track = f.Song().AddTrack(lead);
    ASSERT_TRUE(track->SetEvent(0, "00", false));
    EXPECT_EQ(f.editor.PlayLineY(), -1);
    f.session->Transport().Play();
    f.RenderTick();
    f.session->Pump();
    ASSERT_EQ(track->GetRow(), 1);
    EXPECT_EQ(f.editor.PlayLineY(), patterngrid::LineY(1));
    f.view.Clear();
    f.RenderTick();
    f.session->Pump();
    EXPECT_EQ(f.editor.PlayLineY(), patterngrid::LineY(2));
    // The old band and the new one are repainted, nothing else.
    ASSERT_EQ(f.view.rects.size(), 2u);
    EXPECT_EQ(f.view.rects[0].bottom - f.view.rects[0].top, patterngrid::PlayBandHeight);
    // Above the top row the band goes, and it comes back with the row.
    f.editor.SetClientSize(GridWidth(40), GridHeight(2));
    f.editor.OnVScroll(2);
    ASSERT_EQ(f.editor.TopRow(), 2);
    f.RenderTick();
    f.session->Pump();
    EXPECT_EQ(f.editor.PlayLineY(), patterngrid::LineY(1));
    // The pattern ends and nothing plays it: no band.
    f.RenderTick();
    f.session->Pump();
    EXPECT_EQ(track->GetPlayState(), SeqPlayIdle);
    EXPECT_EQ(f.editor.PlayLineY(), -1);
}

TEST(PatternEditor, APatternOrMachineThatGoesIsLetGo)
{
    PatternFixture f;
    CHostMachine* lead = f.Add("Vantrel Tracker", "Lead");
    f.NewPattern("00", 16);
    CPattern* second = f.NewPattern("01", 16);
    ASSERT_EQ(f.editor.Pattern(), second);
    EXPECT_EQ(f.frame->List(PatternFrameList::Patterns).SelectedText(), "01");
    ASSERT_TRUE(f.Edits().RemovePattern(second));
    EXPECT_EQ(f.editor.Pattern(), nullptr);
    EXPECT_EQ(f.frame->List(PatternFrameList::Patterns).Entries(), std::vector<std::string>{"00"});
    EXPECT_EQ(f.frame->List(PatternFrameList::Patterns).Selected(), -1);
    f.Type("zx");
    EXPECT_TRUE(f.editor.DrawnColumns().empty());

    // Renaming refills the list; the shown pattern keeps its cells.
    f.frame->ChoosePattern(0);
    f.Type("z");
    ASSERT_TRUE(f.Edits().RenamePattern(f.editor.Pattern(), "Intro"));
    EXPECT_EQ(f.frame->List(PatternFrameList::Patterns).SelectedText(), "Intro");
    EXPECT_FALSE(f.Edits().RenamePattern(f.editor.Pattern(), "<mute>"));

    // Another machine's state forgets its pattern too.
    f.Add("Test Probe", "Other");
    CPattern* intro = lead->FindPattern("Intro");
    ASSERT_NE(intro, nullptr);
    ASSERT_TRUE(f.Edits().RemovePattern(intro));
    f.frame->ChooseMachine(f.frame->List(PatternFrameList::Machines).FindExact("Lead"));
    EXPECT_EQ(f.editor.Pattern(), nullptr);

    // The shown machine removed: the master is shown.
    ASSERT_TRUE(f.session->Machines().RemoveMachine(lead));
    EXPECT_EQ(f.editor.Machine(), f.Master());
    EXPECT_EQ(f.frame->List(PatternFrameList::Machines).SelectedText(), "Master");
    EXPECT_EQ(f.frame->List(PatternFrameList::Machines).FindExact("Lead"), -1);
}

TEST(PatternEditor, NewAndLoadedSongsShowWhatTheyHold)
{
    PatternFixture f;
    CHostMachine* lead = f.Add("Vantrel Tracker", "Lead");
    f.NewPattern("b", 8);
    f.NewPattern("a", 8);
    f.Press(vkey::Tab);
    f.Type("z");
    f.Add("Test Probe", "Zed");
    f.NewPattern("00", 4);
    ASSERT_NE(lead, nullptr);
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("quom-pattern-editor-" + std::to_string(::getpid()) + ".qsn");
    CSongFileUi ui;
    ASSERT_TRUE(f.session->SaveSong(file.string(), ui));

    ASSERT_TRUE(f.session->ClearSong());
    EXPECT_EQ(f.editor.Machine(), f.Master());
    EXPECT_EQ(f.editor.Pattern(), nullptr);
    EXPECT_EQ(f.frame->List(PatternFrameList::Machines).Entries(), std::vector<std::string>{"Master"});

    ASSERT_TRUE(f.session->LoadSong(file.string(), ui));
    std::filesystem::remove(file);
    // Every machine is listed and the last one shown, each on its first pattern.
    EXPECT_EQ(f.frame->List(PatternFrameList::Machines).Entries(),
              (std::vector<std::string>{"Lead", "Master", "Zed"}));
    ASSERT_NE(f.editor.Machine(), nullptr);
    EXPECT_EQ(f.editor.Machine()->GetName(), "Zed");
    f.frame->ChooseMachine(0);
    ASSERT_NE(f.editor.Pattern(), nullptr);
    EXPECT_EQ(f.editor.Pattern()->GetName(), "a");
    EXPECT_EQ(f.frame->List(PatternFrameList::Patterns).SelectedText(), "a");
    EXPECT_EQ(f.Cell(0, Tr, 0, TrackerNote), 0x41);
}

}  // namespace
