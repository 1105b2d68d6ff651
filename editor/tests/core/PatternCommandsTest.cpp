// The pattern editor's pattern and track commands as the window runs them
// after its questions and dialogs: new, copy, properties, remove, add and
// delete a track, solo, and when each is enabled.
#include "PatternTestSupport.h"

#include "core/pattern/NewPatternForm.h"

#include <sequence/SeqTrack.h>
#include <songfile/SongSections.h>

#include <gtest/gtest.h>

namespace {

// Gl and Tr are short names for the global and track parameter groups, passed as the group
// argument to SetCell, Cell, MoveTo and GetColumnCount below.
constexpr int Gl = ParameterGroupGlobal;
constexpr int Tr = ParameterGroupTrack;

// Adds two readers of the window's pattern list to PatternFixture, so each test can check what the
// list holds and which entry is selected after a command.
struct CommandFixture : PatternFixture {
    std::vector<std::string> PatternList() const { return frame->List(PatternFrameList::Patterns).Entries(); }
    std::string SelectedPattern() const { return frame->List(PatternFrameList::Patterns).SelectedText(); }
};

TEST(PatternCommands, NewAndCopyRefuseBadLengthsAndTheHundredAndThirteenthPattern)
{
    CommandFixture f;
    CHostMachine* lead = f.Show("Vantrel Tracker", "Lead");
    // The length arrives as dialog text: "0" and "-3" give InvalidLengthText, while "999" is
    // accepted and becomes the shown pattern's row count.
    EXPECT_EQ(f.editor.CreatePattern("00", "0"), InvalidLengthText) << "no pattern of no rows from the dialog";
    EXPECT_EQ(f.editor.CreatePattern("00", "-3"), InvalidLengthText);
    EXPECT_EQ(f.editor.CreatePattern("00", "999"), "");
    EXPECT_EQ(f.editor.Pattern()->GetRowCount(), 999);
    // "00" already exists on this machine, so a copy under that name is refused with
    // InvalidPatternNameText.
    EXPECT_EQ(f.editor.CreateCopy("00"), InvalidPatternNameText) << "a name the machine has";

    // A copy of 48 rows with the values, shown at once under the first free name.
    ASSERT_EQ(f.editor.CreatePattern("01", "48"), "");
    // One value goes in the last row of track 0 and one in row 3 of the global column, so the copy
    // is checked at both ends and in both groups.
    f.SetCell(47, Tr, 0, 0, 0x53);
    f.SetCell(3, Gl, 0, 0, 0x07);
    // The form is built for a copy of a 48-row pattern. Its initial length is "48" and its initial
    // name is "02", because "00" and "01" are taken.
    CNewPatternForm form(*lead, PatternDialogForm::Copy, {}, 48, "16");
    EXPECT_EQ(form.InitialName(), "02");
    EXPECT_EQ(form.InitialLength(), "48");
    EXPECT_EQ(f.editor.CreateCopy(form.InitialName()), "");
    ASSERT_NE(f.editor.Pattern(), nullptr);
    EXPECT_EQ(f.editor.Pattern()->GetName(), "02");
    EXPECT_EQ(f.editor.Pattern()->GetRowCount(), 48);
    EXPECT_EQ(f.Cell(47, Tr, 0, 0), 0x53);
    EXPECT_EQ(f.Cell(3, Gl, 0, 0), 0x07);
    EXPECT_EQ(f.SelectedPattern(), "02");

    // A song file names only the first 112 patterns of a machine in its
    // sequence: the machine keeps to that many.
    for (int n = 3; n < songfile::MaxSequencedPatterns; ++n)
        ASSERT_EQ(f.editor.CreatePattern("p" + std::to_string(n), "4"), "") << n;
    ASSERT_EQ(lead->patterns.size(), static_cast<size_t>(songfile::MaxSequencedPatterns));
    // At the limit, new and copy both return TooManyPatternsText, and the size check afterwards
    // shows neither added a pattern.
    EXPECT_EQ(f.editor.CreatePattern("more", "4"), TooManyPatternsText);
    EXPECT_EQ(f.editor.CreateCopy("more"), TooManyPatternsText);
    EXPECT_EQ(lead->patterns.size(), static_cast<size_t>(songfile::MaxSequencedPatterns));
}

TEST(PatternCommands, PropertiesResizeAndRenameThePatternTheSequencePlays)
{
    CommandFixture f;
    CHostMachine* lead = f.Show("Vantrel Tracker", "Lead");
    CPattern* pattern = f.NewPattern("00", 64);
    ASSERT_NE(pattern, nullptr);
    CSeqTrack* track = f.Song().AddTrack(lead);
    // Row 0 of the sequence plays "00". After Play and one render tick, the pattern's playingTrack
    // is this track, which the resize below must release.
    ASSERT_TRUE(track->SetEvent(0, "00", true));
    f.session->Transport().Play();
    f.RenderTick();
    ASSERT_EQ(pattern->playingTrack.load(), track);
    // Three PageDowns and ten Downs leave the cursor on row 58 with the view past row 32, so
    // shrinking to 32 rows puts both out of range.
    f.Press(vkey::PageDown, 3);
    f.Press(vkey::Down, 10);
    ASSERT_EQ(f.editor.Cursor().row, 58);
    ASSERT_GT(f.editor.TopRow(), 32);

    // Only the length: the track lets go of the pattern, the cursor is on
    // the new last row and the view within the pattern.
    EXPECT_EQ(f.editor.ChangeProperties("00", "32"), "");
    EXPECT_EQ(pattern->GetRowCount(), 32);
    EXPECT_EQ(track->GetPlayState(), SeqPlayIdle);
    EXPECT_EQ(f.editor.Cursor().row, 31);
    // TopRow is held at 32 minus the visible row count or less, so the view stays inside the
    // shorter pattern.
    EXPECT_LE(f.editor.TopRow(), 32 - f.editor.VisibleRows());
    // 1000 rows gives InvalidLengthText, while 999 was accepted in the first test, so the length
    // stays 32.
    EXPECT_EQ(f.editor.ChangeProperties("00", "1000"), InvalidLengthText);
    EXPECT_EQ(pattern->GetRowCount(), 32);

    // Only the name: the pattern is re-keyed, in the list and the sequence.
    f.ClearChanges();
    EXPECT_EQ(f.editor.ChangeProperties("Verse", "32"), "");
    EXPECT_EQ(pattern->GetName(), "Verse");
    EXPECT_EQ(f.PatternList(), std::vector<std::string>{"Verse"});
    EXPECT_EQ(f.SelectedPattern(), "Verse");
    // The sequence event at row 0 now carries "Verse", so the track still names the renamed
    // pattern.
    EXPECT_EQ(track->Events()[0].name, "Verse");
    EXPECT_EQ(f.editor.ChangeProperties("<thru>", "32"), InvalidPatternNameText);
    EXPECT_EQ(pattern->GetName(), "Verse");
    // No change, no news.
    f.ClearChanges();
    EXPECT_EQ(f.editor.ChangeProperties("Verse", "32"), "");
    EXPECT_TRUE(f.Kinds().empty());
}

TEST(PatternCommands, RemovingShowsTheFirstPatternLeftOrNone)
{
    CommandFixture f;
    CHostMachine* lead = f.Show("Vantrel Tracker", "Lead");
    // The patterns are made in the order b, a, c. After c goes, the shown one is "a", the first in
    // the list, not "b", the first made.
    ASSERT_NE(f.NewPattern("b", 16), nullptr);
    ASSERT_NE(f.NewPattern("a", 16), nullptr);
    ASSERT_NE(f.NewPattern("c", 16), nullptr);
    f.editor.RemoveShownPattern();
    ASSERT_NE(f.editor.Pattern(), nullptr);
    EXPECT_EQ(f.editor.Pattern()->GetName(), "a");
    EXPECT_EQ(f.PatternList(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(f.SelectedPattern(), "a");
    f.editor.RemoveShownPattern();
    f.editor.RemoveShownPattern();
    EXPECT_EQ(f.editor.Pattern(), nullptr);
    EXPECT_TRUE(lead->patterns.empty());
    EXPECT_TRUE(f.PatternList().empty());
    EXPECT_FALSE(f.editor.HasPattern());
    // With no pattern shown, this call must return without touching the machine or the list.
    f.editor.RemoveShownPattern();  // nothing shown: nothing happens
}

TEST(PatternCommands, DeletingTheLastTrackPutsTheCursorOnACellThatIsLeft)
{
    CommandFixture f;
    CHostMachine* lead = f.Show("Vantrel Tracker", "Lead");
    f.session->Parameters().SetTrackCount(lead, 4);
    CPattern* first = f.NewPattern("00", 16);
    CPattern* second = f.NewPattern("01", 16);
    // The cursor sits on track 3, the last of four. Pressing B with the modifier twice sets
    // selection mode 2 before the track is removed.
    f.MoveTo(5, Tr, 3, 2, 1);
    f.Press('B', true);
    f.Press('B', true);
    ASSERT_EQ(f.editor.selection.mode, 2);
    // Deleting the last track shrinks every pattern of the machine, not only the shown one. The
    // cursor moves to the first global cell, and the selection start is cleared while its mode
    // stays.
    f.editor.DeleteLastTrack();
    EXPECT_EQ(lead->GetTrackCount(), 3);
    EXPECT_EQ(first->GetColumnCount(Tr), 3);
    EXPECT_EQ(second->GetColumnCount(Tr), 3);
    EXPECT_EQ(f.editor.Cursor().group, Gl);
    EXPECT_EQ(f.editor.Cursor().column, 0);
    EXPECT_EQ(f.editor.Cursor().param, 0);
    EXPECT_EQ(f.editor.selection.startRow, -1);
    EXPECT_EQ(f.editor.selection.mode, 2) << "the mode stays";
    EXPECT_TRUE(f.editor.CursorCellValid());

    // Within the type's range: 1..16 tracks.
    f.editor.DeleteLastTrack();
    f.editor.DeleteLastTrack();
    f.editor.DeleteLastTrack();
    EXPECT_EQ(lead->GetTrackCount(), 1);
    EXPECT_TRUE(f.editor.CursorCellValid());
    for (int i = 0; i < 20; ++i)
        f.editor.AddTrack();
    EXPECT_EQ(lead->GetTrackCount(), 16);
    EXPECT_EQ(second->GetColumnCount(Tr), 16);
}

TEST(PatternCommands, AMachineWithoutGlobalsThatLosesItsLastTrackTakesNoValue)
{
    CommandFixture f;
    // This machine type allows zero tracks and has no globals, so after the delete no cell is left
    // for the cursor.
    CHostMachine* tracks = f.Show("Test Tracks", "Tracks");  // no globals, 0..4 tracks of one byte
    f.session->Parameters().SetTrackCount(tracks, 1);
    CPattern* pattern = f.NewPattern("00", 8);
    ASSERT_NE(pattern, nullptr);
    f.MoveTo(2, Tr, 0, 0, 0);
    f.Press('B', true);
    // A block is copied before the track goes, so Paste has something to try and must still fail.
    f.editor.Copy();
    f.editor.DeleteLastTrack();
    ASSERT_EQ(tracks->GetTrackCount(), 0);
    ASSERT_EQ(pattern->GetColumnCount(Tr), 0);
    EXPECT_FALSE(f.editor.CursorCellValid());
    // Nothing the keys and commands do reaches a column that is gone.
    f.Type("5a.");
    f.Press(vkey::Insert);
    f.Press(vkey::Delete);
    f.Press('R', true);
    f.Press(vkey::KeypadPlus, false, true);
    EXPECT_FALSE(f.editor.Paste());
    f.editor.AddTrack();
    ASSERT_EQ(pattern->GetColumnCount(Tr), 1);
    EXPECT_TRUE(f.editor.CursorCellValid());
    EXPECT_EQ(f.Cell(2, Tr, 0, 0), 0xFF);
    f.Type("4");
    // Typing "4" writes 0x40 and moves the cursor down a row, so the value is read one row above
    // the cursor.
    EXPECT_EQ(f.Cell(f.editor.Cursor().row - 1, Tr, 0, 0), 0x40);
}

TEST(PatternCommands, SoloTogglesAndMovesAndTheCommandsKnowWhenTheyApply)
{
    CommandFixture f;
    CHostMachine* master = f.Master();
    CHostMachine* lead = f.Show("Vantrel Tracker", "Lead");
    CHostMachine* bass = f.Add("Test Probe", "Bass");
    CHostMachine* echo = f.Add("Test Effect", "Echo");

    f.Choose("Lead");
    EXPECT_FALSE(f.editor.HasPattern());
    EXPECT_FALSE(f.editor.CanChangeTracks()) << "no pattern shown";
    EXPECT_TRUE(f.editor.CanSolo());
    // Two toggles clear the solo, and a third solos Lead again. Toggling on Bass then moves the
    // solo to Bass.
    f.editor.ToggleSolo();
    EXPECT_EQ(f.Song().GetSoloMachine(), lead);
    EXPECT_TRUE(f.editor.IsSoloed());
    f.editor.ToggleSolo();
    EXPECT_EQ(f.Song().GetSoloMachine(), nullptr);
    f.editor.ToggleSolo();
    f.Choose("Bass");
    EXPECT_FALSE(f.editor.IsSoloed());
    f.editor.ToggleSolo();
    EXPECT_EQ(f.Song().GetSoloMachine(), bass);

    // An effect and the master have no solo; the master no tracks.
    f.Choose("Echo");
    ASSERT_EQ(f.editor.Machine(), echo);
    ASSERT_NE(f.NewPattern("00", 8), nullptr);
    EXPECT_FALSE(f.editor.CanSolo());
    EXPECT_TRUE(f.editor.CanChangeTracks());
    // Toggling on the effect leaves Bass soloed: the effect can change tracks but has no solo.
    f.editor.ToggleSolo();
    EXPECT_EQ(f.Song().GetSoloMachine(), bass);
    f.Choose("Master");
    ASSERT_EQ(f.editor.Machine(), master);
    ASSERT_NE(f.NewPattern("00", 8), nullptr);
    EXPECT_FALSE(f.editor.CanSolo());
    EXPECT_FALSE(f.editor.CanChangeTracks());
    // The master cannot change tracks, so AddTrack leaves its track count as it was.
    int tracks = master->GetTrackCount();
    f.editor.AddTrack();
    EXPECT_EQ(master->GetTrackCount(), tracks);
}

}  // namespace
