/*
 * Holds one machine's pattern data in four kinds of columns. There is a global column of packed
 * parameter rows, one such column per track, and one column of 32-bit cells per input connection.
 * Detached input columns hold the cells of connections that went away, until that source connects
 * again. Rows follow the machine's parameter layout and start as copies of its no-value rows.
 * Changes of length or track count build new memory first (the sized copy, PrepareTracks,
 * PrepareInputColumn), so the step that installs it only moves or swaps buffers and allocates
 * nothing. The editor reaches cells through group-based accessors, where an input cell holds Amp,
 * plus Pan on the master.
 */
#include "pattern/Pattern.h"

#include "graph/SongLock.h"
#include "hostmachine/HostMachine.h"
#include "sequence/SeqTrack.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

// The input group's two parameters are both Words with 0xFFFF as noValue and the State flag; Amp
// ranges 0 to 16384 and Pan 0 to 32768.
const CParamDesc InputAmpDesc{ParamTypeWord, "Amp", "Amp (0=0%, 4000=100%)", 0, 16384, 0xFFFF, ParamFlagState, 0};
const CParamDesc InputPanDesc{ParamTypeWord,  "Pan",          "Pan (0=left, 4000=center, 8000=right)",
                              0,              32768,          0xFFFF,
                              ParamFlagState, 0};
// Amp sits at byte 0 of an input cell and Pan at byte 2, as GetValuePtr addresses them; Pan's text
// column 5 follows Amp's five characters.
const CParameterEntry InputAmpEntry{&InputAmpDesc, 0, 0};
const CParameterEntry InputPanEntry{&InputPanDesc, 2, 5};

namespace {

// The input group's no-value, 0xFFFF in each half, which GetNoValuePtr hands out for both Amp and
// Pan.
const uint16_t inputNoValue[2] = {0xFFFF, 0xFFFF};

std::vector<uint8_t> FreshRows(const std::vector<uint8_t>& noValueRow, int rows)
{
    std::vector<uint8_t> data(noValueRow.size() * static_cast<size_t>(rows));
    // Every row starts as a copy of the no-value row: a 3-byte row and 4 rows give 12 bytes
    // holding it four times.
    for (size_t at = 0; !noValueRow.empty() && at < data.size(); at += noValueRow.size())
        std::memcpy(data.data() + at, noValueRow.data(), noValueRow.size());
    return data;
}

// The first min(old, rows) rows of data, the rest no-value rows.
std::vector<uint8_t> ResizedRows(const std::vector<uint8_t>& data, const std::vector<uint8_t>& noValueRow, int rows)
{
    std::vector<uint8_t> resized = FreshRows(noValueRow, rows);
    // Both buffers share one row width, so copying the smaller byte count keeps whole leading
    // rows. Shrinking 64 rows to 16 keeps rows 0 to 15; growing to 128 keeps all 64 and leaves 64
    // fresh rows.
    size_t keep = std::min(data.size(), resized.size());
    if (keep > 0)
        std::memcpy(resized.data(), data.data(), keep);
    return resized;
}

std::vector<uint32_t> ResizedCells(const std::vector<uint32_t>& cells, int rows)
{
    // Cells beyond the old length start as InputCellEmpty.
    std::vector<uint32_t> resized(static_cast<size_t>(rows), InputCellEmpty);
    std::copy_n(cells.begin(), std::min(cells.size(), resized.size()), resized.begin());
    return resized;
}

}  // namespace

// An empty pattern of 0 rows is allowed.
bool IsValidPatternRowCount(int rows) { return rows >= 0 && rows <= MaxPatternRows; }

// A storable name may begin with '<', but a name given through Rename may not.
bool IsValidPatternName(const std::string& name) { return IsStorablePatternName(name) && name.front() != '<'; }

bool IsStorablePatternName(const std::string& name)
{
    // The name must be non-empty, within MaxPatternNameBytes, hold no NUL, and differ from
    // SeqMuteText, SeqBreakText and SeqThruText.
    return !name.empty() && name.size() <= MaxPatternNameBytes && name.find('\0') == std::string::npos &&
           name != SeqMuteText && name != SeqBreakText && name != SeqThruText;
}

CPattern::CPattern(CHostMachine& owner, int rows) : machine(&owner), rowCount(rows)
{
    assert(IsValidPatternRowCount(rows));
    const CParameterLayout& layout = Layout();
    globalColumn.pattern = this;
    // A machine without global parameters gets no global data, and isGlobal stays false.
    if (layout.globalRowBytes > 0) {
        globalColumn.isGlobal = true;
        globalColumn.data = FreshRows(layout.globalNoValueRow, rowCount);
    }
    // One fresh track column for each track the machine has now.
    for (int t = 0; t < owner.GetTrackCount(); ++t)
        AddTrack();
    // A new pattern takes the column order of the machine's first pattern, so
    // all its patterns show the inputs alike.
    if (!owner.patterns.empty()) {
        const CPattern& first = *owner.patterns.begin()->second;
        for (const auto& column : first.inputColumns)
            AddInputColumn(*column->connection);
    } else {
        // The machine's first pattern takes the machine's own input order.
        for (auto it = owner.FirstInput(); it != owner.InputsEnd(); ++it)
            AddInputColumn(**it);
    }
}

CPattern::CPattern(const CPattern& source) : CPattern(source, source.rowCount) {}

// Copies the pattern at a new length, each column keeping its leading rows or cells. Connected
// columns keep their connection and detached ones their source, so the copy passes SwapCells'
// checks against its source.
CPattern::CPattern(const CPattern& source, int rows) : machine(source.machine), rowCount(rows)
{
    assert(IsValidPatternRowCount(rows));
    const CParameterLayout& layout = Layout();
    globalColumn.pattern = this;
    globalColumn.isGlobal = source.globalColumn.isGlobal;
    if (globalColumn.isGlobal)
        globalColumn.data = ResizedRows(source.globalColumn.data, layout.globalNoValueRow, rows);
    for (const auto& column : source.trackColumns)
        trackColumns.push_back(std::make_unique<CPatternColumn>(
            CPatternColumn{this, ResizedRows(column->data, layout.trackNoValueRow, rows), false}));
    for (const auto& column : source.inputColumns)
        inputColumns.push_back(std::make_unique<CInputColumn>(
            CInputColumn{this, column->connection, ResizedCells(column->cells, rows), nullptr, false}));
    for (const auto& column : source.detachedColumns)
        detachedColumns.push_back(std::make_unique<CInputColumn>(
            CInputColumn{this, nullptr, ResizedCells(column->cells, rows), column->source, true}));
}

CPattern::~CPattern() = default;

bool CPattern::IsMaster() const { return machine->GetType() == MachineKindMaster; }

const CParameterLayout& CPattern::Layout() const { return machine->GetLayout(); }

std::unique_ptr<CPatternColumn> CPattern::FreshTrack() const
{
    // The const_cast only stores the owner pointer in the new column; this pattern is not changed.
    return std::make_unique<CPatternColumn>(
        CPatternColumn{const_cast<CPattern*>(this), FreshRows(Layout().trackNoValueRow, rowCount), false});
}

void CPattern::AddTrack() { trackColumns.push_back(FreshTrack()); }

std::vector<std::unique_ptr<CPatternColumn>> CPattern::PrepareTracks(int count) const
{
    // Slots for tracks the pattern already has stay null, and only tracks past the current count
    // are built. For example, 2 tracks prepared for 5 give null, null, fresh, fresh, fresh. A
    // negative count gives an empty vector.
    std::vector<std::unique_ptr<CPatternColumn>> prepared(static_cast<size_t>(std::max(count, 0)));
    for (size_t t = trackColumns.size(); t < prepared.size(); ++t)
        prepared[t] = FreshTrack();
    return prepared;
}

bool CPattern::FitsTracks(const std::vector<std::unique_ptr<CPatternColumn>>& prepared) const
{
    // Prepared must match the pattern as it is now: null exactly where an existing track will move
    // in, elsewhere a column of the current row count. A length change since PrepareTracks makes
    // it fail.
    const size_t keep = std::min(prepared.size(), trackColumns.size());
    const size_t bytes = static_cast<size_t>(rowCount) * Layout().trackNoValueRow.size();
    for (size_t t = 0; t < prepared.size(); ++t) {
        if ((t < keep) != (prepared[t] == nullptr) || (prepared[t] && prepared[t]->data.size() != bytes))
            return false;
    }
    return true;
}

bool CPattern::SwapTracks(std::vector<std::unique_ptr<CPatternColumn>>& prepared)
{
    if (!FitsTracks(prepared))
        return false;
    const size_t keep = std::min(prepared.size(), trackColumns.size());
    // Each kept track moves into its slot with its data; going from 5 tracks to 2 moves tracks 0
    // and 1.
    for (size_t t = 0; t < keep; ++t)
        prepared[t] = std::move(trackColumns[t]);
    // prepared keeps what went: the emptied slots and the columns past the new count.
    trackColumns.swap(prepared);
    // Nothing is freed here: the tracks that went are destroyed with prepared, whenever the caller
    // lets it go.
    return true;
}

bool CPattern::SetLength(int rows)
{
    if (!IsValidPatternRowCount(rows))
        return false;
    // The same length succeeds without taking the lock.
    if (rows == rowCount)
        return true;
    std::unique_ptr<CPattern> draft;
    // The sized copy is allocated before the lock is taken; running out of memory leaves this
    // pattern unchanged.
    try {
        draft = std::make_unique<CPattern>(*this, rows);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // The draft, with the old memory, goes after the lock is given back.
    CSongLockHold lock(machine->GetSong());
    // This fails when the lock is not had, or when SwapCells finds the columns no longer match the
    // draft.
    return lock && SwapCells(*draft);
}

bool CPattern::SwapCells(CPattern& draft)
{
    auto sameCount = [](const auto& a, const auto& b) { return a.size() == b.size(); };
    // The draft must have the same machine, the same column counts, and the same connection or
    // source in each input column. Otherwise cells would land under the wrong input.
    if (draft.machine != machine || draft.globalColumn.isGlobal != globalColumn.isGlobal ||
        !sameCount(draft.trackColumns, trackColumns) || !sameCount(draft.inputColumns, inputColumns) ||
        !sameCount(draft.detachedColumns, detachedColumns))
        return false;
    for (size_t c = 0; c < inputColumns.size(); ++c) {
        if (draft.inputColumns[c]->connection != inputColumns[c]->connection)
            return false;
    }
    for (size_t c = 0; c < detachedColumns.size(); ++c) {
        if (draft.detachedColumns[c]->source != detachedColumns[c]->source)
            return false;
    }
    // Only buffers and the row count are exchanged, so nothing is allocated or copied under the
    // lock, and the draft leaves holding the old memory.
    globalColumn.data.swap(draft.globalColumn.data);
    for (size_t c = 0; c < trackColumns.size(); ++c)
        trackColumns[c]->data.swap(draft.trackColumns[c]->data);
    for (size_t c = 0; c < inputColumns.size(); ++c)
        inputColumns[c]->cells.swap(draft.inputColumns[c]->cells);
    for (size_t c = 0; c < detachedColumns.size(); ++c)
        detachedColumns[c]->cells.swap(draft.detachedColumns[c]->cells);
    std::swap(rowCount, draft.rowCount);
    return true;
}

std::string CPattern::GetName() const
{
    // A linear search of the machine's map by pattern pointer; a pattern not in the map gets the
    // empty name.
    for (const auto& [name, pattern] : machine->patterns) {
        if (pattern == this)
            return name;
    }
    return {};
}

bool CPattern::Rename(const std::string& newName)
{
    std::string oldName = GetName();
    // A pattern the machine does not list under any name cannot be renamed.
    if (oldName.empty())
        return false;
    // Before the check of new names: a name a song brought stays as it is.
    if (newName == oldName)
        return true;
    if (!IsValidPatternName(newName))
        return false;
    CSongLockHold lock(machine->GetSong());
    auto& patterns = machine->patterns;
    // A name another pattern of this machine already holds is refused.
    if (!lock || patterns.count(newName) != 0)
        return false;
    // The new entry is added, the song's tracks are pointed at newName, and then the old entry is
    // removed, all under the song lock.
    patterns.emplace(newName, this);
    machine->GetSong().ReplacePatternInTracks(*machine, oldName, &newName);
    patterns.erase(oldName);
    return true;
}

std::unique_ptr<CInputColumn> CPattern::PrepareInputColumn(const CHostMachine* source) const
{
    // A detached column from this source will be taken back by AddInputColumn, so no fresh column
    // is built and null is returned.
    bool comesBack = std::any_of(detachedColumns.begin(), detachedColumns.end(),
                                 [&](const auto& column) { return column->source == source; });
    if (comesBack)
        return nullptr;
    return std::make_unique<CInputColumn>(CInputColumn{const_cast<CPattern*>(this), nullptr,
                                                       std::vector<uint32_t>(static_cast<size_t>(rowCount), InputCellEmpty),
                                                       nullptr, false});
}

void CPattern::AddInputColumn(CMachineConnection& connection, std::unique_ptr<CInputColumn> prepared)
{
    auto found = std::find_if(detachedColumns.begin(), detachedColumns.end(),
                              [&](const auto& column) { return column->source == connection.source; });
    // A returning source gets its old column back, cells included, at the end of the input
    // columns; any prepared column is dropped.
    if (found != detachedColumns.end()) {
        std::unique_ptr<CInputColumn> column = std::move(*found);
        detachedColumns.erase(found);
        column->connection = &connection;
        column->source = nullptr;
        column->detached = false;
        inputColumns.push_back(std::move(column));
        return;
    }
    // A missing prepared column, or one built for another length, is replaced by a fresh one here,
    // and this path allocates.
    if (!prepared || prepared->cells.size() != static_cast<size_t>(rowCount))
        prepared = PrepareInputColumn(connection.source);
    prepared->pattern = this;
    prepared->connection = &connection;
    inputColumns.push_back(std::move(prepared));
}

void CPattern::DetachInputColumn(CMachineConnection& connection)
{
    auto found = std::find_if(inputColumns.begin(), inputColumns.end(),
                              [&](const auto& column) { return column->connection == &connection; });
    if (found == inputColumns.end())
        return;
    // The column keeps its cells and records the source machine, so a later AddInputColumn from
    // that source restores it.
    std::unique_ptr<CInputColumn> column = std::move(*found);
    inputColumns.erase(found);
    column->detached = true;
    column->connection = nullptr;
    column->source = connection.source;
    detachedColumns.push_back(std::move(column));
}

size_t CPattern::DetachedColumnCountOf(const CHostMachine* source) const
{
    return static_cast<size_t>(std::count_if(detachedColumns.begin(), detachedColumns.end(),
                                             [&](const auto& column) { return column->source == source; }));
}

void CPattern::TakeDetachedColumnsOf(const CHostMachine* source, std::vector<std::unique_ptr<CInputColumn>>& into)
{
    // Compacts in place: columns of source move to into, the rest slide forward in their order,
    // and the emptied tail is erased.
    auto kept = detachedColumns.begin();
    for (auto& column : detachedColumns) {
        if (column->source == source)
            into.push_back(std::move(column));
        else
            *kept++ = std::move(column);
    }
    detachedColumns.erase(kept, detachedColumns.end());
}

int CPattern::GetParamCount(int group) const
{
    switch (group) {
    // The input group has Amp alone, or Amp and Pan on the master.
    case ParameterGroupInput: return IsMaster() ? 2 : 1;
    case ParameterGroupGlobal: return Layout().numGlobalParameters;
    default: return Layout().numTrackParameters;
    }
}

int CPattern::GetColumnCount(int group) const
{
    switch (group) {
    case ParameterGroupInput: return static_cast<int>(inputColumns.size());
    // There is one global column even for a machine without global parameters; its row size is
    // then 0.
    case ParameterGroupGlobal: return 1;
    default: return static_cast<int>(trackColumns.size());
    }
}

int CPattern::GetRowSize(int group) const
{
    switch (group) {
    // An input cell is always one uint32_t of 4 bytes, whether or not Pan is used.
    case ParameterGroupInput: return 4;
    case ParameterGroupGlobal: return Layout().globalRowBytes;
    default: return Layout().trackRowBytes;
    }
}

int CPattern::GetColumnWidth(int group) const
{
    switch (group) {
    // Five characters per Word shown: Amp, plus Pan on the master.
    case ParameterGroupInput: return IsMaster() ? 10 : 5;
    case ParameterGroupGlobal: return Layout().globalTextWidth;
    default: return Layout().trackTextWidth;
    }
}

const CParameterEntry* CPattern::GetParamDesc(int group, int param) const
{
    switch (group) {
    // Any input param other than 0 is taken as Pan.
    case ParameterGroupInput: return param == 0 ? &InputAmpEntry : &InputPanEntry;
    case ParameterGroupGlobal: return Layout().GlobalEntries() + param;
    default: return Layout().TrackEntries() + param;
    }
}

uint8_t* CPattern::GetValuePtr(int row, int group, int column, int param)
{
    assert(row >= 0 && row < rowCount);
    switch (group) {
    case ParameterGroupInput: {
        assert(column >= 0 && column < static_cast<int>(inputColumns.size()));
        // The pointer goes into the 32-bit cell itself, so a write through it changes the cell in
        // place.
        auto* cell = reinterpret_cast<uint8_t*>(&inputColumns[static_cast<size_t>(column)]->cells[static_cast<size_t>(row)]);
        // Cells are little-endian: the pan half is the upper two bytes.
        return IsMaster() && param != 0 ? cell + 2 : cell;
    }
    case ParameterGroupGlobal:
        // Rows are packed one after another: row times the group's row bytes, plus the parameter's
        // offset. Row 3 with a 4-byte row and offset 1 is byte 13.
        return globalColumn.data.data() + static_cast<size_t>(row) * static_cast<size_t>(Layout().globalRowBytes) +
               Layout().GlobalEntries()[param].offset;
    default:
        assert(column >= 0 && column < static_cast<int>(trackColumns.size()));
        return trackColumns[static_cast<size_t>(column)]->data.data() +
               static_cast<size_t>(row) * static_cast<size_t>(Layout().trackRowBytes) + Layout().TrackEntries()[param].offset;
    }
}

const uint8_t* CPattern::GetNoValuePtr(int group, int param) const
{
    switch (group) {
    // Amp and Pan both get the start of inputNoValue; its two halves hold the same 0xFFFF.
    case ParameterGroupInput: return reinterpret_cast<const uint8_t*>(inputNoValue);
    case ParameterGroupGlobal: return Layout().globalNoValueRow.data() + Layout().GlobalEntries()[param].offset;
    default: return Layout().trackNoValueRow.data() + Layout().TrackEntries()[param].offset;
    }
}

const uint8_t* CPattern::GlobalRow(int row) const
{
    // No bounds check: the caller keeps row below the row count.
    return globalColumn.data.data() + static_cast<size_t>(row) * static_cast<size_t>(Layout().globalRowBytes);
}

const uint8_t* CPattern::TrackRow(int track, int row) const
{
    // Neither track nor row is checked; both must be within the pattern's track and row counts.
    return trackColumns[static_cast<size_t>(track)]->data.data() +
           static_cast<size_t>(row) * static_cast<size_t>(Layout().trackRowBytes);
}
