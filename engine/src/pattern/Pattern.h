// A pattern: rows of values for one machine in three column groups: the
// input columns (amp and pan per input connection), the global column and
// one column per track. Global and track rows are stored in the machine's
// parameter layout, so a row goes to the plug-in without conversion.
//
// Structural changes (columns, length, name) are made under the song lock;
// single cells are written in place without it and the player takes them at
// its next tick. Memory for a change is made before the lock is taken (a
// draft, prepared columns) and the old memory is freed after it is given
// back: under the lock only pointers and counts change, so an edit of a
// 65535-row pattern never holds up the player.
#pragma once

#include "graph/MachineConnection.h"
#include "params/ParameterLayout.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CHostMachine;
class CPattern;
class CSeqTrack;

// Rows of a pattern: the song file stores the count in 16 bits.
constexpr int MaxPatternRows = 65535;
// Pattern names are stored with one length-free 0 byte, at most 255 bytes.
constexpr size_t MaxPatternNameBytes = 255;

// An input cell: amp in the low 16 bits, pan in the high 16; 0xFFFF in a
// half means "no value".
constexpr uint32_t InputCellEmpty = 0xFFFFFFFFu;
constexpr uint32_t InputHalfEmpty = 0xFFFFu;

// The two parameters of an input column: the master shows both, any other
// machine its amp only.
extern const CParamDesc InputAmpDesc;
extern const CParamDesc InputPanDesc;
extern const CParameterEntry InputAmpEntry;
extern const CParameterEntry InputPanEntry;

bool IsValidPatternRowCount(int rows);
// A name the user may give a pattern: not empty, at most 255 bytes, and not
// starting with '<', which the sequence keeps for its special events.
bool IsValidPatternName(const std::string& name);
// A name a pattern can bear at all, as songs of other writers store them:
// not empty, at most 255 bytes, no 0 byte, and none of the sequence's own
// event texts ("<mute>", "<break>", "<thru>"), which would play as those.
bool IsStorablePatternName(const std::string& name);

struct CPatternColumn {
    CPattern* pattern = nullptr;
    std::vector<uint8_t> data;  // rowCount rows of the global or track row size
    bool isGlobal = false;
};

struct CInputColumn {
    CPattern* pattern = nullptr;
    CMachineConnection* connection = nullptr;  // none while detached
    std::vector<uint32_t> cells;               // rowCount cells
    CHostMachine* source = nullptr;            // the old source while detached
    bool detached = false;
};

class CPattern {
public:
    // rows must satisfy IsValidPatternRowCount.
    CPattern(CHostMachine& machine, int rows);
    CPattern(const CPattern& source);
    // A copy of rows rows: the first ones the source's, the rest empty.
    CPattern(const CPattern& source, int rows);
    CPattern& operator=(const CPattern&) = delete;
    virtual ~CPattern();

    CHostMachine& GetMachine() const { return *machine; }
    int GetRowCount() const { return rowCount; }

    // False (and nothing changes) for a count outside 0..65535, a lack of
    // memory or of the song lock.
    bool SetLength(int rows);
    // Under the song lock: exchanges all cell memory and the row count with
    // a draft, a copy of this pattern (see the constructors) that may have
    // another length or other values; the draft then holds the old memory,
    // to be freed after the lock is given back. False, and nothing changes,
    // for a draft of another machine or other columns.
    bool SwapCells(CPattern& draft);

    // Track columns for a new track count, made outside the song lock: one
    // entry per track, empty for a track that is kept. May throw bad_alloc.
    std::vector<std::unique_ptr<CPatternColumn>> PrepareTracks(int count) const;
    // Whether a prepared list still fits: empty slots for the kept tracks,
    // columns of the pattern's length for the new ones.
    bool FitsTracks(const std::vector<std::unique_ptr<CPatternColumn>>& prepared) const;
    // Under the song lock: the kept columns move into the prepared list,
    // which becomes the pattern's; prepared then holds the columns that went,
    // to be freed after the lock. False, and nothing changes, when the list
    // does not fit.
    bool SwapTracks(std::vector<std::unique_ptr<CPatternColumn>>& prepared);
    // Re-keys the pattern in its machine's map and renames it in the sequence.
    // Refused (false) for an invalid name or one another pattern of the
    // machine bears; the same name is accepted and changes nothing.
    bool Rename(const std::string& newName);
    // The pattern's name in its machine's map; empty while it is in none.
    std::string GetName() const;

    // The column a connection from source needs, made outside the song
    // lock: empty when a detached column of that source comes back. May
    // throw bad_alloc.
    std::unique_ptr<CInputColumn> PrepareInputColumn(const CHostMachine* source) const;
    // Under the song lock: the source's detached column comes back, or the
    // prepared one goes in (made here when none was prepared).
    void AddInputColumn(CMachineConnection& connection, std::unique_ptr<CInputColumn> prepared = nullptr);
    void DetachInputColumn(CMachineConnection& connection);
    // The detached columns kept for source: how many, and (under the song
    // lock) moving them to into, whose room the caller made beforehand. A
    // machine that is gone never comes back, and a new one made at its
    // address must not find its columns.
    size_t DetachedColumnCountOf(const CHostMachine* source) const;
    void TakeDetachedColumnsOf(const CHostMachine* source, std::vector<std::unique_ptr<CInputColumn>>& into);

    // Accessors by group (0 inputs, 1 global, 2 tracks). Unchecked: callers
    // keep row, column and parameter in range.
    int GetParamCount(int group) const;
    int GetColumnCount(int group) const;
    int GetRowSize(int group) const;
    int GetColumnWidth(int group) const;
    const CParameterEntry* GetParamDesc(int group, int param) const;
    // Raw storage, for code the player cannot race: a song being loaded
    // while the output is held, tests. Editors use the cell operations below.
    uint8_t* GetValuePtr(int row, int group, int column, int param);
    const uint8_t* GetNoValuePtr(int group, int param) const;

    // Cells written on the user-interface thread while the player may read
    // them, without the song lock (atomic accesses, see PatternCells.h).
    // Unchecked like the accessors above. A value of a type the host does
    // not know reads as -1 and is never written.
    int GetValue(int row, int group, int column, int param) const;
    void SetValue(int row, int group, int column, int param, int value);
    // Within one column: rows from row on move down by one (the last row's
    // values are dropped) and row becomes the no-value row; or the rows
    // below row move up by one and the last row becomes the no-value row.
    void InsertColumnRow(int group, int column, int row);
    void DeleteColumnRow(int group, int column, int row);

    // The rows the sequence hands to the machine.
    const uint8_t* GlobalRow(int row) const;
    const uint8_t* TrackRow(int track, int row) const;
    int GetTrackColumnCount() const { return static_cast<int>(trackColumns.size()); }
    const std::vector<std::unique_ptr<CInputColumn>>& InputColumns() const { return inputColumns; }
    const std::vector<std::unique_ptr<CInputColumn>>& DetachedColumns() const { return detachedColumns; }

    // The track that plays this pattern; the pattern editor reads it to draw
    // the play line while the player sets it.
    std::atomic<CSeqTrack*> playingTrack{nullptr};
    int saveNumber = 0;  // scratch of the sequence writer

private:
    void AddTrack();
    std::unique_ptr<CPatternColumn> FreshTrack() const;
    bool IsMaster() const;
    const CParameterLayout& Layout() const;
    // The global or track column's bytes; nullptr for the input group.
    std::vector<uint8_t>* ColumnBytes(int group, int column);
    void ShiftColumnRows(int group, int column, int row, bool down);

    CHostMachine* machine;
    int rowCount;
    CPatternColumn globalColumn;
    std::vector<std::unique_ptr<CPatternColumn>> trackColumns;
    std::vector<std::unique_ptr<CInputColumn>> inputColumns;
    std::vector<std::unique_ptr<CInputColumn>> detachedColumns;
};
