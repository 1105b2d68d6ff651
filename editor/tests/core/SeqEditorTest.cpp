// The sequence editor's model: every key, character, click and command from
// tables, the pattern list and its key characters, the play line and the
// loop markers, and the indexes after File New, File Open and a machine's
// removal.
#include "SeqTestSupport.h"

#include <songfile/SongFileUi.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <climits>
#include <filesystem>

namespace {

namespace sg = seqgrid;
namespace pg = patterngrid;

using Names = std::vector<std::string>;

// A generator "gen" with patterns 00, 01, 02 on track 0 and an effect "fx"
// with pattern x1 on track 1.
struct TwoTracks : SeqFixture {
    // These member initializers run before the constructor body, so both machines and their
    // patterns exist when the tracks are added: gen becomes track 0 and fx track 1.
    CHostMachine* gen = WithPatterns("Test Probe", "gen", {"00", "01", "02"});
    CHostMachine* fx = WithPatterns("Test Effect", "fx", {"x1"});

    TwoTracks()
    {
        editor->AddTrack(gen);
        editor->AddTrack(fx);
    }
};

// A row of the key table. The trailing fields have defaults: loop 0..16, song end 16, play 0, Step
// 16. So a case that leaves them out expects the keys to leave the loop and the play position
// unchanged.
struct KeyCase {
    const char* what;
    const char* keys;
    int position;  // the cursor afterwards
    int track;
    // Written as position:pattern pairs separated by spaces, the way the cases use them, e.g.
    // "0:<mute> 16:<break>" after a mute at 0 and a break at 16.
    const char* track0;  // the events of the tracks afterwards
    const char* track1;
    std::array<int, 3> loop = {0, 16, 16};  // loop start, loop end, song end afterwards
    int play = 0;                           // the play position afterwards
    // Set before the keys, it decides how far Up and Down move. With Step 4, "Down Down '0" leaves
    // the cursor at 8, and '0 places 00 there and moves on to 12.
    int step = 16;
    std::array<int, 3> loopBefore = {0, 16, 16};
    int playBefore = 0;
};

// One fresh fixture per case, so no case depends on what an earlier one left behind.
TEST(SeqEditorKeys, EveryKeyAndCharacter)
{
    // In the key strings, a leading ' types that character and ^ is Ctrl. By the expected cursors,
    // "+8" leaves the cursor at 8. For example, Ctrl+E at 8 with loop 32..48 and song end 48 sets
    // the loop end to 8, drops the loop start, which would now lie after it, to 0, and keeps the
    // song end: {0, 8, 48}.
    const KeyCase cases[] = {
        // Characters.
        {"a key character places its pattern and moves down", "'1", 16, 0, "0:01", ""},
        {"a key character without an item does nothing", "'9 'z '[", 0, 0, "", ""},
        {"'.' clears the event and moves down", "'0 Up '.", 16, 0, "", ""},
        {"'-' places a mute, ',' a break", "'- ',", 32, 0, "0:<mute> 16:<break>", ""},
        {"'_' on a generator's track does nothing", "'_", 0, 0, "", ""},
        {"'_' on an effect's track places a thru", "Right '_", 16, 1, "", "0:<thru>"},
        {"other characters do nothing", "'* '/ 'Q", 0, 0, "", ""},
        {"the effect's key characters are its own", "Right '0 '1", 16, 1, "", "0:x1"},
        // Space and the list choice.
        {"Space places the remembered choice, first the mute", "Space", 16, 0, "0:<mute>", ""},
        {"Ctrl+Down twice: the first pattern", "^Down ^Down Space", 16, 0, "0:00", ""},
        {"Ctrl+Up stops at the first item", "^Up Space", 16, 0, "0:<mute>", ""},
        {"Ctrl+Down stops at the last item", "^Down ^Down ^Down ^Down ^Down ^Down Space", 16, 0, "0:02", ""},
        {"the choice belongs to the machine", "^Down Right Space Left Space", 32, 0, "16:<break>", "0:<mute>"},
        {"Ctrl+Down Ctrl+Down on the effect: its thru", "Right ^Down ^Down Space", 16, 1, "", "0:<thru>"},
        // Cursor moves.
        {"Down and Up move by the step", "Down Down Up", 16, 0, "", ""},
        {"Page Down moves 16 rows", "PgDn", 256, 0, "", ""},
        {"Page Up below a page goes to 0", "Down Down PgUp", 0, 0, "", ""},
        {"Up below the step goes to 0", "+8 Up", 0, 0, "", ""},
        {"Up at 0 stays", "Up", 0, 0, "", ""},
        {"Right and Left stop at the last and first track", "Right Right Right", 0, 1, "", ""},
        {"Left at the first track stays", "Left", 0, 0, "", ""},
        {"the step decides the moves", "Down Down '0", 12, 0, "8:00", "", {0, 16, 16}, 0, 4},
        // Rows.
        {"Delete removes one row's positions", "'0 '1 Up Up Del", 0, 0, "0:01", ""},
        {"Insert adds one row of empty positions", "'0 Up Ins", 0, 0, "16:00", ""},
        {"Insert past the last event does nothing", "'0 Ins", 16, 0, "0:00", ""},
        {"Delete past the last event does nothing", "'0 Down Del", 32, 0, "0:00", ""},
        {"Delete and Insert act on the cursor track only", "'0 Up Right '0 Up Ins", 0, 1, "0:00", "16:x1"},
        // Track order.
        {"Ctrl+Right swaps the track with the next one", "'0 Up ^Right", 0, 1, "", "0:00"},
        {"Ctrl+Left swaps it with the previous one", "Right '0 Up ^Left", 0, 0, "0:x1", ""},
        {"Ctrl+Right on the last track does nothing", "Right ^Right", 0, 1, "", ""},
        {"Ctrl+Left on the first track does nothing", "^Left", 0, 0, "", ""},
        // Loop start.
        {"Ctrl+B at or after the loop end moves the loop end and the song end", "Down Down ^B", 32, 0, "", "",
         {32, 48, 48}, 32},
        {"Ctrl+B before the loop end keeps it", "+8 ^B", 8, 0, "", "", {8, 16, 16}, 8},
        {"Ctrl+B at the loop start changes nothing but the play position", "^B", 0, 0, "", "", {0, 16, 16}, 0},
        {"Ctrl+B leaves a play position after the loop start", "+8 ^B", 8, 0, "", "", {8, 16, 16}, 12, 16,
         {0, 16, 16}, 12},
        // Loop end and song end.
        {"Ctrl+E at 0 changes no loop point but moves a play position past the loop end", "^E", 0, 0, "", "",
         {0, 16, 16}, 0, 16, {0, 16, 16}, 20},
        {"Ctrl+E at 8 with the loop start at 32: end 8, start 0", "+8 ^E", 8, 0, "", "", {0, 8, 48}, 0, 16,
         {32, 48, 48}, 0},
        {"Ctrl+E twice at one position: the loop end, then the song end", "+8 ^E ^E", 8, 0, "", "", {0, 8, 8}},
        {"Ctrl+E after the song end raises it", "Down Down ^E", 32, 0, "", "", {0, 32, 32}},
        {"Ctrl+E moves a play position past the new loop end to the loop start", "Down ^E", 16, 0, "", "",
         {4, 16, 32}, 4, 16, {4, 24, 32}, 20},
        {"Ctrl+E at the loop end with the loop start after it", "Down Down ^E", 32, 0, "", "", {16, 32, 32}, 0, 16,
         {40, 32, 48}, 0},
        {"Ctrl+E at the loop end sets the song end and keeps the loop start before it", "Down ^E", 16, 0, "", "",
         {8, 16, 16}, 8, 16, {8, 16, 40}, 8},
    };
    // The Step, the loop and the play position are set through the editor and the edits before any
    // key, so each case starts from its Before values.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.what);
        TwoTracks f;
        f.editor->SetStep(c.step);
        f.Edits().SetLoop(c.loopBefore[0], c.loopBefore[1], c.loopBefore[2]);
        f.Edits().SetPlayPosition(c.playBefore, false);
        f.Keys(c.keys);
        EXPECT_EQ(f.editor->CursorPosition(), c.position);
        EXPECT_EQ(f.editor->CursorTrack(), c.track);
        EXPECT_EQ(f.Events(0), c.track0);
        EXPECT_EQ(f.Events(1), c.track1);
        EXPECT_EQ(f.Loop(), std::vector<int>(c.loop.begin(), c.loop.end()));
        EXPECT_EQ(f.Song().position.load(), c.play);
    }
}

TEST(SeqEditorKeys, NothingHappensWithoutATrack)
{
    SeqFixture f;
    f.WithPatterns("Test Probe", "gen", {"00"});
    f.editor->SetStep(8);
    f.Keys("Down PgDn Right ^B ^E '0 '- Space Del Ins");
    // The first click is in the position column, where it would set the play position, and the
    // second is in a track cell. With no track, neither click changes anything.
    f.editor->OnLButtonDown(20, sg::RowY(3));
    f.editor->OnLButtonDown(100, sg::RowY(3));
    EXPECT_EQ(f.editor->CursorPosition(), 0);
    EXPECT_EQ(f.Loop(), (std::vector<int>{0, 16, 16}));
    EXPECT_EQ(f.Song().position.load(), 0);
    EXPECT_TRUE(f.Song().Tracks().empty());
    EXPECT_EQ(f.editor->List().Count(), 0);
    EXPECT_EQ(f.editor->PlayLineY(), -1);
    EXPECT_TRUE(f.editor->DrawnTracks().empty());
    EXPECT_TRUE(f.editor->CursorRect().IsEmpty());
    // No track: no row of one and no machine in the status.
    EXPECT_EQ(f.editor->StatusText(0), "");
    EXPECT_EQ(f.editor->StatusText(1), "");
}

// Cursor moves scroll the view so that the cursor stays visible, and the cursor is clamped at the
// last position a track can hold.
TEST(SeqEditorKeys, MovesScrollAndStayWithinThePositionsATrackHolds)
{
    TwoTracks f;
    // A window one track wide and four rows high, so the fourth Down, to position 64, is the first
    // move that scrolls.
    f.editor->SetClientSize(SeqWidth(1), SeqHeight(4));
    EXPECT_EQ(f.editor->VisibleRows(), 4);
    EXPECT_EQ(f.editor->VisibleTracks(), 1);
    f.Keys("Down Down Down");
    EXPECT_EQ(f.editor->FirstPosition(), 0);
    f.Keys("Down");
    EXPECT_EQ(f.editor->CursorPosition(), 64);
    EXPECT_EQ(f.editor->FirstPosition(), 16) << "the top row follows the cursor down";
    f.Keys("PgDn");
    // With Step 16, Page Down moves 16 rows, or 256 positions, and the top row follows by the same
    // amount.
    EXPECT_EQ(f.editor->FirstPosition(), 16 + 256);
    f.Keys("PgUp Up Up Up Up");
    EXPECT_EQ(f.editor->CursorPosition(), 0);
    EXPECT_EQ(f.editor->FirstPosition(), 0);
    f.Keys("Right");
    EXPECT_EQ(f.editor->FirstTrack(), 1) << "one column: the track scrolls in";
    f.Keys("Left");
    EXPECT_EQ(f.editor->FirstTrack(), 0);

    // The cursor never passes the last position an event can take, with
    // Page Down held at the largest Step.
    f.editor->SetStep(256);
    // Each Page Down moves 256 * 16 positions at this Step. This many presses would pass
    // MaxSequencePosition, so only the clamp keeps the cursor in range.
    for (int i = 0; i < MaxSequencePosition / (256 * 16) + 2; ++i)
        f.Keys("PgDn");
    EXPECT_LE(f.editor->CursorPosition(), CSeqEditor::LastPosition);
    // The clamp stops the cursor within one page of LastPosition, rather than leaving it a page or
    // more short.
    EXPECT_GT(f.editor->CursorPosition(), CSeqEditor::LastPosition - 256 * 16);
    for (int i = 0; i < 20; ++i)
        f.Keys("Down");
    EXPECT_LE(f.editor->CursorPosition(), CSeqEditor::LastPosition);
    EXPECT_GT(f.editor->CursorPosition(), CSeqEditor::LastPosition - 256);
    f.Keys("'0");
    // Typing at the clamped position succeeds, so the track's event count becomes the cursor
    // position plus one.
    EXPECT_EQ(f.editor->Track(0)->GetEventCount(), f.editor->CursorPosition() + 1);
}

// stamp is the song's loopStartTick after the click. A click that moves the play position shifts
// the stamp by the opposite amount.
struct ClickCase {
    const char* what;
    int x, y;
    int position, track;  // the cursor afterwards
    int play;             // the play position afterwards
    unsigned stamp;       // the loop start's tick stamp afterwards
};

TEST(SeqEditorMouse, ClicksSetTheCursorOrThePlayPosition)
{
    // Loop 32..96, play position 40, stamp 1000; Step 16, first row at 0.
    const ClickCase cases[] = {
        {"a track cell takes the cursor", 54 + 64, sg::RowY(3) + 5, 48, 1, 40, 1000},
        {"the first pixel right of the cell inset", 54, sg::RowY(1), 16, 0, 40, 1000},
        {"just above the first row counts as row 0", 120, 2, 0, 1, 40, 1000},
        {"the header's top line is above row 0", 120, 1, 0, 0, 40, 1000},
        {"a column without a track does nothing", 54 + 64 * 2, sg::RowY(1), 0, 0, 40, 1000},
        {"a row below the whole rows does nothing", 60, sg::RowY(20), 0, 0, 40, 1000},
        {"the position column sets the play position", 20, sg::RowY(3), 0, 0, 48, 992},
        {"the play position inside the cell inset", 53, sg::RowY(4), 0, 0, 64, 976},
        {"before the loop start: the loop start", 20, sg::RowY(1), 0, 0, 32, 1008},
        {"at the loop end: the loop end", 20, sg::RowY(6), 0, 0, 96, 944},
        {"beyond the loop end: the loop end", 20, sg::RowY(9), 0, 0, 96, 944},
    };
    // From the setup: a click in row 3 of the position column sets play 48. That is 8 past the old
    // 40, so the stamp goes from 1000 to 992. Row 1 (position 16) lies before the loop start, so
    // play is clamped to 32 and the stamp rises to 1008. Track cells start at x = 54 and are 64
    // pixels wide, so 54 + 64 is in track 1.
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.what);
        TwoTracks f;
        f.Edits().SetLoop(32, 96, 128);
        f.Edits().SetPlayPosition(40, false);
        // Starts the stamp at a known value, so each case can check by how much a click moved it.
        f.Song().loopStartTick.store(1000);
        f.editor->OnLButtonDown(c.x, c.y);
        EXPECT_EQ(f.editor->CursorPosition(), c.position);
        EXPECT_EQ(f.editor->CursorTrack(), c.track);
        EXPECT_EQ(f.Song().position.load(), c.play);
        EXPECT_EQ(f.Song().loopStartTick.load(), c.stamp);
    }
}

TEST(SeqEditorMouse, AClickOnAnotherTrackRefillsTheListAndScrolledRowsCount)
{
    TwoTracks f;
    // Four rows tall, so after five Downs the cursor is at 80 and the top row at 32.
    f.editor->SetClientSize(SeqWidth(4), SeqHeight(4));
    // The top row moves by the cursor's move once the cursor passes the rows.
    f.Keys("Down Down Down Down Down");
    ASSERT_EQ(f.editor->FirstPosition(), 32);
    f.editor->OnLButtonDown(54 + 64, sg::RowY(2));
    // Row 2 under a top row of 32 is 32 + 2 * 16 = 64.
    EXPECT_EQ(f.editor->CursorPosition(), 32 + 32);
    EXPECT_EQ(f.editor->CursorTrack(), 1);
    // The effect's list also has the thru item, so its pattern x1 is the fourth item.
    EXPECT_EQ(f.editor->List().Items(), (Names{"-  <mute>", ",  <break>", "_  <thru>", "0. x1"}));
    EXPECT_EQ(f.editor->StatusText(0), "Row 64");
    EXPECT_EQ(f.editor->StatusText(1), "fx");
}

TEST(SeqEditorCommands, TracksAreAddedAndDeleted)
{
    SeqFixture f;
    CHostMachine* gen = f.WithPatterns("Test Probe", "gen", {"00"});
    CHostMachine* fx = f.WithPatterns("Test Effect", "fx", {"x1"});
    // With no track, there is nothing to delete.
    EXPECT_FALSE(f.editor->CanDeleteTrack());
    f.editor->AddTrack(gen);
    EXPECT_EQ(f.editor->List().Items(), (Names{"-  <mute>", ",  <break>", "0. 00"}));
    EXPECT_EQ(f.editor->StatusText(1), "gen");
    f.editor->AddTrack(fx);
    // The same machine may have two tracks, while a null machine adds none, which leaves three
    // tracks.
    f.editor->AddTrack(gen);
    f.editor->AddTrack(nullptr);
    ASSERT_EQ(f.editor->TrackCount(), 3);
    EXPECT_EQ(f.editor->CursorTrack(), 0) << "the cursor stays";
    EXPECT_EQ(f.editor->HeaderText(1), "fx");

    // Deleting the track under the cursor moves the cursor to the first track.
    f.Keys("Right Right");
    // Reset, so the check below shows that the delete asked for a full repaint.
    f.view.all = 0;
    f.editor->DeleteTrack();
    EXPECT_EQ(f.editor->TrackCount(), 2);
    EXPECT_EQ(f.editor->CursorTrack(), 0);
    EXPECT_GT(f.view.all, 0);
    // The remaining tracks are gen and fx. Deleting fx leaves gen first.
    f.Keys("Right");
    f.editor->DeleteTrack();
    EXPECT_EQ(f.editor->Track(0)->GetMachine(), gen);
    f.editor->DeleteTrack();
    EXPECT_FALSE(f.editor->CanDeleteTrack());
    EXPECT_EQ(f.editor->List().Count(), 0);
    EXPECT_EQ(f.editor->StatusText(0), "") << "the last track went: no row of it";
    EXPECT_EQ(f.editor->StatusText(1), "") << "the last track went: no machine of it";
    // A delete with no track left does nothing.
    f.editor->DeleteTrack();
    EXPECT_EQ(f.editor->TrackCount(), 0);
}

TEST(SeqEditorCommands, TheStepShowsRowsAndPutsTheCursorOnTheTopRow)
{
    TwoTracks f;
    // The last argument is false here; the edits test shows the effect of true.
    ASSERT_TRUE(f.Edits().SetEvent(0, 8, "01", false));
    f.Keys("Down Down");
    // The cursor was at 32. Changing the Step puts it on the top row, which is 0.
    f.editor->SetStep(16);
    EXPECT_EQ(f.editor->CursorPosition(), 0);
    // With Step 16 the event at 8 lies between rows; with Step 8 it is row 1.
    EXPECT_EQ(f.editor->CellText(0, f.editor->RowPosition(1)), "...");
    f.editor->SetStep(8);
    EXPECT_EQ(f.editor->CellText(0, f.editor->RowPosition(1)), "01");
    // A Step of 0 is refused, so the Step stays 8.
    f.editor->SetStep(0);
    EXPECT_EQ(f.editor->Step(), 8) << "no Step below 1";
    // An empty position, and a track index that does not exist, both read as "...".
    EXPECT_EQ(f.editor->CellText(1, 8), "...");
    EXPECT_EQ(f.editor->CellText(5, 8), "...");
}

TEST(SeqPatternList, ItemsAndKeyCharacters)
{
    // Indexes 0-9 give digits, 10-35 'a'-'z', 36-61 'A'-'Z', and 62-67 '[' to '`'. From index 10
    // on, the keys repeat every 58 indexes, so 68 and 68 + 58 both give 'a'.
    EXPECT_EQ(SeqListKeyOf(0), '0');
    EXPECT_EQ(SeqListKeyOf(9), '9');
    EXPECT_EQ(SeqListKeyOf(10), 'a');
    EXPECT_EQ(SeqListKeyOf(36), 'A');
    EXPECT_EQ(SeqListKeyOf(61), 'Z');
    EXPECT_EQ(SeqListKeyOf(62), '[') << "the 63rd pattern";
    EXPECT_EQ(SeqListKeyOf(67), '`');
    EXPECT_EQ(SeqListKeyOf(68), 'a') << "the 69th pattern";
    EXPECT_EQ(SeqListKeyOf(68 + 58), 'a');

    SeqFixture f;
    Names names;
    for (int i = 0; i < 120; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "p%03d", i);
        names.push_back(name);
    }
    CHostMachine* many = f.WithPatterns("Test Probe", "many", names, 1);
    f.editor->AddTrack(many);
    const CSeqPatternList& list = f.editor->List();
    // The mute and break items, then only the patterns a song file can
    // name from the sequence.
    ASSERT_EQ(list.Count(), 2 + 112);
    EXPECT_EQ(list.Items()[2], "0. p000");
    EXPECT_EQ(list.Items()[2 + 62], "[. p062");
    EXPECT_EQ(list.Items()[2 + 68], "a. p068");
    // Index 111 is 10 + 101. 101 mod 58 is 43, which is past the 26 lower-case letters by 17,
    // giving 'R'.
    EXPECT_EQ(list.Items().back(), "R. p111");
    // 'a' is the key of both p010 (index 10) and p068 (index 68).
    EXPECT_EQ(list.FindByKey('a'), "p010") << "the earlier of two items";
    EXPECT_EQ(list.FindByKey('['), "p062");
    EXPECT_EQ(list.FindByKey('-'), "<mute>");
    EXPECT_EQ(list.ItemPattern(1), "<break>");
    // An item index past the end gives an empty pattern.
    EXPECT_EQ(list.ItemPattern(200), "");
    // '[' places nothing by typing, nor '_' on a generator, though items
    // begin with them: only letters and digits are keys.
    EXPECT_EQ(list.FindByKey('_'), "p066");
    f.Keys("'[ '_ 'a");
    EXPECT_EQ(f.Events(0), "0:p010");
}

// A song of another writer may name a pattern "<..." (the pattern dialog
// would not): its list item places that pattern, not a special event.
TEST(SeqPatternList, APatternNamedLikeASpecialEventPlacesItself)
{
    SeqFixture f;
    CHostMachine* gen = f.WithPatterns("Test Probe", "gen", {"00"});
    // A stored pattern whose name starts with '<', added beside 00.
    ASSERT_NE(gen->NewStoredPattern("<mine", 4), nullptr);
    f.editor->AddTrack(gen);
    EXPECT_EQ(f.editor->List().Items(), (Names{"-  <mute>", ",  <break>", "0. 00", "1. <mine"}));
    // Starting from the mute, three Ctrl+Downs pass the break and 00 and stop on "<mine".
    f.Keys("^Down ^Down ^Down Space");
    EXPECT_EQ(f.Events(0), "0:<mine");
    EXPECT_FALSE(f.Song().Tracks()[0]->GetEvent(0)->IsSpecial());
}

TEST(SeqPatternList, FollowsTheMachinesPatternsAndKeepsTheChoiceInRange)
{
    TwoTracks f;
    // Mute is item 0, break 1, 00 2, 01 3 and 02 4, so the choice rests on pattern 02.
    f.Keys("^Down ^Down ^Down ^Down");
    EXPECT_EQ(f.editor->ListChoice(), 4);
    EXPECT_EQ(f.editor->List().Selected(), 4);
    // The chosen pattern goes: the list is refilled and the choice starts over.
    ASSERT_TRUE(f.session->Patterns().RemovePattern(f.gen->patterns.at("02")));
    EXPECT_EQ(f.editor->List().Items(), (Names{"-  <mute>", ",  <break>", "0. 00", "1. 01"}));
    EXPECT_EQ(f.editor->ListChoice(), 0);
    // The new pattern 003 becomes the fourth item, with key '1', ahead of 01.
    ASSERT_NE(f.session->Patterns().NewPattern(f.gen, "003", 4), nullptr);
    EXPECT_EQ(f.editor->List().Items()[3], "1. 003");
    // Another machine's patterns leave the list alone.
    int lists = f.view.lists;
    ASSERT_NE(f.session->Patterns().NewPattern(f.fx, "x2", 4), nullptr);
    EXPECT_EQ(f.view.lists, lists);
}

TEST(SeqEditorDrawing, MarkersFallOnTheLineAboveTheirRow)
{
    TwoTracks f;
    // The line above the first row at or after the position; none on the header line.
    EXPECT_EQ(f.editor->MarkerY(0), 14);
    EXPECT_EQ(f.editor->MarkerY(16), 28);
    EXPECT_EQ(f.editor->MarkerY(17), 42);
    EXPECT_EQ(f.editor->MarkerY(32), 42);

    auto ys = [&] {
        std::vector<std::pair<int, bool>> found;
        for (const CSeqEditor::Marker& m : f.editor->Markers())
            found.emplace_back(m.y, m.dotted);
        return found;
    };
    using Lines = std::vector<std::pair<int, bool>>;
    // Loop end at the song end: only the solid song end line; the loop
    // start at the top row is not drawn.
    EXPECT_EQ(ys(), (Lines{{28, false}}));
    f.Edits().SetLoop(16, 32, 64);
    // The loop start at 16 and the loop end at 32 are dotted lines at 28 and 42. The song end at
    // 64, row 4, is the solid line at 70.
    EXPECT_EQ(ys(), (Lines{{28, true}, {42, true}, {70, false}}));
    // Scrolled past the loop start: it is not drawn.
    f.Keys("PgDn PgDn");
    f.editor->SetClientSize(SeqWidth(2), SeqHeight(4));
    f.editor->SetStep(1);
    EXPECT_TRUE(ys().empty());
}

TEST(SeqEditorDrawing, GeometryOfRowsCellsAndTheCursor)
{
    TwoTracks f;
    // The extra height leaves part of a 21st row, which is drawn. The extra width adds no track,
    // since only two exist.
    f.editor->SetClientSize(SeqWidth(4) + 30, SeqHeight(20) + 5);
    EXPECT_EQ(f.editor->DrawnRows(), 21) << "the part of a row at the bottom is drawn";
    EXPECT_EQ(f.editor->DrawnTracks(), (std::vector<int>{0, 1}));
    EXPECT_EQ(f.editor->PositionRowColour(0), pg::BarRow);
    EXPECT_EQ(f.editor->PositionRowColour(4), pg::BeatRow);
    EXPECT_EQ(f.editor->PositionRowColour(5), pg::Background);
    EXPECT_EQ(f.editor->PositionRowColour(16), pg::BarRow);
    // The cursor cell is 64 pixels wide and 14 high. Moving one track right and one row down
    // shifts it by 64 and by 14.
    EXPECT_EQ(f.editor->CursorRect(), (pg::PixelRect{51, 15, 114, 28}));
    f.Keys("Right Down");
    EXPECT_EQ(f.editor->CursorRect(), (pg::PixelRect{115, 29, 178, 42}));
    // The old and the new cursor cell are repainted.
    ASSERT_GE(f.view.rects.size(), 2u);
    EXPECT_EQ(f.view.rects.back(), (pg::PixelRect{115, 29, 178, 42}));
    EXPECT_EQ(f.view.rects[f.view.rects.size() - 2], (pg::PixelRect{115, 15, 178, 28}));
    EXPECT_EQ(f.editor->StatusText(0), "Row 16");
    EXPECT_EQ(f.editor->StatusText(1), "fx");
    // The position column's colours follow the song's rows, not the window's.
    f.editor->SetStep(4);
    f.Keys("PgDn PgDn");
    EXPECT_EQ(f.editor->FirstPosition(), 64);
    EXPECT_EQ(f.editor->PositionRowColour(0), pg::BarRow);
    EXPECT_EQ(f.editor->PositionRowColour(2), pg::Background);
}

TEST(SeqEditorDrawing, ThePlayLineFollowsThePlayPosition)
{
    TwoTracks f;
    // The editor hears of the new play position only after the session pumps its changes.
    auto playAt = [&](int position) {
        f.Song().position.store(position);
        f.session->Pump();
        return f.editor->PlayLineY();
    };
    // The line sits at 15 + position * 14 / 16: position 8 gives 15 + 7 = 22, and 32 gives 43.
    EXPECT_EQ(playAt(8), 22) << "half a row below row 0's top";
    EXPECT_EQ(playAt(32), 43);
    // The repaint is a band 3 pixels high across the whole width.
    EXPECT_EQ(f.view.rects.back(), (pg::PixelRect{0, 43, SeqWidth(4), 46}));
    // Scrolled below the play position the band is hidden, once.
    f.Keys("PgDn PgDn");
    ASSERT_GT(f.editor->FirstPosition(), 32);
    EXPECT_EQ(f.editor->PlayLineY(), -1);
    size_t rects = f.view.rects.size();
    playAt(33);
    EXPECT_EQ(f.view.rects.size(), rects) << "nothing to repaint while hidden";
    f.Keys("PgUp PgUp PgUp");
    // Integer division: 33 * 14 / 16 = 28, so the line is at 43.
    EXPECT_EQ(f.editor->PlayLineY(), 15 + 33 * 14 / 16);
    // Without tracks no band is drawn.
    f.editor->DeleteTrack();
    f.editor->DeleteTrack();
    EXPECT_EQ(f.editor->PlayLineY(), -1);
}

TEST(SeqEditorIndexes, StayValidAfterNewOpenAndAMachinesRemoval)
{
    TwoTracks f;
    CHostMachine* third = f.WithPatterns("Test Probe", "third", {"t0", "t1"});
    f.editor->AddTrack(third);
    // One column wide, so moving the cursor right scrolls the first drawn track to 2.
    f.editor->SetClientSize(SeqWidth(1), SeqHeight(10));
    f.Keys("Right Right");
    ASSERT_EQ(f.editor->CursorTrack(), 2);
    ASSERT_EQ(f.editor->FirstTrack(), 2);

    // The cursor track's machine goes: the cursor goes to track 0 and the
    // list is refilled, so a key places gen's pattern, not third's.
    ASSERT_TRUE(f.session->Machines().RemoveMachine(third));
    EXPECT_EQ(f.editor->CursorTrack(), 0);
    EXPECT_EQ(f.editor->FirstTrack(), 0);
    EXPECT_EQ(f.editor->List().Items()[2], "0. 00");
    EXPECT_EQ(f.editor->StatusText(1), "gen");
    f.Keys("'1");
    EXPECT_EQ(f.Events(0), "0:01");

    // A track deleted elsewhere: the cursor is brought back afterwards.
    f.Keys("Right");
    // The track is deleted through the edits, not the editor. The editor hears of it afterwards
    // and moves its cursor back.
    ASSERT_TRUE(f.Edits().DeleteTrack(1));
    EXPECT_EQ(f.editor->CursorTrack(), 0);
    EXPECT_EQ(f.editor->List().Items()[2], "0. 00");
    // fx is added back as track 1, and the choice is moved to item 3 (x1), so the reload below can
    // show that this choice is forgotten.
    f.editor->AddTrack(f.fx);
    f.Keys("Right ^Down ^Down ^Down");
    ASSERT_EQ(f.editor->StatusText(1), "fx");

    // Both names include the process id, so two runs of the tests at once use different files.
    std::filesystem::path empty = std::filesystem::temp_directory_path() /
                                  ("quom-sequence-empty-" + std::to_string(::getpid()) + ".qsn");
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("quom-sequence-editor-" + std::to_string(::getpid()) + ".qsn");
    CSongFileUi ui;
    // Saves the song with the gen and fx tracks, to be loaded again after File New.
    ASSERT_TRUE(f.session->SaveSong(file.string(), ui));

    // File New: no track, no list, keys ignored, nothing stale drawn.
    ASSERT_TRUE(f.session->ClearSong());
    EXPECT_EQ(f.editor->CursorTrack(), 0);
    EXPECT_EQ(f.editor->TrackCount(), 0);
    EXPECT_EQ(f.editor->List().Count(), 0);
    EXPECT_TRUE(f.editor->DrawnTracks().empty());
    f.Keys("Right '0 Space Del ^Right");
    EXPECT_EQ(f.editor->CursorTrack(), 0);
    EXPECT_EQ(f.editor->StatusText(0), "");
    EXPECT_EQ(f.editor->StatusText(1), "");
    // Saves the emptied song, giving a file that has no tracks.
    ASSERT_TRUE(f.session->SaveSong(empty.string(), ui));

    // File Open of a song without tracks after one with them.
    ASSERT_TRUE(f.session->LoadSong(file.string(), ui));
    EXPECT_EQ(f.editor->StatusText(1), "gen");
    // Counts the status notices so far, so the check below shows that loading the empty song told
    // the view.
    const int told = f.view.statuses;
    ASSERT_TRUE(f.session->LoadSong(empty.string(), ui));
    // Both files are removed as soon as they have been loaded.
    std::filesystem::remove(empty);
    EXPECT_EQ(f.editor->StatusText(0), "");
    EXPECT_EQ(f.editor->StatusText(1), "");
    EXPECT_GT(f.view.statuses, told) << "the view hears of the texts";

    // File Open: the list is that of the first track's machine again.
    ASSERT_TRUE(f.session->LoadSong(file.string(), ui));
    std::filesystem::remove(file);
    ASSERT_EQ(f.editor->TrackCount(), 2);
    EXPECT_EQ(f.editor->CursorTrack(), 0);
    EXPECT_EQ(f.editor->HeaderText(0), "gen");
    EXPECT_EQ(f.editor->List().Items(), (Names{"-  <mute>", ",  <break>", "0. 00", "1. 01", "2. 02"}));
    EXPECT_EQ(f.editor->ListChoice(), 0) << "the choices went with the old song";
    // The window is one track wide, so only track 0 is drawn.
    EXPECT_EQ(f.editor->DrawnTracks(), (std::vector<int>{0}));
    f.Keys("Right '0");
    EXPECT_EQ(f.Events(1), "16:x1");
}

TEST(SeqEdits, EventsRowsTracksAndValuesArePublishedAndBounded)
{
    SeqFixture f;
    CHostMachine* gen = f.WithPatterns("Test Probe", "gen", {"00"});
    CSequenceEdits& edits = f.Edits();
    // Discards the changes made so far, so the count below covers only these edits.
    f.ClearChanges();
    ASSERT_NE(edits.AddTrack(gen), nullptr);
    EXPECT_EQ(edits.AddTrack(nullptr), nullptr);
    // An event placed with true reads "00*" in the events below.
    EXPECT_TRUE(edits.SetEvent(0, 4, "00", true));
    EXPECT_FALSE(edits.SetEvent(0, 4, "zz", false)) << "not a pattern of the machine";
    EXPECT_FALSE(edits.SetEvent(1, 4, "00", false)) << "no such track";
    EXPECT_FALSE(edits.SetEvent(0, -1, "<mute>", false));
    // Positions run from 0 to one less than MaxSequencePosition.
    EXPECT_FALSE(edits.SetEvent(0, MaxSequencePosition, "<mute>", false));
    EXPECT_TRUE(edits.InsertRows(0, 0, 2));
    // After the insert, the last event is at 6, so deleting at 7 fails.
    EXPECT_FALSE(edits.DeleteRows(0, 7, 1));
    // Inserting two rows at 0 moved the event from 4 to 6.
    EXPECT_EQ(f.Events(0), "6:00*");
    EXPECT_TRUE(edits.SwapTracks(0, 0));
    EXPECT_FALSE(edits.SwapTracks(0, 1));
    // Out-of-range loop points are clamped: -5 becomes 0, and INT_MAX becomes MaxSequencePosition.
    edits.SetLoop(-5, INT_MAX, 40);
    EXPECT_EQ(f.Loop(), (std::vector<int>{0, MaxSequencePosition, 40}));
    f.Song().loopStartTick.store(10);
    edits.SetPlayPosition(-3, true);
    EXPECT_EQ(f.Song().position.load(), 0);
    // Moving play from 0 to 4 lowers the stamp from 10 to 6.
    edits.SetPlayPosition(4, true);
    EXPECT_EQ(f.Song().loopStartTick.load(), 6u);
    EXPECT_TRUE(edits.DeleteTrack(0));
    EXPECT_FALSE(edits.DeleteTrack(0));
    // One change per edit that changed something.
    std::vector<ChangeKind> kinds = f.Kinds();
    // Edits that returned false or changed nothing publish no change.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), ChangeKind::SequenceChanged), 8);
}

TEST(SeqEdits, ViewsHearOfAnEditAfterTheSongLockIsGivenBack)
{
    SeqFixture f;
    CHostMachine* gen = f.WithPatterns("Test Probe", "gen", {"00"});
    CSequenceEdits& edits = f.Edits();
    ASSERT_NE(edits.AddTrack(gen), nullptr);
    int heard = 0, heardLocked = 0;
    // The handler counts the sequence changes, and counts separately those that arrive while this
    // thread still holds the song lock.
    const int id = f.session->Changes().Subscribe([&](const SongChange& change) {
        if (change.kind != ChangeKind::SequenceChanged)
            return;
        ++heard;
        heardLocked += f.Song().HeldByThisThread() ? 1 : 0;
    });
    EXPECT_TRUE(edits.SetEvent(0, 0, "00", false));
    EXPECT_TRUE(edits.InsertRows(0, 0, 1));
    EXPECT_TRUE(edits.DeleteRows(0, 0, 1));
    f.session->Changes().Unsubscribe(id);
    EXPECT_EQ(heard, 3);
    EXPECT_EQ(heardLocked, 0) << "the player would wait while views answer";
}

}  // namespace
