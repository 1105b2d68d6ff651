// The sequence editor's keys, characters and clicks.
#include "core/edits/SequenceEdits.h"
#include "core/sequence/SeqEditor.h"
#include "core/session/SongSession.h"

#include <hostmachine/HostMachine.h>
#include <song/Song.h>

#include <algorithm>

namespace sg = seqgrid;

namespace {

bool IsKeyCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

// A key with Alt held does nothing here. Every other key goes to OnKeyDown first, and its
// character, if it has one, then goes to OnChar. With Ctrl held the character is not passed on, so
// Ctrl+B sets the loop start and is not also typed as 'B'.
void CSeqEditor::OnKey(const KeyInput& key)
{
    if (key.alt)
        return;
    OnKeyDown(key);
    if (!key.ctrl && key.text)
        OnChar(key.text);
}

void CSeqEditor::OnKeyDown(const KeyInput& key)
{
    // Normalize runs before the track count is read, and with no tracks every key is ignored.
    Normalize();
    if (TrackCount() == 0)
        return;
    // With Ctrl held, the arrows swap tracks or step through the pattern list, and B and E set the
    // loop points. Any other Ctrl key is swallowed here and never reaches the plain keys below.
    if (key.ctrl) {
        switch (key.key) {
        case vkey::Right: SwapWithNeighbour(1); break;
        case vkey::Left: SwapWithNeighbour(-1); break;
        case vkey::Down: StepListChoice(1); break;
        case vkey::Up: StepListChoice(-1); break;
        case 'B': SetLoopStartAtCursor(); break;
        case 'E': SetLoopEndAtCursor(); break;
        default: break;
        }
        return;
    }
    switch (key.key) {
    // Delete and Insert work on step rows at the cursor position of the cursor track. PageDown and
    // PageUp move the cursor by PageRows times step positions.
    case vkey::Delete: Edits().DeleteRows(cursorTrack, cursorPosition, step); break;
    case vkey::Insert: Edits().InsertRows(cursorTrack, cursorPosition, step); break;
    case vkey::Down: MoveCursorDown(step); break;
    case vkey::PageDown: MoveCursorDown(PageRows * step); break;
    case vkey::Up: MoveCursorUp(step); break;
    case vkey::PageUp: MoveCursorUp(PageRows * step); break;
    case vkey::Right: MoveCursorRight(); break;
    case vkey::Left: MoveCursorLeft(); break;
    case vkey::Space: PlaceListChoice(); break;
    default: break;
    }
}

void CSeqEditor::OnChar(char character)
{
    Normalize();
    if (TrackCount() == 0)
        return;
    switch (character) {
    // '.' empties the event at the cursor and then moves down one step, just as placing an event
    // does.
    case '.':
        Edits().SetEvent(cursorTrack, cursorPosition, std::string(), false);
        MoveCursorDown(step);
        return;
    case '-': SetEventAtCursor(SeqMuteText); return;
    case ',': SetEventAtCursor(SeqBreakText); return;
    // The thru event exists only for an effect machine; on any other machine this key does
    // nothing.
    case '_':
        if (CursorMachine() && CursorMachine()->GetType() == MachineKindEffect)
            SetEventAtCursor(SeqThruText);
        return;
    default: break;
    }
    // Past the specials, only digits and ASCII letters place a pattern, by the key the list shows.
    // FindByKey gives the first match, and no match leaves the sequence unchanged.
    if (!IsKeyCharacter(character))
        return;
    if (std::string text = list.FindByKey(character); !text.empty())
        SetEventAtCursor(text);
}

void CSeqEditor::PlaceListChoice()
{
    // The list shows the specials by their own texts, so an item's text is
    // its event also for a pattern whose name begins with '<'.
    if (std::string text = list.ItemPattern(ListChoice()); !text.empty())
        SetEventAtCursor(text);
}

void CSeqEditor::StepListChoice(int offset)
{
    // The choice is kept per machine in the editor states, so each track's machine remembers its
    // own. A step past either end of the list is ignored rather than wrapped, and with no cursor
    // machine nothing happens.
    CHostMachine* machine = CursorMachine();
    if (!machine)
        return;
    int& choice = session.EditorStates().Of(machine).sequenceListChoice;
    const int next = choice + offset;
    if (next < 0 || next >= list.Count())
        return;
    choice = next;
    list.Select(choice);
    if (view)
        view->ListChanged();
}

void CSeqEditor::SwapWithNeighbour(int offset)
{
    // Nothing moves when the neighbour lies outside the tracks or the swap edit refuses. After a
    // swap the cursor follows the moved track to its new column.
    const int other = cursorTrack + offset;
    if (other < 0 || other >= TrackCount() || !Edits().SwapTracks(cursorTrack, other))
        return;
    if (offset > 0)
        MoveCursorRight();
    else
        MoveCursorLeft();
    InvalidateAll();
}

void CSeqEditor::SetLoopStartAtCursor()
{
    // Example: with loop 0..16, step 4 and the cursor at 20, the start becomes 20. The end is no
    // longer after it, so it becomes 24, and the song end grows to at least 24. A cursor already
    // at the loop start makes no edit.
    const CSong& song = session.Song();
    int loopStart = song.loopStart.load();
    int loopEnd = song.loopEnd.load();
    int songEnd = song.songEnd.load();
    if (loopStart != cursorPosition) {
        loopStart = cursorPosition;
        if (cursorPosition >= loopEnd)
            loopEnd = cursorPosition + step;
        songEnd = std::max(songEnd, loopEnd);
        Edits().SetLoop(loopStart, loopEnd, songEnd);
    }
    // The loop start is read again after the edit, so a play position before the new start jumps
    // to it.
    if (song.position.load() < song.loopStart.load())
        Edits().SetPlayPosition(song.loopStart.load(), false);
    LoopPointsSet();
}

void CSeqEditor::SetLoopEndAtCursor()
{
    const CSong& song = session.Song();
    int loopStart = song.loopStart.load();
    int loopEnd = song.loopEnd.load();
    int songEnd = song.songEnd.load();
    // Position 0 never becomes a loop end. The first press at a row moves the loop end there,
    // pulling the start back one step (not below 0) if it would not lie before it. A second press
    // at the same row moves the song end there instead: loop end 32 with song end 64 gives song
    // end 32.
    if (cursorPosition > 0) {
        if (loopEnd != cursorPosition) {
            loopEnd = cursorPosition;
            if (loopStart >= cursorPosition)
                loopStart = std::max(cursorPosition - step, 0);
            songEnd = std::max(songEnd, loopEnd);
            Edits().SetLoop(loopStart, loopEnd, songEnd);
        } else if (songEnd != cursorPosition) {
            // The loop end lies at the cursor already: the song ends there.
            songEnd = cursorPosition;
            if (loopStart >= loopEnd)
                loopStart = std::max(loopEnd - step, 0);
            Edits().SetLoop(loopStart, loopEnd, songEnd);
        }
    }
    // A play position past the new loop end restarts at the loop start.
    if (song.position.load() > song.loopEnd.load())
        Edits().SetPlayPosition(song.loopStart.load(), false);
    LoopPointsSet();
}

void CSeqEditor::LoopPointsSet()
{
    // Both loop-key handlers end here, redrawing the whole view and updating the play line.
    InvalidateAll();
    UpdatePlayLine();
}

void CSeqEditor::OnLButtonDown(int x, int y)
{
    Normalize();
    if (TrackCount() == 0)
        return;
    // Both truncate toward zero: a click left of the first column counts
    // as column 0, one just above the first row as row 0.
    const int column = (x - sg::PositionLineX) / sg::ColumnWidth;
    const int row = (y - sg::RowTop) / sg::RowHeight;
    const int track = firstTrack + column;
    // The clicked row is counted in step units from the first shown position, in 64 bits so row
    // times step cannot overflow before the checks. Clicks below the shown rows, right of the last
    // track or past LastPosition are ignored.
    const long long position = firstPosition + static_cast<long long>(row) * step;
    if (track >= TrackCount() || position < firstPosition ||
        position >= firstPosition + static_cast<long long>(visibleRows) * step || position > LastPosition)
        return;
    // A click at or right of CursorClickX moves the cursor. The pattern list is rebuilt only when
    // the track differs from the one last drawn.
    if (x >= sg::CursorClickX) {
        cursorTrack = track;
        cursorPosition = static_cast<int>(position);
        if (cursorTrack != drawnCursorTrack)
            UpdatePatternList();
        UpdateCursor();
        return;
    }
    const CSong& song = session.Song();
    const int loopEnd = song.loopEnd.load();
    // A click in the position column sets the play position, held within the loop: with loop
    // 16..64, a click at 8 plays from 16 and one at 80 plays from 64.
    int played = std::max(static_cast<int>(position), song.loopStart.load());
    if (played >= loopEnd)
        played = loopEnd;
    Edits().SetPlayPosition(played, true);
}
