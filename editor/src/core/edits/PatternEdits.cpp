/*
 * Checks that a pattern still belongs to a machine of the song, and that a cell lies inside it,
 * before any write. It then changes cells, column rows or whole patterns and publishes
 * PatternCells or PatternsChanged. Plain cell writes go straight into the pattern. Whole blocks
 * and length changes use the song lock, or a draft copy whose memory is swapped in under it, so
 * the lock is held briefly. Removal also clears any editor state that kept the pattern as current.
 */
#include "core/edits/PatternEdits.h"

#include "core/edits/MachineEdits.h"
#include "core/session/ChangeStream.h"
#include "core/session/MachineEditorStates.h"

#include <graph/SongLock.h>
#include <hostmachine/HostMachine.h>
#include <params/ValueRow.h>
#include <pattern/Pattern.h>
#include <song/Song.h>

#include <algorithm>
#include <memory>
#include <new>
#include <optional>

namespace {

// Checks only the group (ParameterGroupInput..ParameterGroupTrack) and the column against that
// group's column count; row shifts use it without a parameter.
bool IsColumn(const CPattern& pattern, int group, int column)
{
    return group >= ParameterGroupInput && group <= ParameterGroupTrack && column >= 0 &&
           column < pattern.GetColumnCount(group);
}

// A cell inside the pattern whose parameter type the host knows how to store.
bool IsWritableCell(const CPattern& pattern, int row, int group, int column, int param)
{
    // IsPatternCell runs first, so GetParamDesc is only asked for a parameter in range; a type
    // whose ParamByteWidth is 0 has no stored width and its cell is refused.
    return IsPatternCell(pattern, row, group, column, param) &&
           ParamByteWidth(pattern.GetParamDesc(group, param)->desc->type) != 0;
}

}  // namespace

bool IsPatternCell(const CPattern& pattern, int row, int group, int column, int param)
{
    return IsColumn(pattern, group, column) && row >= 0 && row < pattern.GetRowCount() && param >= 0 &&
           param < pattern.GetParamCount(group);
}

bool CPatternEdits::Contains(const CPattern* pattern) const
{
    if (!pattern)
        return false;
    // By identity only: a pattern that is gone must not be read.
    for (CHostMachine* machine : song.Machines()) {
        for (const auto& [name, owned] : machine->patterns) {
            if (owned == pattern)
                return true;
        }
    }
    return false;
}

int CPatternEdits::Value(const CPattern& pattern, int row, int group, int column, int param)
{
    if (!IsPatternCell(pattern, row, group, column, param))
        return -1;
    return pattern.GetValue(row, group, column, param);
}

bool CPatternEdits::SetValue(CPattern* pattern, int row, int group, int column, int param, int value)
{
    if (!Contains(pattern) || !IsWritableCell(*pattern, row, group, column, param))
        return false;
    pattern->SetValue(row, group, column, param, value);
    CellsChanged(*pattern, row, 1, group, column);
    return true;
}

bool CPatternEdits::ShiftRows(CPattern* pattern, int group, int column, int row, bool down)
{
    if (!Contains(pattern) || !IsColumn(*pattern, group, column) || row < 0 || row >= pattern->GetRowCount())
        return false;
    if (down)
        pattern->InsertColumnRow(group, column, row);
    else
        pattern->DeleteColumnRow(group, column, row);
    // Every row from the shifted one to the end moves, so all of them are told: with 64 rows and
    // row 10 shifted, rows 10..63, that is 54 rows.
    CellsChanged(*pattern, row, pattern->GetRowCount() - row, group, column);
    return true;
}

bool CPatternEdits::InsertRow(CPattern* pattern, int group, int column, int row)
{
    return ShiftRows(pattern, group, column, row, true);
}

bool CPatternEdits::DeleteRow(CPattern* pattern, int group, int column, int row)
{
    return ShiftRows(pattern, group, column, row, false);
}

bool CPatternEdits::SetValues(CPattern* pattern, const std::vector<PatternCellWrite>& cells, bool wholeBlock)
{
    if (!Contains(pattern))
        return false;
    // A large block is written into a copy of the pattern, whose memory is
    // swapped in under the lock: the player takes it whole at one tick and
    // the lock is held only for the swap. The copy frees the old memory
    // after the lock is given back.
    std::unique_ptr<CPattern> draft;
    // Without wholeBlock the cells go straight into the pattern with no lock, as SetValue writes
    // them; a copy that cannot be allocated returns false with nothing written.
    if (wholeBlock && cells.size() > MaxCellsWrittenUnderLock) {
        try {
            draft = std::make_unique<CPattern>(*pattern);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    std::optional<CSongLockHold> lock;
    // A whole block of up to MaxCellsWrittenUnderLock cells is written in place, with the lock
    // held through the whole loop; a lock not had returns before any cell is written.
    if (wholeBlock && !draft) {
        lock.emplace(song);
        if (!*lock)
            return false;
    }
    CPattern& target = draft ? *draft : *pattern;
    // first and last span the written rows; group and column are the first written cell's, and
    // oneColumn stays true only while every written cell shares them. Skipped cells change none of
    // these.
    int first = -1, last = -1, group = -1, column = -1;
    bool oneColumn = true;
    for (const PatternCellWrite& cell : cells) {
        if (!IsWritableCell(target, cell.row, cell.group, cell.column, cell.param))
            continue;
        target.SetValue(cell.row, cell.group, cell.column, cell.param, cell.value);
        if (first < 0) {
            first = last = cell.row;
            group = cell.group;
            column = cell.column;
        }
        first = std::min(first, cell.row);
        last = std::max(last, cell.row);
        oneColumn = oneColumn && cell.group == group && cell.column == column;
    }
    if (draft) {
        lock.emplace(song);
        // A lock not had, or a failed swap, drops the draft with every written value in it, so
        // none of the block reaches the pattern.
        if (!*lock || !pattern->SwapCells(*draft))
            return false;
    }
    lock.reset();
    // Nothing is told when every cell was skipped; cells on rows 3 and 7 of one column are told as
    // rows 3..7 (5 rows) of it, and cells of several columns with column -1.
    if (first >= 0)
        CellsChanged(*pattern, first, last - first + 1, group, oneColumn ? column : -1);
    return true;
}

// A noValue of -1 gives 0; any other noValue is returned as it is.
int CPatternEdits::NoValueOf(const CParamDesc& desc) { return desc.noValue == -1 ? 0 : desc.noValue; }

CPattern* CPatternEdits::NewPattern(CHostMachine* machine, const std::string& name, int rows)
{
    if (!machines.Contains(machine))
        return nullptr;
    CPattern* pattern = machine->NewPattern(name, rows);
    if (pattern)
        PatternsChanged(*machine);
    return pattern;
}

CPattern* CPatternEdits::NewPatternCopy(CPattern* source, const std::string& name)
{
    if (!Contains(source))
        return nullptr;
    CHostMachine& machine = source->GetMachine();
    CPattern* pattern = machine.NewPatternCopy(name, *source);
    if (pattern)
        PatternsChanged(machine);
    return pattern;
}

bool CPatternEdits::RenamePattern(CPattern* pattern, const std::string& name)
{
    if (!Contains(pattern))
        return false;
    // The old name is kept so that renaming to the same name succeeds without telling views.
    std::string old = pattern->GetName();
    if (!pattern->Rename(name))
        return false;
    if (old != name)
        PatternsChanged(pattern->GetMachine());
    return true;
}

bool CPatternEdits::SetPatternLength(CPattern* pattern, int rows)
{
    if (!Contains(pattern) || !IsValidPatternRowCount(rows))
        return false;
    int old = pattern->GetRowCount();
    if (rows == old)
        return true;
    // The new rows are made before the lock is taken; the draft then takes
    // the old ones and frees them after the lock is given back.
    std::unique_ptr<CPattern> draft;
    try {
        draft = std::make_unique<CPattern>(*pattern, rows);
    } catch (const std::bad_alloc&) {
        return false;
    }
    {
        // Views hear of it after the lock is given back.
        CSongLockHold lock(song);
        if (!lock || !pattern->SwapCells(*draft))
            return false;
        // A track must not go on playing rows that are gone.
        if (rows < old)
            song.ReleasePatternInTracks(pattern->GetMachine(), pattern);
    }
    PatternsChanged(pattern->GetMachine());
    return true;
}

bool CPatternEdits::RemovePattern(CPattern* pattern)
{
    if (!Contains(pattern))
        return false;
    CHostMachine& machine = pattern->GetMachine();
    if (!machine.RemovePattern(pattern))
        return false;
    // Otherwise the state would go on pointing at the deleted pattern.
    if (MachineEditorState* state = states.Find(&machine); state && state->currentPattern == pattern)
        state->currentPattern = nullptr;
    PatternsChanged(machine);
    return true;
}

void CPatternEdits::CellsChanged(const CPattern& pattern, int row, int rows, int group, int column)
{
    SongChange change = ValueChange(ChangeKind::PatternCells, row, rows, group, column);
    change.machine = &pattern.GetMachine();
    changes.Publish(change);
}

void CPatternEdits::PatternsChanged(const CHostMachine& machine)
{
    changes.Publish(MachineChange(ChangeKind::PatternsChanged, &machine));
}
