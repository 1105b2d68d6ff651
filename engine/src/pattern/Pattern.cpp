#include "pattern/Pattern.h"

#include "graph/HostMachine.h"
#include "graph/SongLock.h"

#include <algorithm>
#include <cassert>
#include <cstring>

const CParamDesc InputAmpDesc{ParamTypeWord, "Amp", "Amp (0=0%, 4000=100%)", 0, 16384, 0xFFFF, ParamFlagState, 0};
const CParamDesc InputPanDesc{ParamTypeWord,  "Pan",          "Pan (0=left, 4000=center, 8000=right)",
                              0,              32768,          0xFFFF,
                              ParamFlagState, 0};
const CParameterEntry InputAmpEntry{&InputAmpDesc, 0, 0};
const CParameterEntry InputPanEntry{&InputPanDesc, 2, 5};

namespace {

const uint16_t inputNoValue[2] = {0xFFFF, 0xFFFF};

std::vector<uint8_t> FreshRows(const std::vector<uint8_t>& noValueRow, int rows)
{
    std::vector<uint8_t> data(noValueRow.size() * static_cast<size_t>(rows));
    for (size_t at = 0; !noValueRow.empty() && at < data.size(); at += noValueRow.size())
        std::memcpy(data.data() + at, noValueRow.data(), noValueRow.size());
    return data;
}

// Keeps the first min(old, rows) rows and fills the rest with the no-value row.
void Resize(std::vector<uint8_t>& data, const std::vector<uint8_t>& noValueRow, int oldRows, int rows)
{
    std::vector<uint8_t> resized = FreshRows(noValueRow, rows);
    size_t keep = noValueRow.size() * static_cast<size_t>(std::min(oldRows, rows));
    if (keep > 0)
        std::memcpy(resized.data(), data.data(), keep);
    data.swap(resized);
}

}  // namespace

bool IsValidPatternRowCount(int rows) { return rows >= 0 && rows <= MaxPatternRows; }

bool IsValidPatternName(const std::string& name)
{
    return !name.empty() && name.size() <= MaxPatternNameBytes && name.front() != '<' &&
           name.find('\0') == std::string::npos;
}

CPattern::CPattern(CHostMachine& owner, int rows) : machine(&owner), rowCount(rows)
{
    assert(IsValidPatternRowCount(rows));
    const CParameterLayout& layout = Layout();
    globalColumn.pattern = this;
    if (layout.globalRowBytes > 0) {
        globalColumn.isGlobal = true;
        globalColumn.data = FreshRows(layout.globalNoValueRow, rowCount);
    }
    for (int t = 0; t < owner.GetTrackCount(); ++t)
        AddTrack();
    // A new pattern takes the column order of the machine's first pattern, so
    // all its patterns show the inputs alike.
    if (!owner.patterns.empty()) {
        const CPattern& first = *owner.patterns.begin()->second;
        for (const auto& column : first.inputColumns)
            AddInputColumn(*column->connection);
    } else {
        for (auto it = owner.FirstInput(); it != owner.InputsEnd(); ++it)
            AddInputColumn(**it);
    }
}

CPattern::CPattern(const CPattern& source) : machine(source.machine), rowCount(source.rowCount)
{
    globalColumn.pattern = this;
    globalColumn.isGlobal = source.globalColumn.isGlobal;
    globalColumn.data = source.globalColumn.data;
    for (const auto& column : source.trackColumns)
        trackColumns.push_back(std::make_unique<CPatternColumn>(CPatternColumn{this, column->data, false}));
    for (const auto& column : source.inputColumns)
        inputColumns.push_back(std::make_unique<CInputColumn>(
            CInputColumn{this, column->connection, column->cells, nullptr, false}));
    for (const auto& column : source.detachedColumns)
        detachedColumns.push_back(
            std::make_unique<CInputColumn>(CInputColumn{this, nullptr, column->cells, column->source, true}));
}

CPattern::~CPattern() = default;

bool CPattern::IsMaster() const { return machine->GetType() == MachineKindMaster; }

const CParameterLayout& CPattern::Layout() const { return machine->GetLayout(); }

void CPattern::AddTrack()
{
    trackColumns.push_back(
        std::make_unique<CPatternColumn>(CPatternColumn{this, FreshRows(Layout().trackNoValueRow, rowCount), false}));
}

void CPattern::RemoveLastTrack()
{
    assert(!trackColumns.empty());
    if (!trackColumns.empty())
        trackColumns.pop_back();
}

bool CPattern::SetLength(int rows)
{
    if (!IsValidPatternRowCount(rows))
        return false;
    if (rows == rowCount)
        return true;
    CSongLockHold lock(machine->GetSong());
    if (!lock)
        return false;
    const CParameterLayout& layout = Layout();
    if (globalColumn.isGlobal)
        Resize(globalColumn.data, layout.globalNoValueRow, rowCount, rows);
    for (auto& column : trackColumns)
        Resize(column->data, layout.trackNoValueRow, rowCount, rows);
    for (auto* group : {&inputColumns, &detachedColumns}) {
        for (auto& column : *group)
            column->cells.resize(static_cast<size_t>(rows), InputCellEmpty);
    }
    rowCount = rows;
    return true;
}

std::string CPattern::GetName() const
{
    for (const auto& [name, pattern] : machine->patterns) {
        if (pattern == this)
            return name;
    }
    return {};
}

bool CPattern::Rename(const std::string& newName)
{
    std::string oldName = GetName();
    if (oldName.empty() || !IsValidPatternName(newName))
        return false;
    if (newName == oldName)
        return true;
    CSongLockHold lock(machine->GetSong());
    auto& patterns = machine->patterns;
    if (!lock || patterns.count(newName) != 0)
        return false;
    patterns.emplace(newName, this);
    machine->GetSong().ReplacePatternInTracks(*machine, oldName, &newName);
    patterns.erase(oldName);
    return true;
}

void CPattern::AddInputColumn(CMachineConnection& connection)
{
    auto found = std::find_if(detachedColumns.begin(), detachedColumns.end(),
                              [&](const auto& column) { return column->source == connection.source; });
    if (found != detachedColumns.end()) {
        std::unique_ptr<CInputColumn> column = std::move(*found);
        detachedColumns.erase(found);
        column->connection = &connection;
        column->source = nullptr;
        column->detached = false;
        inputColumns.push_back(std::move(column));
        return;
    }
    inputColumns.push_back(std::make_unique<CInputColumn>(CInputColumn{
        this, &connection, std::vector<uint32_t>(static_cast<size_t>(rowCount), InputCellEmpty), nullptr, false}));
}

void CPattern::DetachInputColumn(CMachineConnection& connection)
{
    auto found = std::find_if(inputColumns.begin(), inputColumns.end(),
                              [&](const auto& column) { return column->connection == &connection; });
    if (found == inputColumns.end())
        return;
    std::unique_ptr<CInputColumn> column = std::move(*found);
    inputColumns.erase(found);
    column->detached = true;
    column->connection = nullptr;
    column->source = connection.source;
    detachedColumns.push_back(std::move(column));
}

int CPattern::GetParamCount(int group) const
{
    switch (group) {
    case ParameterGroupInput: return IsMaster() ? 2 : 1;
    case ParameterGroupGlobal: return Layout().numGlobalParameters;
    default: return Layout().numTrackParameters;
    }
}

int CPattern::GetColumnCount(int group) const
{
    switch (group) {
    case ParameterGroupInput: return static_cast<int>(inputColumns.size());
    case ParameterGroupGlobal: return 1;
    default: return static_cast<int>(trackColumns.size());
    }
}

int CPattern::GetRowSize(int group) const
{
    switch (group) {
    case ParameterGroupInput: return 4;
    case ParameterGroupGlobal: return Layout().globalRowBytes;
    default: return Layout().trackRowBytes;
    }
}

int CPattern::GetColumnWidth(int group) const
{
    switch (group) {
    case ParameterGroupInput: return IsMaster() ? 10 : 5;
    case ParameterGroupGlobal: return Layout().globalTextWidth;
    default: return Layout().trackTextWidth;
    }
}

const CParameterEntry* CPattern::GetParamDesc(int group, int param) const
{
    switch (group) {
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
        auto* cell = reinterpret_cast<uint8_t*>(&inputColumns[static_cast<size_t>(column)]->cells[static_cast<size_t>(row)]);
        // Cells are little-endian: the pan half is the upper two bytes.
        return IsMaster() && param != 0 ? cell + 2 : cell;
    }
    case ParameterGroupGlobal:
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
    case ParameterGroupInput: return reinterpret_cast<const uint8_t*>(inputNoValue);
    case ParameterGroupGlobal: return Layout().globalNoValueRow.data() + Layout().GlobalEntries()[param].offset;
    default: return Layout().trackNoValueRow.data() + Layout().TrackEntries()[param].offset;
    }
}

const uint8_t* CPattern::GlobalRow(int row) const
{
    return globalColumn.data.data() + static_cast<size_t>(row) * static_cast<size_t>(Layout().globalRowBytes);
}

const uint8_t* CPattern::TrackRow(int track, int row) const
{
    return trackColumns[static_cast<size_t>(track)]->data.data() +
           static_cast<size_t>(row) * static_cast<size_t>(Layout().trackRowBytes);
}
