// What the editor keeps per machine: the state of its views (the open
// windows, the pattern editor's place), which belongs to the editor and not
// to the engine's machine. Entries go when the machine is removed or the
// song is cleared.
#pragma once

#include <map>

class CHostMachine;
class CPattern;

// A place in the pattern grid: the cell and digit of a cursor.
struct PatternCursor {
    int row = 0;
    int group = 1;  // 0 inputs, 1 global, 2 tracks
    int column = 0;
    int param = 0;
    int digit = 0;

    bool operator==(const PatternCursor&) const = default;
};

// The pattern editor's place in one machine's patterns.
struct PatternPlace {
    PatternCursor cursor;
    int topRow = 0;
    int firstGroup = 0;
    int firstColumn = 0;
};

struct MachineEditorState {
    // The pattern the pattern editor shows for this machine; none at first.
    // Pattern edits clear it when they remove that pattern.
    CPattern* currentPattern = nullptr;
    PatternPlace patternPlace;
    // The octave the note keys start from (0..9) and the wave a typed note
    // takes (1..200).
    int baseOctave = 4;
    int currentWave = 1;
    // The entry chosen in the sequence editor's pattern list.
    int sequenceListChoice = 0;
};

class CMachineEditorStates {
public:
    // User-interface thread.
    MachineEditorState& Of(const CHostMachine* machine) { return states[machine]; }
    const MachineEditorState* Find(const CHostMachine* machine) const
    {
        auto found = states.find(machine);
        return found == states.end() ? nullptr : &found->second;
    }
    MachineEditorState* Find(const CHostMachine* machine)
    {
        auto found = states.find(machine);
        return found == states.end() ? nullptr : &found->second;
    }
    void Forget(const CHostMachine* machine) { states.erase(machine); }
    void Clear() { states.clear(); }

private:
    std::map<const CHostMachine*, MachineEditorState> states;
};
