// Edits of patterns: single cells and the row shifts of one column, and the
// patterns of a machine (made, renamed, resized, removed). Each publishes
// what changed. User-interface thread only.
//
// Thread rules: cells and row shifts are written while the player may read
// them, without the song lock, through atomic accesses on both sides (see
// engine/src/pattern/PatternCells.h); the player takes them at its next read
// of the row. Making, renaming, resizing and removing a pattern take the
// song lock inside the engine, or here, and hold it only to swap in memory
// made before it is taken. A block of cells may be written under the
// song lock as well, so that the player takes it whole at one tick.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class CChangeStream;
class CHostMachine;
class CMachineEdits;
class CMachineEditorStates;
class CPattern;
class CSong;
struct CParamDesc;

// One cell of a block write.
struct PatternCellWrite {
    int row;
    int group;
    int column;
    int param;
    int value;
};

class CPatternEdits {
public:
    CPatternEdits(CSong& song, CMachineEdits& machines, CMachineEditorStates& states, CChangeStream& changes)
        : song(song), machines(machines), states(states), changes(changes)
    {
    }

    // A cell of a pattern of the song; false (nothing written) for a cell
    // outside the pattern, a parameter type the host does not know, or a
    // pattern that is not in the song. The value is stored as its type's
    // width takes it (the low byte, the low 16 bits).
    bool SetValue(CPattern* pattern, int row, int group, int column, int param, int value);
    // -1 for a cell outside the pattern or an unknown type.
    static int Value(const CPattern& pattern, int row, int group, int column, int param);
    // Within one column; see CPattern::InsertColumnRow and DeleteColumnRow.
    bool InsertRow(CPattern* pattern, int group, int column, int row);
    bool DeleteRow(CPattern* pattern, int group, int column, int row);
    // Many cells of one pattern, each written as SetValue writes one (a cell
    // outside the pattern or of a type the host does not know is skipped),
    // told as one change of the rows they span. With wholeBlock the player
    // takes the cells at one tick: a block of up to MaxCellsWrittenUnderLock
    // cells is written under the song lock, a larger one into a copy of the
    // pattern whose memory is swapped in under it. False when the lock or
    // the memory was not had (nothing written) or the pattern is not in the
    // song.
    bool SetValues(CPattern* pattern, const std::vector<PatternCellWrite>& cells, bool wholeBlock = false);
    // A few microseconds of writing under the lock; more would cost the
    // player more than the copy's swap.
    static constexpr size_t MaxCellsWrittenUnderLock = 1024;
    // What a cell of the parameter holds when nothing is set: the value of
    // the machine's no-value row.
    static int NoValueOf(const CParamDesc& desc);

    // A new pattern of rows (0..65535) rows; null for an invalid or taken
    // name, a machine not in the song, or the song lock not obtained.
    CPattern* NewPattern(CHostMachine* machine, const std::string& name, int rows);
    // A copy of a pattern of the song under a new name, with the same rows
    // and values, for the same machine; null as NewPattern.
    CPattern* NewPatternCopy(CPattern* source, const std::string& name);
    bool RenamePattern(CPattern* pattern, const std::string& name);
    // A pattern that gets shorter is first taken out of every sequence
    // track that plays it, under the same hold of the song lock.
    bool SetPatternLength(CPattern* pattern, int rows);
    // Takes the pattern out of every sequence track and deletes it; no
    // editor state keeps it as its machine's current pattern.
    bool RemovePattern(CPattern* pattern);

    // Whether the pattern is one of the machines' patterns in the song.
    bool Contains(const CPattern* pattern) const;

private:
    bool ShiftRows(CPattern* pattern, int group, int column, int row, bool down);
    void CellsChanged(const CPattern& pattern, int row, int rows, int group, int column);
    void PatternsChanged(const CHostMachine& machine);

    CSong& song;
    CMachineEdits& machines;
    CMachineEditorStates& states;
    CChangeStream& changes;
};

// Whether the cell lies inside the pattern (row, column and parameter).
bool IsPatternCell(const CPattern& pattern, int row, int group, int column, int param);
