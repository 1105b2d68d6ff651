// The pattern editor's state: what is shown, what the change stream tells,
// the play line, the cursor's redraw and the status texts. The grid's
// geometry and scrolling are in PatternEditorLayout.cpp, keys and value
// entry in PatternEditorKeys.cpp.
#include "core/pattern/PatternEditor.h"

#include "core/edits/PatternEdits.h"
#include "core/pattern/PatternText.h"

#include <graph/CurrentMachine.h>
#include <hostmachine/HostMachine.h>
#include <pattern/Pattern.h>
#include <sequence/SeqTrack.h>
#include <song/Song.h>

#include <algorithm>

using patterngrid::PixelRect;

// Keeps references to the song, the per-machine states, the edit objects and the frame. No machine
// is shown and no view is attached until ShowMachine and SetView run, so each view call below
// checks view first.
CPatternEditor::CPatternEditor(CSong& song, CMachineEditorStates& states, CPatternEdits& edits,
                               CMachineEdits& machineEdits, CParameterEdits& parameterEdits, IPatternFrame& frame)
    : song(song), states(states), edits(edits), machineEdits(machineEdits), parameterEdits(parameterEdits),
      frame(frame)
{
}

// The per-machine state is looked up by the shown machine; it is null while no machine is shown.
MachineEditorState* CPatternEditor::State() const { return machine ? &states.Of(machine) : nullptr; }

CPattern* CPatternEditor::Pattern() const
{
    MachineEditorState* state = State();
    return state ? state->currentPattern : nullptr;
}

// Negative sizes count as zero. The visible rows and characters are whole cells right of and below
// the header, and both are kept at 0 or more.
void CPatternEditor::SetClientSize(int width, int height)
{
    clientWidth = std::max(width, 0);
    clientHeight = std::max(height, 0);
    // A client smaller than the header and row numbers shows nothing.
    visibleRows = std::max((clientHeight - patterngrid::GridTop) / patterngrid::RowHeight, 0);
    visibleWidth = std::max((clientWidth - patterngrid::GridLeft) / patterngrid::CharWidth, 0);
    // A band below the new height would lie outside the client, so it is dropped (-1).
    if (playLineY >= clientHeight)
        playLineY = -1;
    UpdateScrollBar();
}

void CPatternEditor::InvalidateAll()
{
    // The band belongs to the old picture; the next play line update puts
    // it where the playing row is now.
    playLineY = -1;
    // A full repaint draws the cursor where it is now, so the next UpdateCursor must invalidate
    // from here, not from an older cell.
    drawnCursor = cursor;
    if (view)
        view->InvalidateAll();
}

void CPatternEditor::Forget()
{
    // The machine is cleared before anything else, so the old machine's state is neither saved
    // into nor read.
    machine = nullptr;
    playLineY = -1;
    selection.mode = 0;
    InvalidateAll();
    UpdateScrollBar();
}

// ---------------------------------------------------------------------------
// The machine and the pattern shown

void CPatternEditor::SavePlace()
{
    // Stores the cursor and scroll place in the shown machine's own state, so they come back when
    // that machine is shown again.
    if (MachineEditorState* state = State()) {
        state->patternPlace.cursor = cursor;
        state->patternPlace.topRow = topRow;
        state->patternPlace.firstGroup = firstGroup;
        state->patternPlace.firstColumn = firstColumn;
    }
}

void CPatternEditor::RestorePlace()
{
    const PatternPlace& place = State()->patternPlace;
    cursor = drawnCursor = place.cursor;
    topRow = place.topRow;
    firstGroup = place.firstGroup;
    firstColumn = place.firstColumn;
}

void CPatternEditor::SetMachine(const std::string& name) { ShowMachine(song.FindMachine(name)); }

void CPatternEditor::ShowMachine(CHostMachine* shown)
{
    // The place is saved into the old machine's state before machine changes; RestorePlace then
    // reads the new machine's state.
    SavePlace();
    machine = shown;
    selection.mode = 0;
    if (machine) {
        RestorePlace();
        // A machine without global parameters cannot hold the cursor in the global group, so it
        // moves to the track group. drawnCursor moves too, so no later invalidation targets a
        // group that is not drawn.
        if (cursor.group == ParameterGroupGlobal && machine->GetLayout().numGlobalParameters == 0)
            cursor.group = drawnCursor.group = ParameterGroupTrack;
        frame.SetOctave(BaseOctave());
        frame.SelectWave(CurrentWave());
    }
    // FillPatterns leaves nothing selected. SetPattern with the state's remembered pattern then
    // selects it again and fits the cursor to it.
    FillPatternList();
    if (CPattern* pattern = Pattern())
        SetPattern(pattern->GetName());
    UpdateScrollBar();
    UpdateStatus();
    InvalidateAll();
}

void CPatternEditor::FillPatternList()
{
    std::vector<std::string> names;
    if (machine) {
        for (const auto& [name, pattern] : machine->patterns)
            names.push_back(name);
    }
    frame.FillPatterns(names);
}

void CPatternEditor::SetPattern(const std::string& name)
{
    MachineEditorState* state = State();
    if (!state)
        return;
    // An empty name, or one the machine lacks, clears the current pattern and leaves an empty
    // grid.
    CPattern* pattern = name.empty() ? nullptr : machine->FindPattern(name);
    if (!pattern) {
        state->currentPattern = nullptr;
        UpdateScrollBar();
        InvalidateAll();
        return;
    }
    // A row past the new pattern's end restarts at the top instead of being clamped to the last
    // row. For example, a cursor on row 40 switched to a 16-row pattern goes to row 0, with topRow
    // 0.
    if (cursor.row >= pattern->GetRowCount())
        cursor.row = drawnCursor.row = topRow = 0;
    state->currentPattern = pattern;
    NormalizeCursor();
    frame.SelectPattern(name);
    UpdateScrollBar();
    UpdateStatus();
    InvalidateAll();
}

void CPatternEditor::NormalizeCursor()
{
    CPattern* pattern = Pattern();
    if (!pattern)
        return;
    const int rows = pattern->GetRowCount();
    // The max keeps the upper bound at 0 for a pattern with no rows, so the clamp range stays
    // valid.
    cursor.row = std::clamp(cursor.row, 0, std::max(rows - 1, 0));
    if (!IsUsableGroup(cursor.group)) {
        // No usable group at all: the cursor rests where it is, and every
        // value operation sees that its cell is not valid.
        if (int group = NextGroup(-1); group >= 0) {
            cursor.group = group;
            cursor.column = cursor.param = cursor.digit = 0;
        }
    }
    if (IsUsableGroup(cursor.group)) {
        // Column, parameter and digit are each clamped to what the group now holds. A digit past
        // the new parameter's width lands on its last digit.
        cursor.column = std::clamp(cursor.column, 0, pattern->GetColumnCount(cursor.group) - 1);
        cursor.param = std::clamp(cursor.param, 0, pattern->GetParamCount(cursor.group) - 1);
        int digits = patterngrid::Digits(ParamDescOf(cursor.group, cursor.param)->type);
        cursor.digit = std::clamp(cursor.digit, 0, digits - 1);
    }
    // Scrolling is clamped after the cursor. firstGroup stays within the three groups 0..2.
    topRow = std::clamp(topRow, 0, ScrollMax());
    firstGroup = std::clamp(firstGroup, 0, 2);
    firstColumn = std::clamp(firstColumn, 0, std::max(pattern->GetColumnCount(firstGroup) - 1, 0));
    drawnCursor = cursor;
}

// Without a shown machine the defaults are octave 4 and wave 1; the setters below then do nothing.
int CPatternEditor::BaseOctave() const
{
    MachineEditorState* state = State();
    return state ? state->baseOctave : 4;
}

int CPatternEditor::CurrentWave() const
{
    MachineEditorState* state = State();
    return state ? state->currentWave : 1;
}

void CPatternEditor::SetBaseOctave(int octave)
{
    if (MachineEditorState* state = State())
        state->baseOctave = std::clamp(octave, 0, OctaveMax);
}

void CPatternEditor::SetCurrentWave(int wave)
{
    if (MachineEditorState* state = State())
        state->currentWave = wave;
}

// ---------------------------------------------------------------------------
// What the change stream tells

void CPatternEditor::OnColumnsRemoved(const CHostMachine* changed)
{
    // For the shown machine, the cursor and the first visible column jump to column 0 of the group
    // NextGroup gives after the input group. UpdateCursor invalidates the old cell while
    // drawnCursor still points at it.
    if (changed == machine && Pattern()) {
        cursor.group = firstGroup = NextGroup(ParameterGroupInput);
        cursor.column = firstColumn = cursor.param = cursor.digit = 0;
        UpdateCursor();
        InvalidateAll();
        return;
    }
    // Another machine's saved place is reset instead, so showing it again does not put the cursor
    // on a removed column.
    MachineEditorState* state = states.Find(changed);
    if (!state || !state->currentPattern)
        return;
    int group = changed->GetLayout().numGlobalParameters > 0 ? ParameterGroupGlobal : ParameterGroupTrack;
    PatternPlace& place = state->patternPlace;
    place.cursor.group = place.firstGroup = group;
    place.cursor.column = place.firstColumn = place.cursor.param = place.cursor.digit = 0;
}

void CPatternEditor::OnLayoutChanged(const CHostMachine* changed)
{
    if (changed != machine || !Pattern())
        return;
    NormalizeCursor();
    UpdateScrollBar();
    UpdateStatus();
    InvalidateAll();
}

void CPatternEditor::OnPatternsChanged(const CHostMachine* changed)
{
    // A pattern that is no longer the machine's is let go unread.
    if (MachineEditorState* state = states.Find(changed); state && state->currentPattern) {
        const auto& patterns = changed->patterns;
        bool kept = std::any_of(patterns.begin(), patterns.end(),
                                [&](const auto& entry) { return entry.second == state->currentPattern; });
        if (!kept)
            state->currentPattern = nullptr;
    }
    if (changed != machine)
        return;
    FillPatternList();
    if (CPattern* pattern = Pattern()) {
        // The list was refilled with nothing selected, so the kept pattern is selected again.
        frame.SelectPattern(pattern->GetName());
        NormalizeCursor();
    }
    UpdateScrollBar();
    UpdateStatus();
    InvalidateAll();
}

void CPatternEditor::OnCellsChanged(const CHostMachine* changed, int row, int rows, int group, int column)
{
    CPattern* pattern = Pattern();
    if (changed != machine || !pattern || !view)
        return;
    int from = std::max(row, topRow);
    int to = std::min(rows > 0 ? row + rows : pattern->GetRowCount(), topRow + visibleRows);
    if (from >= to)
        return;
    PixelRect rect{0, patterngrid::LineY(from - topRow), clientWidth, patterngrid::LineY(to - topRow)};
    // With a column given, only that column's characters are invalidated. A column before the
    // first visible one (x = -1), or one past the visible width, repaints nothing.
    if (column >= 0) {
        int x = ColumnX(group, column);
        if (x < 0 || x >= visibleWidth)
            return;
        rect.left = patterngrid::CharX(x);
        rect.right = patterngrid::CharX(x + WidthOf(group));
    }
    view->InvalidateRect(rect);
    // The status is refreshed only when the cursor row lies in the changed, visible range.
    if (cursor.row >= from && cursor.row < to)
        UpdateStatus();
}

// ---------------------------------------------------------------------------
// The play line

void CPatternEditor::DrawPlayLine(int y)
{
    // An unchanged band repaints nothing, so calling this on every tick costs nothing while the
    // row stays.
    if (y == playLineY)
        return;
    // The old band is invalidated first so that it is erased. A y outside the client leaves no
    // band at all.
    if (playLineY >= 0 && view)
        view->InvalidateRect(PlayBandRect(playLineY));
    playLineY = -1;
    if (y >= 0 && y < clientHeight) {
        playLineY = y;
        if (view)
            view->InvalidateRect(PlayBandRect(y));
    }
}

void CPatternEditor::UpdatePlayLine()
{
    // No band while nothing plays the pattern or its row is above the top
    // row; DrawPlayLine does nothing when the band stays where it is.
    CPattern* pattern = Pattern();
    // The player thread moves the playing track, so it is read with an atomic load.
    CSeqTrack* track = pattern ? pattern->playingTrack.load() : nullptr;
    int y = -1;
    if (track && track->GetPlayState() != SeqPlayIdle) {
        // For example, playing row 20 with topRow 16 gives 4 * RowHeight + GridTop. Rows above the
        // top row give a y below PlayBandMinY and no band.
        int bandY = (track->GetRow() - topRow) * patterngrid::RowHeight + patterngrid::GridTop;
        if (bandY >= patterngrid::PlayBandMinY)
            y = bandY;
    }
    DrawPlayLine(y);
}

// ---------------------------------------------------------------------------
// The cursor and the status bar

void CPatternEditor::UpdateCursor()
{
    if (view) {
        // Empty rectangles (cells off screen) are skipped. The old cell is repainted without the
        // cursor and the new one with it.
        if (PixelRect old = CellRect(drawnCursor.row, drawnCursor.group, drawnCursor.column, drawnCursor.param);
            !old.IsEmpty())
            view->InvalidateRect(old);
        if (PixelRect now = CellRect(cursor.row, cursor.group, cursor.column, cursor.param); !now.IsEmpty())
            view->InvalidateRect(now);
    }
    drawnCursor = cursor;
    UpdateStatus();
}

std::array<std::string, 3> CPatternEditor::StatusTexts() const
{
    std::array<std::string, 3> texts;
    CPattern* pattern = Pattern();
    // An invalid cursor cell gives three empty texts.
    if (!CursorCellValid())
        return texts;
    const PatternCursor& c = cursor;
    const CParamDesc& desc = *ParamDescOf(c.group, c.param);
    texts[0] = patterntext::RowText(c.row, c.group == ParameterGroupTrack ? c.column : -1);
    int value = Value(c.row, c.group, c.column, c.param);
    const char* pluginText = nullptr;
    if (c.group != ParameterGroupInput) {
        // The plugin is asked only when the value reads as a number; otherwise pluginText stays
        // null for DescribeValue.
        if (std::optional<int> number = patterntext::ValueAsNumber(desc, value)) {
            // The plugin numbers globals first, then track parameters. With 3 globals, track
            // parameter 2 is index 5.
            int index = c.group == ParameterGroupGlobal ? c.param : machine->GetLayout().numGlobalParameters + c.param;
            SetCurrentMachine(machine);
            pluginText = machine->GetPlugin()->GetValueText(index, *number);
        }
    }
    texts[1] = patterntext::DescribeValue(desc, value, pluginText);
    texts[2] = desc.description ? desc.description : "";
    // An input column's description is prefixed with its source machine's name and a space.
    if (c.group == ParameterGroupInput) {
        const CInputColumn& column = *pattern->InputColumns()[static_cast<size_t>(c.column)];
        if (column.connection)
            texts[2] = column.connection->source->GetName() + " " + texts[2];
    }
    return texts;
}

void CPatternEditor::UpdateStatus()
{
    // With an invalid cell the panes keep their old texts instead of being blanked.
    if (!CursorCellValid())
        return;
    std::array<std::string, 3> texts = StatusTexts();
    for (int pane = 0; pane < 3; ++pane)
        frame.SetStatusText(pane, texts[static_cast<size_t>(pane)]);
}
