// The pattern editor's block: values transposed, drawn and interpolated by
// parameter type (tables), the marks and how the keys widen them, and the
// clipboard between patterns and machines of the same type, of another
// type, and of a type that shares another's name but not its row layout.
#include "PatternTestSupport.h"

#include "core/pattern/BlockValues.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int In = ParameterGroupInput;
constexpr int Gl = ParameterGroupGlobal;
constexpr int Tr = ParameterGroupTrack;

const CParamDesc NoteDesc{ParamTypeNote, "Note", "", 1, 0x9C, NoteNone, 0, 0};
const CParamDesc SwitchDesc{ParamTypeSwitch, "Gate", "", 0, 1, SwitchNoValue, 0, 0};
const CParamDesc ByteDesc{ParamTypeByte, "Level", "", 1, 0x80, 0xFF, 0, 0};
const CParamDesc WordDesc{ParamTypeWord, "Pitch", "", 0x10, 0xFFFE, 0xFFFF, 0, 0};
const CParamDesc OddDesc{7, "Odd", "", 0, 10, 0, 0, 0};

TEST(BlockValues, TransposeStepsRealValuesWithinTheRangeAndLeavesMissingOnes)
{
    struct Case {
        const CParamDesc* desc;
        int value, step, expected;
        const char* what;
    } cases[] = {
        {&NoteDesc, 0x41, 1, 0x42, "C-4 up: C#4"},
        {&NoteDesc, 0x4C, 1, 0x51, "B-4 up: C-5"},
        {&NoteDesc, 0x51, -1, 0x4C, "C-5 down: B-4"},
        {&NoteDesc, 0x01, -1, 0x01, "C-0 down gives 0, lifted to the minimum"},
        {&NoteDesc, 0x9C, 1, 0x9C, "the maximum stays"},
        {&NoteDesc, NoteNone, 1, NoteNone, "no note"},
        {&NoteDesc, NoteOff, -1, NoteOff, "note off"},
        {&SwitchDesc, 0, 1, 1, "switch on"},
        {&SwitchDesc, 1, 1, 1, "a switch stays within 0..1"},
        {&SwitchDesc, 0, -1, 0, "and below"},
        {&SwitchDesc, SwitchNoValue, -1, SwitchNoValue, "a missing switch"},
        {&ByteDesc, 0x40, 1, 0x41, "byte up"},
        {&ByteDesc, 0x80, 1, 0x80, "byte at its maximum"},
        {&ByteDesc, 0x01, -1, 0x01, "byte at its minimum"},
        {&ByteDesc, 0xFF, 1, 0xFF, "no-value byte"},
        {&WordDesc, 0x1234, -1, 0x1233, "word down"},
        {&WordDesc, 0xFFFE, 1, 0xFFFE, "word at its maximum"},
        {&WordDesc, 0xFFFF, -1, 0xFFFF, "no-value word"},
        {&OddDesc, 3, 1, 3, "a type the host does not know"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TransposedValue(*c.desc, c.value, c.step), c.expected) << c.what;
}

TEST(BlockValues, TheGeneratorStartsFromItsSeedAndDrawsWithinEachRange)
{
    CBlockRandom random;
    EXPECT_EQ(random.State(), 381296920u);
    for (uint32_t expected : {333813617u, 1061951830u, 295906775u}) {
        random.Next();
        EXPECT_EQ(random.State(), expected);
    }
    // The first draws of a fresh generator by type.
    struct Case {
        const CParamDesc* desc;
        int expected;
        const char* what;
    } firsts[] = {
        {&ByteDesc, 0x14, "byte 1..0x80"},
        {&NoteDesc, 0x17, "note 1..0x9C: F#1"},
        {&SwitchDesc, 0, "r = 0.155: off"},
        {&WordDesc, 0x10 + static_cast<int>((0xFFFE - 0x10 + 1) * (333813617.0 / 2147483647.0)), "word"},
        {&OddDesc, 5, "another type keeps its value"},
    };
    for (const Case& c : firsts) {
        CBlockRandom fresh;
        EXPECT_EQ(RandomValue(*c.desc, 5, fresh), c.expected) << c.what;
        EXPECT_EQ(fresh.State(), 333813617u) << "the generator advanced: " << c.what;
    }
    // Many draws stay in every range; missing values are replaced too.
    CBlockRandom many;
    for (int i = 0; i < 2000; ++i) {
        for (const CParamDesc* desc : {&NoteDesc, &ByteDesc, &WordDesc}) {
            int value = RandomValue(*desc, desc->noValue, many);
            EXPECT_GE(value, desc->minValue);
            EXPECT_LE(value, desc->maxValue);
        }
        int onOff = RandomValue(SwitchDesc, SwitchNoValue, many);
        EXPECT_TRUE(onOff == 0 || onOff == 1);
    }
}

TEST(BlockValues, InterpolationFillsTheRowsBetweenHalfAStepAhead)
{
    struct Case {
        const CParamDesc* desc;
        int a, b, rows;
        std::vector<int> expected;
        const char* what;
    } cases[] = {
        {&ByteDesc, 0x00, 0x80, 8, {0x18, 0x28, 0x38, 0x48, 0x58, 0x68, 0x78}, "byte up"},
        {&ByteDesc, 0x80, 0x00, 8, {0x68, 0x58, 0x48, 0x38, 0x28, 0x18, 0x08}, "byte down"},
        {&NoteDesc,
         0x41,
         0x51,
         12,
         {0x42, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C},
         "C-4 to C-5: C#4 .. B-4"},
        {&ByteDesc, 0x10, 0x50, 2, {0x40}, "one row between: three quarters of the way"},
        {&WordDesc, 0x1000, 0x2000, 4, {0x1600, 0x1A00, 0x1E00}, "word"},
        {&SwitchDesc, 0, 1, 3, {0, 0}, "switch"},
        {&ByteDesc, 0x10, 0x50, 1, {}, "no row between"},
        {&ByteDesc, 0xFF, 0x50, 8, {}, "a missing start"},
        {&NoteDesc, 0x41, NoteOff, 8, {}, "a note off at the end"},
        {&SwitchDesc, SwitchNoValue, 1, 4, {}, "a missing switch"},
        {&OddDesc, 1, 9, 4, {}, "a type the host does not know"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InterpolatedValues(*c.desc, c.a, c.b, c.rows), c.expected) << c.what;
}

// ---------------------------------------------------------------------------
// The editor's marks and operations

struct BlockFixture : PatternFixture {
    void Ctrl(int key) { Press(key, true, false); }
    void Shift(int key)
    {
        Press(key, false, true);
    }
    // Shift goes down (a new block begins), then the arrow with Shift.
    void ShiftDown(int times)
    {
        Press(vkey::Shift);
        for (int i = 0; i < times; ++i)
            Shift(vkey::Down);
    }
    PatternSelection Marks() const { return editor.selection; }
};

// Tracker tracks: Note, Wave, Volume, Effect, Effect Data; global Subdiv.
constexpr int TrackerNote = 0, TrackerWave = 1, TrackerVolume = 2;

TEST(PatternBlock, MarkingTheSameRowAgainWidensTheBlock)
{
    BlockFixture f;
    f.Show("Vantrel Tracker", "Lead");
    f.session->Parameters().SetTrackCount(f.editor.Machine(), 2);
    ASSERT_NE(f.NewPattern("00", 16), nullptr);
    f.MoveTo(4, Tr, 1, TrackerVolume, 0);
    for (int expected : {1, 2, 3, 4, 1}) {
        f.Ctrl('B');
        EXPECT_EQ(f.Marks().mode, expected);
        EXPECT_EQ(f.Marks().startRow, 4);
        EXPECT_EQ(f.Marks().endRow, 4);
    }
    EXPECT_EQ(f.Marks().group, Tr);
    EXPECT_EQ(f.Marks().column, 1);
    EXPECT_EQ(f.Marks().param, TrackerVolume);
    f.Ctrl('U');
    EXPECT_EQ(f.Marks().mode, 0);
    EXPECT_EQ(f.Marks().startRow, -1);
    // In the global column a track is no step.
    f.MoveTo(4, Gl, 0, 0, 0);
    for (int expected : {1, 3, 4, 1}) {
        f.Ctrl('E');
        EXPECT_EQ(f.Marks().mode, expected);
    }

    // The end mark on another row keeps the mode; before the start it
    // takes the start along.
    f.Ctrl('U');
    f.MoveTo(4, Tr, 0, TrackerNote, 0);
    f.Ctrl('B');
    f.Press(vkey::Down, 8);
    f.Ctrl('E');
    EXPECT_EQ(f.Marks().startRow, 4);
    EXPECT_EQ(f.Marks().endRow, 12);
    EXPECT_EQ(f.Marks().mode, 1);
    EXPECT_TRUE(f.editor.IsSelected(8, Tr, 0, TrackerNote));
    EXPECT_FALSE(f.editor.IsSelected(8, Tr, 0, TrackerWave));
    EXPECT_FALSE(f.editor.IsSelected(13, Tr, 0, TrackerNote));
    f.Press(vkey::Up, 10);
    f.Ctrl('E');
    EXPECT_EQ(f.Marks().startRow, 2);
    EXPECT_EQ(f.Marks().endRow, 2);

    // Shift+Down from row 5 of a track: the track from row 5 on, the block
    // ending on the row the cursor has just left; Shift+Up shrinks it back.
    f.Ctrl('U');
    f.Press(vkey::Down, 3);
    f.ShiftDown(3);
    EXPECT_EQ(f.Marks().mode, 2);
    EXPECT_EQ(f.Marks().startRow, 5);
    EXPECT_EQ(f.Marks().endRow, 7);
    EXPECT_EQ(f.editor.Cursor().row, 8);
    // A new Shift+Up begins a block of its own, ending on the cursor row.
    f.Press(vkey::Shift);
    f.Shift(vkey::Up);
    f.Shift(vkey::Up);
    EXPECT_EQ(f.Marks().startRow, 7);
    EXPECT_EQ(f.Marks().endRow, 8);
    EXPECT_EQ(f.editor.Cursor().row, 6);
    // On the last row the cursor cannot move on: every Shift+Down marks
    // the same row again and widens the block.
    f.Ctrl('U');
    f.Press(vkey::PageDown);
    ASSERT_EQ(f.editor.Cursor().row, 15);
    f.ShiftDown(1);
    for (int expected : {3, 4, 1}) {
        f.Shift(vkey::Down);
        EXPECT_EQ(f.Marks().mode, expected);
    }
    // In the global column the first Shift+Down marks the whole group.
    f.Ctrl('U');
    f.MoveTo(0, Gl, 0, 0, 0);
    f.ShiftDown(1);
    EXPECT_EQ(f.Marks().mode, 3);
}

TEST(PatternBlock, InterpolateTransposeAndRandomizeFromTheirKeys)
{
    BlockFixture f;
    f.Show("Test Probe", "Probe");  // globals Note, Level (byte), Wide (word); track Volume
    f.session->Parameters().SetTrackCount(f.editor.Machine(), 2);
    ASSERT_NE(f.NewPattern("00", 16), nullptr);
    // Level from 0x00 on row 0 to 0x80 on row 8, then Ctrl+I.
    f.SetCell(0, Gl, 0, 1, 0x00);
    f.SetCell(8, Gl, 0, 1, 0x80);
    f.MoveTo(0, Gl, 0, 1, 0);
    f.Ctrl('B');
    f.Press(vkey::Down, 8);
    f.Ctrl('E');
    f.ClearChanges();
    f.Ctrl('I');
    const int ramp[] = {0x00, 0x18, 0x28, 0x38, 0x48, 0x58, 0x68, 0x78, 0x80, 0xFF};
    for (int row = 0; row < 10; ++row)
        EXPECT_EQ(f.Cell(row, Gl, 0, 1), ramp[row]) << row;
    std::vector<ChangeKind> kinds = f.Kinds();
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), ChangeKind::PatternCells), 1) << "one change for the block";
    // With a missing end nothing changes.
    f.SetCell(8, Gl, 0, 1, 0xFF);
    f.Ctrl('I');
    EXPECT_EQ(f.Cell(4, Gl, 0, 1), 0x48);

    // Transposing the mode-3 block of the globals over rows 0..8: notes,
    // bytes and words move, missing values and note offs stay, every value
    // within its range.
    f.SetCell(0, Gl, 0, 0, 0x9C);  // the note's maximum
    f.SetCell(1, Gl, 0, 0, 0x4C);  // B-4
    f.SetCell(2, Gl, 0, 0, NoteOff);
    f.SetCell(3, Gl, 0, 2, 0xFFFE);
    f.SetCell(4, Gl, 0, 2, 0x0100);
    f.MoveTo(0, Gl, 0, 0, 0);
    f.Ctrl('B');  // on the start row again: the group
    ASSERT_EQ(f.Marks().mode, 3);
    ASSERT_EQ(f.Marks().endRow, 8);
    f.Shift(vkey::KeypadPlus);
    EXPECT_EQ(f.Cell(0, Gl, 0, 0), 0x9C);
    EXPECT_EQ(f.Cell(1, Gl, 0, 0), 0x51);
    EXPECT_EQ(f.Cell(2, Gl, 0, 0), NoteOff);
    EXPECT_EQ(f.Cell(5, Gl, 0, 0), NoteNone);
    EXPECT_EQ(f.Cell(1, Gl, 0, 1), 0x19);
    EXPECT_EQ(f.Cell(8, Gl, 0, 1), 0xFF);
    EXPECT_EQ(f.Cell(3, Gl, 0, 2), 0xFFFE);
    EXPECT_EQ(f.Cell(4, Gl, 0, 2), 0x0101);
    EXPECT_EQ(f.Cell(5, Gl, 0, 2), 0xFFFF);
    EXPECT_EQ(f.Cell(9, Gl, 0, 1), 0xFF) << "rows after the block";
    EXPECT_EQ(f.Cell(1, Tr, 0, 0), 0xFF) << "the track group";
    f.Shift(vkey::KeypadMinus);
    f.Shift(vkey::KeypadMinus);
    EXPECT_EQ(f.Cell(1, Gl, 0, 0), 0x4B);
    EXPECT_EQ(f.Cell(0, Gl, 0, 1), 0x00) << "the minimum";

    // Without a block only the cursor value changes, and the cursor stays.
    f.Ctrl('U');
    f.MoveTo(6, Tr, 1, 0, 0);
    f.Ctrl('R');
    EXPECT_EQ(f.Cell(6, Tr, 1, 0), 0x14) << "0..0x80: the first draw";
    EXPECT_EQ(f.Cell(6, Tr, 0, 0), 0xFF);
    EXPECT_EQ(f.Cell(7, Tr, 1, 0), 0xFF);
    EXPECT_EQ(f.editor.Cursor().row, 6);
    f.Shift(vkey::KeypadPlus);
    EXPECT_EQ(f.Cell(6, Tr, 1, 0), 0x15);

    // A mode-4 block takes a value for every cell of every column, in the
    // order group, column, parameter, row.
    f.MoveTo(10, Gl, 0, 0, 0);
    f.Ctrl('B');
    f.Ctrl('B');
    f.Ctrl('B');
    f.Press(vkey::Down, 2);
    f.Ctrl('E');
    ASSERT_EQ(f.Marks().mode, 4);
    CBlockRandom expected = f.editor.Random();
    f.Ctrl('R');
    const CPattern& pattern = *f.editor.Pattern();
    for (int group : {In, Gl, Tr}) {
        for (int column = 0; column < pattern.GetColumnCount(group); ++column) {
            for (int param = 0; param < pattern.GetParamCount(group); ++param) {
                for (int row = 10; row <= 12; ++row) {
                    const CParamDesc& desc = *f.editor.ParamDescOf(group, param);
                    EXPECT_EQ(f.Cell(row, group, column, param), RandomValue(desc, 0, expected))
                        << group << " " << column << " " << param << " " << row;
                }
            }
        }
    }
    EXPECT_EQ(f.Cell(13, Gl, 0, 1), 0xFF);
}

TEST(PatternBlock, MarksPastTheEndOfAShorterPatternTouchNothingOutsideIt)
{
    BlockFixture f;
    f.Show("Test Probe", "Probe");
    ASSERT_NE(f.NewPattern("long", 32), nullptr);
    f.MoveTo(20, Gl, 0, 1, 0);
    f.Ctrl('B');
    f.Press(vkey::Down, 6);
    f.Ctrl('E');
    ASSERT_NE(f.NewPattern("short", 24), nullptr);
    f.SetCell(22, Gl, 0, 1, 0x22);
    f.SetCell(23, Gl, 0, 1, 0x23);
    // The block is rows 20..26 of a pattern of 24 rows: 4 rows are copied.
    ASSERT_TRUE(f.editor.CanCopy());
    f.editor.Copy();
    EXPECT_EQ(f.editor.Clipboard().rows, 4);
    f.Shift(vkey::KeypadPlus);
    EXPECT_EQ(f.Cell(23, Gl, 0, 1), 0x24);
    f.Ctrl('R');
    f.Ctrl('I');
    f.editor.Cut();
    EXPECT_EQ(f.Cell(23, Gl, 0, 1), 0xFF);
    // Marks wholly past the end copy nothing, and the old block is gone.
    ASSERT_NE(f.NewPattern("tiny", 8), nullptr);
    f.editor.Copy();
    EXPECT_FALSE(f.editor.Clipboard().HasData());
    EXPECT_FALSE(f.editor.CanPaste());
}

// ---------------------------------------------------------------------------
// The clipboard

TEST(PatternClipboard, CopyAndPasteBetweenPatternsAndMachinesOfOneType)
{
    BlockFixture f;
    CHostMachine* lead = f.Show("Vantrel Tracker", "Lead");
    f.session->Parameters().SetTrackCount(lead, 2);
    ASSERT_NE(f.NewPattern("00", 64), nullptr);
    for (int row = 0; row < 4; ++row) {
        f.SetCell(row, Tr, 1, TrackerNote, 0x41 + row);
        f.SetCell(row, Tr, 1, TrackerWave, 1 + row);
        f.SetCell(row, Tr, 1, TrackerVolume, 0x20 * row);
    }
    EXPECT_FALSE(f.editor.CanCopy());
    f.MoveTo(0, Tr, 1, TrackerWave, 0);
    f.ShiftDown(4);  // track 1, rows 0..3
    ASSERT_EQ(f.Marks().mode, 2);
    ASSERT_TRUE(f.editor.CanCopy());
    EXPECT_FALSE(f.editor.CanPaste());
    f.editor.Copy();
    EXPECT_TRUE(f.editor.CanPaste());
    EXPECT_EQ(f.editor.Clipboard().rows, 4);

    // Into track 0 of the same pattern, at row 10.
    f.MoveTo(10, Tr, 0, TrackerVolume, 0);
    ASSERT_TRUE(f.editor.Paste());
    for (int row = 0; row < 4; ++row) {
        EXPECT_EQ(f.Cell(10 + row, Tr, 0, TrackerNote), 0x41 + row);
        EXPECT_EQ(f.Cell(10 + row, Tr, 0, TrackerVolume), 0x20 * row);
    }
    EXPECT_EQ(f.Cell(14, Tr, 0, TrackerNote), NoteNone);

    // Into another tracker at row 62 of 64: two rows, cut off at the end.
    CHostMachine* bass = f.Show("Vantrel Tracker", "Bass");
    ASSERT_NE(f.NewPattern("00", 64), nullptr);
    f.MoveTo(62, Tr, 0, TrackerNote, 0);
    ASSERT_TRUE(f.editor.Paste());
    EXPECT_EQ(f.Cell(62, Tr, 0, TrackerNote), 0x41);
    EXPECT_EQ(f.Cell(63, Tr, 0, TrackerNote), 0x42);
    EXPECT_EQ(f.Cell(63, Tr, 0, TrackerWave), 2);
    EXPECT_EQ(bass->GetTrackCount(), 1);

    // A mode-3 cut of the track group leaves no-value rows; a paste puts
    // the values back elsewhere. The track count differs, but modes below
    // 4 do not ask for it.
    f.Choose("Lead");
    ASSERT_EQ(f.editor.Machine(), lead);
    f.Ctrl('U');
    f.MoveTo(1, Tr, 0, TrackerNote, 0);
    f.Ctrl('B');
    f.Ctrl('B');
    f.Ctrl('B');
    f.Press(vkey::Down, 2);
    f.Ctrl('E');
    ASSERT_EQ(f.Marks().mode, 3);
    f.editor.Cut();
    for (int column : {0, 1}) {
        for (int row = 1; row <= 3; ++row) {
            EXPECT_EQ(f.Cell(row, Tr, column, TrackerNote), NoteNone);
            EXPECT_EQ(f.Cell(row, Tr, column, TrackerWave), 0);
            EXPECT_EQ(f.Cell(row, Tr, column, TrackerVolume), 0xFF);
        }
    }
    EXPECT_EQ(f.Cell(0, Tr, 1, TrackerNote), 0x41) << "row 0 was not in the block";
    EXPECT_EQ(f.Cell(4, Tr, 1, TrackerNote), NoteNone);
    ASSERT_NE(f.NewPattern("01", 16), nullptr);
    f.MoveTo(8, Tr, 1, TrackerVolume, 0);
    ASSERT_TRUE(f.editor.Paste());
    // Mode 3 pastes from the group's first column, whatever the cursor's.
    EXPECT_EQ(f.Cell(8, Tr, 1, TrackerNote), 0x42);
    EXPECT_EQ(f.Cell(10, Tr, 1, TrackerVolume), 0x60);
    EXPECT_EQ(f.Cell(8, Tr, 0, TrackerNote), NoteNone);

    // A mode-1 block goes into the same parameter of any column.
    f.Ctrl('U');
    f.MoveTo(8, Tr, 1, TrackerVolume, 0);
    f.Ctrl('B');
    f.editor.Copy();
    f.MoveTo(0, Tr, 0, TrackerVolume, 0);
    ASSERT_TRUE(f.editor.Paste());
    EXPECT_EQ(f.Cell(0, Tr, 0, TrackerVolume), 0x20);
    EXPECT_EQ(f.Cell(0, Tr, 0, TrackerNote), NoteNone);
}

TEST(PatternClipboard, APasteThatDoesNotFitIsRefusedBeforeAnyCellIsWritten)
{
    BlockFixture f;
    CHostMachine* probe = f.Show("Test Probe", "Probe");  // globals Note, Level, Wide; track Volume
    f.session->Parameters().SetTrackCount(probe, 2);
    ASSERT_NE(f.NewPattern("00", 16), nullptr);
    for (int row = 0; row < 4; ++row) {
        f.SetCell(row, Gl, 0, 0, 0x41);
        f.SetCell(row, Gl, 0, 1, 0x10);
        f.SetCell(row, Tr, 0, 0, 0x30);
        f.SetCell(row, Tr, 1, 0, 0x31);
    }
    auto copyBlock = [&](int group, int param, int widen) {
        f.Choose("Probe");
        f.Ctrl('U');
        f.MoveTo(0, group, 0, param, 0);
        for (int i = 0; i < widen; ++i)
            f.Ctrl('B');
        f.Press(vkey::Down, 3);
        f.Ctrl('E');
        f.editor.Copy();
        ASSERT_TRUE(f.editor.CanPaste());
    };
    // Every cell of every group of the shown pattern, to see nothing moved.
    auto everything = [&] {
        std::vector<int> cells;
        const CPattern& pattern = *f.editor.Pattern();
        for (int group : {In, Gl, Tr})
            for (int column = 0; column < pattern.GetColumnCount(group); ++column)
                for (int param = 0; param < pattern.GetParamCount(group); ++param)
                    for (int row = 0; row < pattern.GetRowCount(); ++row)
                        cells.push_back(f.Cell(row, group, column, param));
        return cells;
    };
    auto refusedAt = [&](const char* name, int row, int group, int column, int param) {
        f.Choose(name);
        if (!f.editor.Pattern())
            f.NewPattern("00", 16);
        f.MoveTo(row, group, column, param, 0);
        std::vector<int> before = everything();
        bool pasted = f.editor.Paste();
        if (!pasted) {
            EXPECT_EQ(everything(), before) << name;
        }
        return !pasted;
    };

    // "Test Twin" calls itself "Test Probe" but lays out its rows as "Test
    // Words" (globals Switch, Word, Byte; track Note, Word, Byte).
    f.session->Parameters().SetTrackCount(f.Show("Test Twin", "Twin"), 2);
    f.Show("Test Words", "Words");
    CHostMachine* other = f.Show("Test Probe", "Other");

    copyBlock(Gl, 0, 1);  // mode 1, the global Note
    EXPECT_TRUE(refusedAt("Words", 0, Gl, 0, 0)) << "another type";
    EXPECT_TRUE(refusedAt("Twin", 0, Gl, 0, 0)) << "the same name, a switch where the note was";
    EXPECT_TRUE(refusedAt("Other", 0, Gl, 0, 1)) << "another parameter";
    EXPECT_TRUE(refusedAt("Other", 0, Tr, 0, 0)) << "another group";
    EXPECT_FALSE(refusedAt("Other", 4, Gl, 0, 0));
    EXPECT_EQ(f.Cell(4, Gl, 0, 0), 0x41);
    EXPECT_EQ(f.Cell(4, Gl, 0, 1), 0xFF) << "only the note";

    copyBlock(Tr, 0, 2);  // mode 2, track 0 of the probe: one byte per row
    EXPECT_TRUE(refusedAt("Twin", 0, Tr, 0, 0)) << "a track row of four bytes";
    EXPECT_FALSE(refusedAt("Other", 2, Tr, 0, 0));
    EXPECT_EQ(f.Cell(5, Tr, 0, 0), 0x30);

    copyBlock(Gl, 0, 3);  // mode 4 with two tracks
    ASSERT_EQ(f.editor.Clipboard().mode, 4);
    EXPECT_TRUE(refusedAt("Twin", 0, Gl, 0, 0));
    EXPECT_TRUE(refusedAt("Other", 0, Gl, 0, 0)) << "one track, not two";
    f.session->Parameters().SetTrackCount(other, 2);
    EXPECT_FALSE(refusedAt("Other", 8, Tr, 0, 0));
    EXPECT_EQ(f.Cell(8, Gl, 0, 1), 0x10);
    EXPECT_EQ(f.Cell(11, Tr, 1, 0), 0x31);
    EXPECT_EQ(f.Cell(12, Tr, 1, 0), 0xFF);

    // After a machine switch the mode is 0: a copy empties the clipboard.
    f.Choose("Probe");
    ASSERT_EQ(f.Marks().mode, 0);
    ASSERT_TRUE(f.editor.CanCopy());
    f.editor.Copy();
    EXPECT_FALSE(f.editor.CanPaste());
}

TEST(PatternClipboard, InputBlocksNeedTheSameInputs)
{
    BlockFixture f;
    CHostMachine* effect = f.Show("Test Effect", "Echo");
    CHostMachine* first = f.Add("Test Probe", "One");
    ASSERT_TRUE(f.session->Machines().Connect(first, effect, ConnectionPanCentre));
    f.Choose("Echo");
    ASSERT_NE(f.NewPattern("00", 16), nullptr);
    f.SetCell(0, In, 0, 0, 0x2000);
    f.MoveTo(0, In, 0, 0, 0);
    f.Ctrl('B');
    f.Ctrl('B');  // mode 3 (no track step in the inputs)
    ASSERT_EQ(f.Marks().mode, 3);
    f.editor.Copy();
    ASSERT_NE(f.NewPattern("01", 16), nullptr);
    f.MoveTo(3, In, 0, 0, 0);
    ASSERT_TRUE(f.editor.Paste());
    EXPECT_EQ(f.Cell(3, In, 0, 0), 0x2000);
    // A second input: the copied block no longer fits the inputs.
    CHostMachine* second = f.Add("Test Probe", "Two");
    ASSERT_TRUE(f.session->Machines().Connect(second, effect, ConnectionPanCentre));
    f.Choose("Echo");
    f.MoveTo(5, In, 0, 0, 0);
    EXPECT_FALSE(f.editor.Paste());
    EXPECT_EQ(f.Cell(5, In, 0, 0), 0xFFFF);
}

}  // namespace
