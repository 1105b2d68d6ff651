// What the editor keeps per machine: the state of its views (the open
// windows, the pattern editor's place), which belongs to the editor and not
// to the engine's machine. Entries go when the machine is removed or the
// song is cleared.
#pragma once

#include <map>

class CHostMachine;

struct MachineEditorState {
    // Fields are added by the views that need them.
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
    void Forget(const CHostMachine* machine) { states.erase(machine); }
    void Clear() { states.clear(); }

private:
    std::map<const CHostMachine*, MachineEditorState> states;
};
