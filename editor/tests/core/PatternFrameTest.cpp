// The pattern window's lists, the pattern dialog's rules, the New Pattern
// command after its dialog, and the accelerator table.
#include "PatternTestSupport.h"

#include "core/commands/Accelerators.h"
#include "core/pattern/NewPatternForm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace {

using Names = std::vector<std::string>;

// Each helper returns a reference to one of the frame's lists. The reference is only good while
// the fixture's frame is alive.
const CSortedEntryList& Machines(PatternFixture& f) { return f.frame->List(PatternFrameList::Machines); }
const CSortedEntryList& Waves(PatternFixture& f) { return f.frame->List(PatternFrameList::Waves); }
const CSortedEntryList& Patterns(PatternFixture& f) { return f.frame->List(PatternFrameList::Patterns); }

TEST(SortedEntryList, KeepsCaseInsensitiveOrderAndItsSelection)
{
    CSortedEntryList list;
    for (const char* name : {"beta", "Alpha", "gamma", "alpha", "Beta2"})
        list.Add(name);
    // The order ignores case. Names that differ only in case keep the order they were added, so
    // "Alpha" stays ahead of "alpha". A shorter prefix sorts first, so "beta" comes before
    // "Beta2".
    EXPECT_EQ(list.Entries(), (Names{"Alpha", "alpha", "beta", "Beta2", "gamma"}));
    // FindExact matches case as well as letters, so "ALPHA" finds nothing and returns -1.
    EXPECT_EQ(list.FindExact("ALPHA"), -1);
    EXPECT_EQ(list.FindExact("alpha"), 1);
    // FindPrefix ignores case and returns the first match in sorted order: "beta" at index 2.
    EXPECT_EQ(list.FindPrefix("BE"), 2);
    // Next from nothing selected goes to entry 1; previous needs a selection
    // past the first; both stop at the ends.
    EXPECT_FALSE(list.SelectPrevious());
    EXPECT_TRUE(list.SelectNext());
    EXPECT_EQ(list.Selected(), 1);
    list.Select(4);
    EXPECT_FALSE(list.SelectNext());
    // "aaa" sorts to index 0 and pushes "gamma" from 4 to 5, and the selected index moves with it.
    list.Add("aaa");  // the selection stays on its entry
    EXPECT_EQ(list.SelectedText(), "gamma");
    // Removing an entry above the selection shifts the index back to 4, still on "gamma".
    list.RemoveAt(0);
    EXPECT_EQ(list.SelectedText(), "gamma");
    // Removing the selected entry itself clears the selection.
    list.RemoveAt(list.Selected());
    EXPECT_EQ(list.Selected(), -1);
}

TEST(PatternFrame, TheMachineListFollowsTheSong)
{
    PatternFixture f;
    CHostMachine* beta = f.Add("Test Probe", "beta");
    CHostMachine* alpha = f.Add("Test Probe", "Alpha");
    // The fixture's song already holds "Master", which sorts among the added machines without
    // regard to case.
    EXPECT_EQ(Machines(f).Entries(), (Names{"Alpha", "beta", "Master"}));
    EXPECT_EQ(Machines(f).SelectedText(), "Alpha") << "a new machine is shown";
    EXPECT_EQ(f.editor.Machine(), alpha);

    // Renaming: the old entry goes, the new one comes and is shown.
    f.frame->ChooseMachine(Machines(f).FindExact("Master"));
    ASSERT_TRUE(f.session->Machines().RenameMachine(beta, "Zulu"));
    EXPECT_EQ(Machines(f).Entries(), (Names{"Alpha", "Master", "Zulu"}));
    // Master was chosen before the rename, yet the renamed machine becomes the shown one.
    EXPECT_EQ(f.editor.Machine(), beta);
    EXPECT_EQ(Machines(f).SelectedText(), "Zulu");

    // Ctrl+Down at the last entry changes nothing; Ctrl+Up goes back.
    f.Press(vkey::Down, true);
    EXPECT_EQ(f.editor.Machine(), beta);
    f.Press(vkey::Up, true);
    EXPECT_EQ(f.editor.Machine(), f.Master());

    // Removing another machine only drops its entry.
    ASSERT_TRUE(f.session->Machines().RemoveMachine(alpha));
    EXPECT_EQ(Machines(f).Entries(), (Names{"Master", "Zulu"}));
    // Master was shown when alpha went, so nothing else changes.
    EXPECT_EQ(f.editor.Machine(), f.Master());

    // The shown machine decides, whatever entry is selected.
    f.editor.ShowMachine(beta);
    ASSERT_EQ(Machines(f).SelectedText(), "Master");
    ASSERT_TRUE(f.session->Machines().RemoveMachine(beta));
    // Removing the shown machine puts Master back in the editor, even though the list's selection
    // never pointed at beta.
    EXPECT_EQ(f.editor.Machine(), f.Master());
    EXPECT_EQ(Machines(f).Entries(), (Names{"Master"}));
}

TEST(PatternFrame, PatternListNextAndPreviousShowThePatterns)
{
    PatternFixture f;
    f.Add("Test Probe", "Probe");
    for (const char* name : {"b", "A", "c"})
        f.NewPattern(name, 4);
    EXPECT_EQ(Patterns(f).Entries(), (Names{"A", "b", "c"}));
    // Each new pattern becomes the selected one, so the last one made ("c") is selected.
    EXPECT_EQ(Patterns(f).SelectedText(), "c");
    f.Press(vkey::KeypadPlus);  // at the last pattern: nothing
    EXPECT_EQ(f.editor.Pattern()->GetName(), "c");
    f.Press(vkey::KeypadMinus);
    f.Press(vkey::KeypadMinus);
    EXPECT_EQ(f.editor.Pattern()->GetName(), "A");
    // At the first pattern, KeypadMinus leaves "A" shown.
    f.Press(vkey::KeypadMinus);
    EXPECT_EQ(f.editor.Pattern()->GetName(), "A");
}

TEST(PatternFrame, TheWaveListFollowsTheWaveTable)
{
    PatternFixture f;
    f.Add("Vantrel Tracker", "Lead");
    CWaveTable& table = f.Song().GetWaveTable();
    ASSERT_TRUE(table.AllocWave(2, 8, "Kick"));
    ASSERT_TRUE(table.AllocWave(0, 8, "Bass"));
    ASSERT_TRUE(table.AllocWave(10, 8, "Snare"));
    // One change with value 0 is enough for the list to pick up all three waves allocated above.
    f.session->Changes().Publish(ValueChange(ChangeKind::WaveChanged, 0));
    // Each entry is the slot plus one as two hex digits, then the name: slot 2 gives "03", slot 10
    // gives "0B".
    EXPECT_EQ(Waves(f).Entries(), (Names{"01. Bass", "03. Kick", "0B. Snare"}));
    // Every added wave was selected in turn and made current.
    EXPECT_EQ(f.editor.CurrentWave(), 0x0B);

    // '<' and '>' walk the list.
    f.Type("<");
    // From "0B. Snare", '<' selects "03. Kick", so the current wave is 3.
    EXPECT_EQ(f.editor.CurrentWave(), 3);
    f.Type(">>>");
    EXPECT_EQ(f.editor.CurrentWave(), 0x0B);

    // The selected wave removed: entry 0 is selected and wave 1 is current.
    f.Type("<");
    // Slot 2 holds wave 3, which was selected by the '<' above. Its change is published with the
    // number 3.
    ASSERT_TRUE(table.ClearSlot(2));
    f.session->Changes().Publish(ValueChange(ChangeKind::WaveChanged, 3));
    EXPECT_EQ(Waves(f).Entries(), (Names{"01. Bass", "0B. Snare"}));
    EXPECT_EQ(Waves(f).Selected(), 0);
    // The current wave follows the text of entry 0, "01. Bass", so it becomes 1.
    EXPECT_EQ(f.editor.CurrentWave(), 1);
    // A wave refreshed in its slot comes back selected and current.
    ASSERT_TRUE(table.AllocWave(2, 8, "Hat"));
    f.session->Changes().Publish(ValueChange(ChangeKind::WaveChanged, 3));
    EXPECT_EQ(Waves(f).SelectedText(), "03. Hat");
    EXPECT_EQ(f.editor.CurrentWave(), 3);

    // '>' with nothing selected goes to the second entry. Removing the
    // selected first entry leaves none selected.
    f.frame->ClearWaves();
    for (const char* text : {"01. Bass", "02. Pad", "03. Hat", "04. Tom"})
        f.frame->AddWave(text);
    f.frame->ChooseWave(0);
    f.frame->RemoveWave(0);
    ASSERT_EQ(Waves(f).Entries(), (Names{"02. Pad", "03. Hat", "04. Tom"}));
    ASSERT_EQ(Waves(f).Selected(), -1);
    // With no selection, '>' moves to index 1, "03. Hat". The current wave, 3, is taken from that
    // entry's text.
    f.Type(">");
    EXPECT_EQ(Waves(f).SelectedText(), "03. Hat");
    EXPECT_EQ(f.editor.CurrentWave(), 3);
}

TEST(PatternDialog, ProposesNamesAndRemembersTheLength)
{
    PatternFixture f;
    CHostMachine* probe = f.Add("Test Probe", "Probe");
    for (const char* name : {"00", "01", "02"})
        f.NewPattern(name, 4);
    // With 00 to 02 taken, the proposed name is the next number, "03". The remembered length fills
    // in the length box.
    CNewPatternForm fresh(*probe, PatternDialogForm::New, {}, 0, f.editor.rememberedLength);
    EXPECT_EQ(fresh.InitialName(), "03");
    EXPECT_EQ(fresh.InitialLength(), "16");
    EXPECT_EQ(fresh.Caption(), "New Pattern");
    EXPECT_TRUE(fresh.LengthEditable());
    for (int n = 3; n < 100; ++n)
        f.Edits().NewPattern(probe, (n < 10 ? "0" : "") + std::to_string(n), 1);
    // Once 00 to 99 are all taken, the proposal goes on to three digits.
    EXPECT_EQ(CNewPatternForm(*probe, PatternDialogForm::New, {}, 0, "16").InitialName(), "100");

    f.Edits().NewPattern(probe, "Intro", 32);
    CNewPatternForm properties(*probe, PatternDialogForm::Properties, "Intro", 32, "64");
    EXPECT_EQ(properties.Caption(), "Pattern Properties");
    EXPECT_EQ(properties.InitialName(), "Intro");
    EXPECT_EQ(properties.InitialLength(), "32");
    // A name the pattern already has stays valid, and so does one that differs only in case. An
    // empty name is invalid, and so is a name another pattern uses.
    EXPECT_TRUE(properties.NameValid("Intro"));
    EXPECT_TRUE(properties.NameValid("intro")) << "another name in small letters";
    EXPECT_TRUE(properties.NameValid("Verse"));
    EXPECT_FALSE(properties.NameValid(""));
    EXPECT_FALSE(properties.NameValid("01"));

    // A copy keeps the source pattern's length of 48 and locks the box. The name proposal works as
    // for a new pattern.
    CNewPatternForm copy(*probe, PatternDialogForm::Copy, {}, 48, "64");
    EXPECT_EQ(copy.Caption(), "Create copy of pattern");
    EXPECT_FALSE(copy.LengthEditable());
    EXPECT_EQ(copy.InitialLength(), "48");
    EXPECT_EQ(copy.InitialName(), "100");

    // Valid lengths are 1 to 999. Leading spaces and trailing junk are allowed, but an empty text,
    // a negative number or one too big for an int is not.
    struct LengthCase {
        const char* text;
        bool valid;
    } lengths[] = {{"0", false},  {"1000", false}, {"abc", false}, {"", false},
                   {"999", true}, {"1", true},     {" 12x", true}, {"99999999999999999999", false},
                   {"-5", false}};
    for (const LengthCase& c : lengths)
        EXPECT_EQ(CNewPatternForm::LengthValid(c.text), c.valid) << c.text;
    // An out-of-range negative number clamps to INT_MIN, so it fails the range check.
    EXPECT_EQ(ParseLength("-99999999999"), INT_MIN);
    // The parser skips leading spaces, accepts a plus sign and stops at the first non-digit.
    EXPECT_EQ(ParseLength("  +42rows"), 42);
}

TEST(PatternDialog, TheNewPatternCommandMakesAndShowsThePatternOrSaysWhy)
{
    PatternFixture f;
    f.Add("Test Probe", "Probe");
    // CreatePattern returns the reason as text, or an empty string when the pattern was made.
    EXPECT_EQ(f.editor.CreatePattern("00", "1000"), "Invalid length");
    EXPECT_EQ(f.editor.CreatePattern("<mute>", "16"), "Invalid name");
    EXPECT_EQ(f.editor.CreatePattern("", "16"), "Invalid name");
    // A rejected request makes no pattern.
    EXPECT_EQ(f.editor.Machine()->patterns.size(), 0u);
    EXPECT_EQ(f.editor.CreatePattern("Verse", "24"), "");
    ASSERT_NE(f.editor.Pattern(), nullptr);
    EXPECT_EQ(f.editor.Pattern()->GetName(), "Verse");
    EXPECT_EQ(f.editor.Pattern()->GetRowCount(), 24);
    EXPECT_EQ(Patterns(f).SelectedText(), "Verse");
    // A second "Verse" is refused because the name is taken.
    EXPECT_EQ(f.editor.CreatePattern("Verse", "24"), "Invalid name");
    // The change reached every listener.
    std::vector<ChangeKind> kinds = f.Kinds();
    // Only the one successful create published PatternsChanged.
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), ChangeKind::PatternsChanged), 1);
}

TEST(Accelerators, ChordsNameTheirCommandsAndMenusShowThem)
{
    CAcceleratorTable table;
    // The fields after the key are, in order, Ctrl, Shift and Alt.
    table.Add({'N', true}, 57600);
    table.Add({vkey::Delete, false, true}, 57635);
    table.Add({vkey::Return, true, true}, 32806);
    table.Add({'M', false, false, true}, 32785);
    table.Add({vkey::KeypadPlus, true}, 32792);
    table.Add({'N', true}, 57601);  // the same chord again names the new command
    KeyInput key;
    key.key = 'N';
    key.ctrl = true;
    // The later Add for Ctrl+N replaced 57600 with 57601.
    EXPECT_EQ(table.Find(key), 57601);
    key.shift = true;
    // The modifiers must match exactly, so an extra Shift finds nothing.
    EXPECT_EQ(table.Find(key), -1);
    key = {};
    key.key = vkey::Delete;
    key.shift = true;
    EXPECT_EQ(table.Find(key), 57635);
    key.shift = false;
    EXPECT_EQ(table.Find(key), -1) << "a plain Delete is the views' own";
    EXPECT_EQ(table.ChordText(32806), "Ctrl+Shift+Return");
    EXPECT_EQ(table.ChordText(32785), "Alt+M");
    EXPECT_EQ(table.ChordText(32792), "Ctrl+Num +");
    // 57600 lost its chord to 57601, so it has no text.
    EXPECT_EQ(table.ChordText(57600), "");
}

}  // namespace
