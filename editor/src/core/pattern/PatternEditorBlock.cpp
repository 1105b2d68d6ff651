// The pattern editor's block: the marks and how they widen, the value
// operations over the block (interpolation, transposition, random values)
// and the clipboard's copy, cut and paste. Every write goes through the
// pattern edits; only a paste holds the song lock, so that the player takes
// the pasted block whole at one tick.
#include "core/edits/PatternEdits.h"
#include "core/pattern/PatternEditor.h"

#include <hostmachine/HostMachine.h>
#include <pattern/Pattern.h>

#include <algorithm>

// ---------------------------------------------------------------------------
// Marks

void CPatternEditor::CycleSelectionMode()
{
    switch (selection.mode) {
    case 1: selection.mode = cursor.group == ParameterGroupTrack ? 2 : 3; break;
    case 2: selection.mode = 3; break;
    case 3: selection.mode = 4; break;
    default: selection.mode = 1; break;
    }
}

void CPatternEditor::Mark(bool begin)
{
    if (!Pattern())
        return;
    PatternSelection& s = selection;
    const int row = cursor.row;
    bool again = (begin ? s.startRow : s.endRow) == row;
    // The other mark follows when the block would end before it begins.
    if (begin) {
        s.startRow = row;
        if (s.endRow < row)
            s.endRow = row;
    } else {
        s.endRow = row;
        if (s.startRow > row || s.startRow == -1)
            s.startRow = row;
    }
    s.group = cursor.group;
    s.column = cursor.column;
    s.param = cursor.param;
    if (again || s.mode == 0)
        CycleSelectionMode();
    InvalidateAll();
}

void CPatternEditor::MarkBlockBegin() { Mark(true); }

void CPatternEditor::MarkBlockEnd() { Mark(false); }

void CPatternEditor::Unmark()
{
    selection.startRow = selection.endRow = -1;
    selection.mode = 0;
    InvalidateAll();
}

void CPatternEditor::SelectStep(bool down)
{
    if (!Pattern())
        return;
    // The first step after Shift went down marks the row it leaves as a
    // block of its own; every step then moves the mark behind the cursor
    // (the last row going down, the first going up) onto the row it leaves.
    if (selectionBegins) {
        Mark(down);
        selection.mode = 1;
        selectionBegins = false;
    }
    Mark(!down);
    if (down)
        CursorDown(1);
    else
        CursorUp(1);
}

// ---------------------------------------------------------------------------
// Value operations

void CPatternEditor::Interpolate(int group, int column, int param, int startRow, int endRow)
{
    CPattern* pattern = Pattern();
    if (!pattern || startRow < 0 || startRow >= endRow - 1 || !IsPatternCell(*pattern, startRow, group, column, param) ||
        !IsPatternCell(*pattern, endRow, group, column, param))
        return;
    const CParamDesc& desc = *ParamDescOf(group, param);
    std::vector<int> values =
        InterpolatedValues(desc, Value(startRow, group, column, param), Value(endRow, group, column, param),
                           endRow - startRow);
    std::vector<PatternCellWrite> cells;
    for (size_t k = 0; k < values.size(); ++k)
        cells.push_back({startRow + 1 + static_cast<int>(k), group, column, param, values[k]});
    edits.SetValues(pattern, cells);
}

std::vector<PatternCellWrite> CPatternEditor::BlockCells() const
{
    std::vector<PatternCellWrite> cells;
    CPattern* pattern = Pattern();
    if (!pattern)
        return cells;
    if (selection.startRow < 0) {
        if (CursorCellValid()) {
            const PatternCursor& c = cursor;
            cells.push_back({c.row, c.group, c.column, c.param, Value(c.row, c.group, c.column, c.param)});
        }
        return cells;
    }
    // The cells the painter shows selected, as far as the pattern has them.
    const PatternSelection& s = selection;
    for (int group = ParameterGroupInput; group <= ParameterGroupTrack; ++group) {
        for (int column = 0; column < pattern->GetColumnCount(group); ++column) {
            for (int param = 0; param < pattern->GetParamCount(group); ++param) {
                if (!IsSelected(s.startRow, group, column, param))
                    continue;
                for (int row = s.startRow; row <= s.endRow; ++row) {
                    if (IsPatternCell(*pattern, row, group, column, param))
                        cells.push_back({row, group, column, param, Value(row, group, column, param)});
                }
            }
        }
    }
    return cells;
}

void CPatternEditor::Transpose(int step)
{
    CPattern* pattern = Pattern();
    if (!pattern)
        return;
    std::vector<PatternCellWrite> cells;
    for (PatternCellWrite cell : BlockCells()) {
        int value = TransposedValue(*ParamDescOf(cell.group, cell.param), cell.value, step);
        if (value != cell.value) {
            cell.value = value;
            cells.push_back(cell);
        }
    }
    edits.SetValues(pattern, cells);
    if (selection.startRow < 0)
        UpdateCursor();
}

void CPatternEditor::Randomize()
{
    CPattern* pattern = Pattern();
    if (!pattern)
        return;
    std::vector<PatternCellWrite> cells = BlockCells();
    // One draw per cell in the order visited, also where the type is one
    // the host does not know (its write is skipped).
    for (PatternCellWrite& cell : cells)
        cell.value = RandomValue(*ParamDescOf(cell.group, cell.param), cell.value, random);
    edits.SetValues(pattern, cells);
    if (selection.startRow < 0)
        UpdateCursor();
}

// ---------------------------------------------------------------------------
// The clipboard

bool CPatternEditor::CanCopy() const { return HasPattern() && selection.startRow >= 0; }

bool CPatternEditor::CanPaste() const { return HasPattern() && clipboard.HasData(); }

std::vector<int> CPatternEditor::RowTypes(int group) const
{
    std::vector<int> types;
    CPattern* pattern = Pattern();
    for (int param = 0; pattern && param < pattern->GetParamCount(group); ++param)
        types.push_back(pattern->GetParamDesc(group, param)->desc->type);
    return types;
}

PatternClipboard::Group CPatternEditor::ClipGroupOf(int group, int columns, int param) const
{
    PatternClipboard::Group clip;
    clip.group = group;
    clip.columns = columns;
    clip.rowTypes = RowTypes(group);
    if (param >= 0)
        clip.types.push_back(clip.rowTypes[static_cast<size_t>(param)]);
    else
        clip.types = clip.rowTypes;
    return clip;
}

std::vector<PatternCellWrite> CPatternEditor::ClipCells(int row, int column, int param, bool cut) const
{
    std::vector<PatternCellWrite> cells;
    CPattern* pattern = Pattern();
    if (!pattern)
        return cells;
    const int rows = std::min(clipboard.rows, pattern->GetRowCount() - row);
    const int firstColumn = clipboard.mode <= 2 ? column : 0;
    const int firstParam = clipboard.mode == 1 ? param : 0;
    size_t base = 0;
    for (const PatternClipboard::Group& clip : clipboard.groups) {
        const int params = static_cast<int>(clip.types.size());
        const int columns = std::min(clip.columns, pattern->GetColumnCount(clip.group) - firstColumn);
        for (int c = 0; c < columns; ++c) {
            for (int r = 0; r < rows; ++r) {
                for (int p = 0; p < params; ++p) {
                    size_t at = base + (static_cast<size_t>(c) * clipboard.rows + r) * params + p;
                    int target = firstParam + p;
                    int value = cut ? CPatternEdits::NoValueOf(*ParamDescOf(clip.group, target))
                                    : clipboard.values[at];
                    cells.push_back({row + r, clip.group, firstColumn + c, target, value});
                }
            }
        }
        base += static_cast<size_t>(clip.columns) * clipboard.rows * params;
    }
    return cells;
}

bool CPatternEditor::CopyBlock()
{
    // The old block goes first, also when nothing is copied now.
    clipboard.Clear();
    CPattern* pattern = Pattern();
    const PatternSelection& s = selection;
    // Marks may lie past the end of a pattern shown after they were set.
    if (!pattern || s.startRow < 0 || s.startRow >= pattern->GetRowCount())
        return false;
    const int rows = std::min(s.endRow, pattern->GetRowCount() - 1) - s.startRow + 1;
    if (rows <= 0)
        return false;
    PatternClipboard copy;
    copy.rows = rows;
    copy.mode = s.mode;
    copy.group = s.group;
    copy.param = s.param;
    copy.trackCount = machine->GetTrackCount();
    copy.inputCount = pattern->GetColumnCount(ParameterGroupInput);
    copy.machineTypeName = machine->GetDesc()->name ? machine->GetDesc()->name : "";
    switch (s.mode) {
    case 1:
        if (IsPatternCell(*pattern, s.startRow, s.group, s.column, s.param))
            copy.groups.push_back(ClipGroupOf(s.group, 1, s.param));
        break;
    case 2:
        if (IsUsableGroup(s.group) && s.column < pattern->GetColumnCount(s.group))
            copy.groups.push_back(ClipGroupOf(s.group, 1, -1));
        break;
    case 3:
        if (IsUsableGroup(s.group))
            copy.groups.push_back(ClipGroupOf(s.group, pattern->GetColumnCount(s.group), -1));
        break;
    case 4:
        for (int group = ParameterGroupInput; group <= ParameterGroupTrack; ++group) {
            if (IsUsableGroup(group))
                copy.groups.push_back(ClipGroupOf(group, pattern->GetColumnCount(group), -1));
        }
        break;
    default: break;
    }
    if (copy.groups.empty())
        return false;
    const int firstColumn = s.mode <= 2 ? s.column : 0;
    const int firstParam = s.mode == 1 ? s.param : 0;
    for (const PatternClipboard::Group& clip : copy.groups) {
        for (int c = 0; c < clip.columns; ++c) {
            for (int r = 0; r < rows; ++r) {
                for (size_t p = 0; p < clip.types.size(); ++p)
                    copy.values.push_back(
                        Value(s.startRow + r, clip.group, firstColumn + c, firstParam + static_cast<int>(p)));
            }
        }
    }
    clipboard = std::move(copy);
    return true;
}

void CPatternEditor::Copy()
{
    if (CanCopy())
        CopyBlock();
}

void CPatternEditor::Cut()
{
    if (!CanCopy() || !CopyBlock())
        return;
    edits.SetValues(Pattern(), ClipCells(selection.startRow, selection.column, selection.param, true));
}

bool CPatternEditor::Paste()
{
    if (!CanPaste())
        return true;
    CPattern* pattern = Pattern();
    const PatternClipboard& clip = clipboard;
    const PatternCursor& c = cursor;
    const int inputs = pattern->GetColumnCount(ParameterGroupInput);
    const char* typeName = machine->GetDesc()->name ? machine->GetDesc()->name : "";
    if (clip.machineTypeName != typeName)
        return false;
    if (clip.mode != 4 && clip.group != c.group)
        return false;
    if (clip.mode == 1 && clip.param != c.param)
        return false;
    if (clip.mode == 4 && (clip.trackCount != machine->GetTrackCount() || clip.inputCount != inputs))
        return false;
    if ((clip.mode == 2 || clip.mode == 3) && c.group == ParameterGroupInput && clip.inputCount != inputs)
        return false;
    // The name alone does not tell the layout: two libraries may describe
    // their machines under one name. Every group written must have rows
    // laid out as the copied ones were, and the cells pasted into must exist.
    for (const PatternClipboard::Group& group : clip.groups) {
        if (!IsUsableGroup(group.group) || RowTypes(group.group) != group.rowTypes)
            return false;
    }
    if (clip.mode <= 2 && !CursorCellValid())
        return false;
    edits.SetValues(pattern, ClipCells(c.row, c.column, c.param, false), true);
    return true;
}
