// The pattern editor's keys: the dispatch of a key press, the cursor
// movement digit by digit through parameters, columns and groups, value
// entry by the cursor parameter's type, and Insert and Delete of rows.
#include "core/edits/PatternEdits.h"
#include "core/pattern/NoteKeys.h"
#include "core/pattern/PatternEditor.h"

#include <hostmachine/HostMachine.h>
#include <pattern/Pattern.h>
#include <song/Song.h>

#include <algorithm>

void CPatternEditor::OnKey(const KeyInput& key)
{
    // Alt chords belong to the frame's lists and the menus.
    if (key.alt)
        return;
    // Every press that is not an Alt chord goes to OnKeyDown first. Its character, if there is one
    // and Ctrl is not held, then goes to OnChar, so a single press can act twice: once by key code
    // and once by character.
    OnKeyDown(key);
    if (!key.ctrl && key.text)
        OnChar(key.text);
}

void CPatternEditor::OnKeyDown(const KeyInput& key)
{
    // Shift pressed by itself moves nothing. It only sets selectionBegins.
    if (key.key == vkey::Shift) {
        selectionBegins = true;
        return;
    }
    if (key.ctrl) {
        switch (key.key) {
        case vkey::Up: frame.PrevMachine(); break;
        case vkey::Down: frame.NextMachine(); break;
        case 'B': MarkBlockBegin(); break;
        case 'E': MarkBlockEnd(); break;
        case 'U': Unmark(); break;
        case 'I':
            Interpolate(selection.group, selection.column, selection.param, selection.startRow, selection.endRow);
            break;
        case 'R': Randomize(); break;
        default: break;
        }
        return;
    }
    // homeStage counts Home presses in a row. Any unshifted key other than Home starts the count
    // again, but Shift chords leave it as it is.
    if (!key.shift && key.key != vkey::Home)
        homeStage = 0;
    if (!Pattern())
        return;
    // Shifted keys end here and never reach value entry.
    if (key.shift) {
        switch (key.key) {
        case vkey::Tab: PrevTrack(); break;
        case vkey::Down: SelectDown(); break;
        case vkey::Up: SelectUp(); break;
        case vkey::KeypadMinus: Transpose(-1); break;
        case vkey::KeypadPlus: Transpose(1); break;
        default: break;
        }
        return;
    }
    // Unshifted keypad minus and plus step through the patterns, while shifted they transpose. End
    // does nothing, and every other key goes to EnterValue, which reads it by the cursor
    // parameter's type.
    switch (key.key) {
    case vkey::KeypadMinus: frame.PrevPattern(); break;
    case vkey::KeypadPlus: frame.NextPattern(); break;
    case vkey::Tab: NextTrack(); break;
    case vkey::Right: CursorRight(); break;
    case vkey::Left: CursorLeft(); break;
    case vkey::Down: CursorDown(1); break;
    case vkey::Up: CursorUp(1); break;
    case vkey::PageDown: CursorDown(PageRows); break;
    case vkey::PageUp: CursorUp(PageRows); break;
    case vkey::Delete: DeleteRow(); break;
    case vkey::Insert: InsertRow(); break;
    case vkey::Home: OnHome(); break;
    case vkey::End: break;
    default: EnterValue(key); break;
    }
}

void CPatternEditor::OnChar(char character)
{
    switch (character) {
    case '.': ClearValue(); break;
    case '<': frame.PrevWave(); break;
    case '>': frame.NextWave(); break;
    // The base octave is kept between 0 and OctaveMax, and the frame is given the new value so its
    // octave display follows.
    case '*':
        if (machine && BaseOctave() < OctaveMax) {
            SetBaseOctave(BaseOctave() + 1);
            frame.SetOctave(BaseOctave());
        }
        break;
    case '/':
        if (machine && BaseOctave() > 0) {
            SetBaseOctave(BaseOctave() - 1);
            frame.SetOctave(BaseOctave());
        }
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Cursor movement

void CPatternEditor::CursorDown(int n)
{
    CPattern* pattern = Pattern();
    if (!pattern)
        return;
    // A pattern of no rows keeps the cursor on row 0, which no entry writes.
    cursor.row = std::max(std::min(cursor.row + n, pattern->GetRowCount() - 1), 0);
    // Scrolls by the same n as the move, so a page move keeps the cursor at the same place on
    // screen. ScrollDown stops topRow at the last full page.
    if (cursor.row >= topRow + visibleRows)
        ScrollDown(n);
    UpdateCursor();
}

void CPatternEditor::CursorUp(int n)
{
    if (!Pattern())
        return;
    cursor.row = std::max(cursor.row - n, 0);
    if (cursor.row < topRow)
        ScrollUp(n);
    UpdateCursor();
}

void CPatternEditor::CursorRight()
{
    if (!CursorCellValid())
        return;
    CPattern& pattern = *Pattern();
    PatternCursor& c = cursor;
    // Moves through the smallest unit first: digit, then parameter, then column, then group. From
    // the last digit of the last parameter of a group's last column, the cursor goes to column 0,
    // parameter 0, digit 0 of the next usable group. If there is none, NextGroup returns the same
    // group and nothing moves.
    if (c.digit < patterngrid::Digits(ParamDescOf(c.group, c.param)->type) - 1) {
        ++c.digit;
    } else if (c.param < pattern.GetParamCount(c.group) - 1) {
        ++c.param;
        c.digit = 0;
    } else if (c.column < pattern.GetColumnCount(c.group) - 1) {
        ++c.column;
        c.param = c.digit = 0;
    } else {
        int group = NextGroup(c.group);
        if (group == c.group)
            return;
        c.group = group;
        c.column = c.param = c.digit = 0;
    }
    ScrollToCursorColumn();
    UpdateCursor();
}

void CPatternEditor::CursorLeft()
{
    if (!CursorCellValid())
        return;
    CPattern& pattern = *Pattern();
    PatternCursor& c = cursor;
    // Index of the rightmost digit that the parameter's type shows.
    auto lastDigit = [&](int group, int param) { return patterngrid::Digits(ParamDescOf(group, param)->type) - 1; };
    if (c.digit > 0) {
        --c.digit;
    } else if (c.param > 0) {
        --c.param;
        c.digit = lastDigit(c.group, c.param);
    } else if (c.column > 0) {
        --c.column;
        c.param = pattern.GetParamCount(c.group) - 1;
        c.digit = lastDigit(c.group, c.param);
    } else {
        int group = PrevGroup(c.group);
        if (group == c.group)
            return;
        c.group = group;
        c.column = pattern.GetColumnCount(group) - 1;
        c.param = pattern.GetParamCount(group) - 1;
        c.digit = lastDigit(group, c.param);
    }
    ScrollToCursorColumn();
    UpdateCursor();
}

void CPatternEditor::StepTrack(bool next)
{
    if (!CursorCellValid())
        return;
    int last = Pattern()->GetColumnCount(cursor.group) - 1;
    // Tab moves by whole columns and always lands on the first digit of the first parameter.
    if (next ? cursor.column < last : cursor.column > 0) {
        cursor.column += next ? 1 : -1;
    } else {
        // Into the next or previous usable group, at its first column.
        int group = next ? NextGroup(cursor.group) : PrevGroup(cursor.group);
        if (group == cursor.group)
            return;
        cursor.group = group;
        cursor.column = 0;
    }
    cursor.param = cursor.digit = 0;
    ScrollToCursorColumn();
    UpdateCursor();
}

void CPatternEditor::NextTrack() { StepTrack(true); }

void CPatternEditor::PrevTrack() { StepTrack(false); }

void CPatternEditor::OnHome()
{
    if (!Pattern())
        return;
    // Each press in a row jumps further. The first goes to the column's first parameter and the
    // second to the group's first column. The third goes to the first usable group, and the fourth
    // also goes to row 0 with the view at the top. Later presses stay at stage 4, which changes
    // nothing but re-scrolling.
    switch (homeStage) {
    case 0: cursor.param = cursor.digit = 0; break;
    case 1: cursor.column = cursor.param = cursor.digit = 0; break;
    case 2:
    case 3:
        // NextGroup(-1) scans every group from 0 upward and returns -1 when none is usable, which
        // leaves the cursor's group unchanged.
        if (int group = NextGroup(-1); group >= 0) {
            cursor.group = group;
            cursor.column = cursor.param = cursor.digit = 0;
        }
        if (homeStage == 3) {
            cursor.row = topRow = 0;
            UpdateScrollBar();
            InvalidateAll();
        }
        break;
    default: break;
    }
    homeStage = std::min(homeStage + 1, 4);
    ScrollToCursorColumn();
    UpdateCursor();
}

// ---------------------------------------------------------------------------
// Value entry

void CPatternEditor::EnterValue(const KeyInput& key)
{
    if (!CursorCellValid())
        return;
    // A key code from '0' to '9' gives both digit and hex. 'A' to 'F' give hex 10 to 15 only, so
    // key 'C' gives hex 12 and digit -1.
    int digit = vkey::IsDigit(key.key) ? key.key - '0' : -1;
    int hex = digit >= 0 ? digit : key.key >= 'A' && key.key <= 'F' ? key.key - 'A' + 10 : -1;
    switch (ParamDescOf(cursor.group, cursor.param)->type) {
    // In a note cell, digit 0 reads '1' as note-off before trying the note keys, which are found
    // by scan code. Digit 1 takes an octave digit.
    case ParamTypeNote:
        if (cursor.digit == 0 && key.key == '1')
            EnterNoteOff();
        else if (cursor.digit == 0 && notekeys::IndexOf(key.scanCode) >= 0)
            EnterNote(notekeys::IndexOf(key.scanCode));
        else if (cursor.digit == 1 && digit >= 0)
            EnterOctave(digit);
        break;
    case ParamTypeSwitch:
        // A switch takes only the digits 0 and 1.
        if (digit == 0 || digit == 1)
            EnterSwitch(digit);
        break;
    case ParamTypeByte:
        if (hex >= 0)
            EnterByteDigit(hex);
        break;
    case ParamTypeWord:
        if (hex >= 0)
            EnterWordDigit(hex);
        break;
    default: break;
    }
}

void CPatternEditor::Store(int row, int group, int column, int param, int value)
{
    edits.SetValue(Pattern(), row, group, column, param, value);
}

int CPatternEditor::FollowerOf(int group, int param) const
{
    const CParamDesc* next = ParamDescOf(group, param + 1);
    // ParamDescOf returns null past the last parameter, so a note in the last parameter has no
    // follower.
    return next && (next->flags & ParamFlagWave) != 0 ? param + 1 : -1;
}

void CPatternEditor::StoreFollower(int value)
{
    // Stored by the follower's own width: a Word wave parameter gets the
    // whole number, not one byte of it.
    if (int follower = FollowerOf(cursor.group, cursor.param); follower >= 0)
        Store(cursor.row, cursor.group, cursor.column, follower, value);
}

void CPatternEditor::EnterNote(int keyIndex)
{
    if (!CursorCellValid())
        return;
    // The note comes from the key and the base octave. The following wave parameter, if there is
    // one, gets the current wave, and then the cursor steps EditStep rows down.
    Store(cursor.row, cursor.group, cursor.column, cursor.param, notekeys::NoteFor(keyIndex, BaseOctave()));
    StoreFollower(CurrentWave());
    CursorDown(EditStep);
}

void CPatternEditor::EnterOctave(int octave)
{
    if (!CursorCellValid())
        return;
    int note = Value(cursor.row, cursor.group, cursor.column, cursor.param);
    // Only the high nibble is replaced. With a note of 0x25 and octave 3, the result is 0x35.
    // Empty and note-off cells are left unchanged, but the cursor still steps.
    if (note != NoteNone && note != NoteOff)
        Store(cursor.row, cursor.group, cursor.column, cursor.param, (octave << 4) | (note & 0x0F));
    CursorDown(EditStep);
}

void CPatternEditor::EnterNoteOff()
{
    if (!CursorCellValid())
        return;
    Store(cursor.row, cursor.group, cursor.column, cursor.param, NoteOff);
    // A note-off also empties the following wave parameter by writing 0 to it.
    StoreFollower(0);
    CursorDown(EditStep);
}

void CPatternEditor::EnterSwitch(int value)
{
    if (!CursorCellValid())
        return;
    Store(cursor.row, cursor.group, cursor.column, cursor.param, value);
    CursorDown(EditStep);
}

void CPatternEditor::EnterNibble(int digit, int shift, int mask, bool waveStep)
{
    const CParamDesc& desc = *ParamDescOf(cursor.group, cursor.param);
    int stored = Value(cursor.row, cursor.group, cursor.column, cursor.param);
    // An empty cell starts from the digit alone, with the other nibbles at zero. Otherwise only
    // the nibble at shift is replaced. For a stored 0x3A, digit 7 and shift 4, the result is (0x3A
    // & ~0xF0) | 0x70 = 0x7A. The result is then clamped to the parameter's range.
    int value = stored == desc.noValue ? digit << shift : ((stored & ~(0xF << shift)) | (digit << shift)) & mask;
    if (value < desc.minValue)
        value = desc.minValue;
    if (value > desc.maxValue)
        value = desc.maxValue;
    Store(cursor.row, cursor.group, cursor.column, cursor.param, value);
    // For a wave parameter, a typed value that names an existing table entry (the table is indexed
    // from value - 1) becomes the current wave and the frame's selected wave.
    if (waveStep && (desc.flags & ParamFlagWave) != 0 && song.GetWaveTable().Wave(value - 1)) {
        SetCurrentWave(value);
        frame.SelectWave(value);
    }
    CursorDown(EditStep);
}

void CPatternEditor::EnterByteDigit(int digit)
{
    // Cursor digit 0 writes the high nibble of a byte, and digit 1 writes the low nibble.
    if (CursorCellValid())
        EnterNibble(digit, cursor.digit == 0 ? 4 : 0, 0xFF, true);
}

void CPatternEditor::EnterWordDigit(int digit)
{
    // Cursor digits 0 to 3 map to shifts 12, 8, 4 and 0. Typing into a word never changes the
    // current wave.
    if (CursorCellValid())
        EnterNibble(digit, (3 - cursor.digit) * 4, 0xFFFF, false);
}

void CPatternEditor::ClearValue()
{
    if (!CursorCellValid())
        return;
    const CParamDesc& desc = *ParamDescOf(cursor.group, cursor.param);
    // Each type gets its own empty marker. Clearing a note also empties its following wave
    // parameter.
    switch (desc.type) {
    case ParamTypeNote:
        Store(cursor.row, cursor.group, cursor.column, cursor.param, NoteNone);
        StoreFollower(0);
        break;
    case ParamTypeSwitch: Store(cursor.row, cursor.group, cursor.column, cursor.param, SwitchNoValue); break;
    case ParamTypeByte:
    case ParamTypeWord:
        Store(cursor.row, cursor.group, cursor.column, cursor.param, CPatternEdits::NoValueOf(desc));
        break;
    default: break;
    }
    CursorDown(EditStep);
}

void CPatternEditor::DeleteRow()
{
    // The cursor's group, column and row are passed to the edit. The cursor itself does not move.
    if (CursorCellValid())
        edits.DeleteRow(Pattern(), cursor.group, cursor.column, cursor.row);
}

void CPatternEditor::InsertRow()
{
    if (CursorCellValid())
        edits.InsertRow(Pattern(), cursor.group, cursor.column, cursor.row);
}
