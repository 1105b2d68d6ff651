// Parameter values set by hand (the Parameters dialog, the master bar) and
// the machine's track count. User-interface thread only.
//
// Thread rules: a value goes through the machine's parameter hand-over and
// reaches the plug-in at the player's next tick, without the song lock; an
// input's amp or pan is an atomic store the player takes at its next block.
// A track count change resizes patterns under the song lock.
#pragma once

class CChangeStream;
class CHostMachine;
class CMachineEdits;

class CParameterEdits {
public:
    CParameterEdits(CMachineEdits& machines, CChangeStream& changes) : machines(machines), changes(changes) {}

    // Group 0 input (parameter 0 amp, 1 pan; track = input index), 1 global,
    // 2 track; see CHostMachine::SetParameterValue.
    void SetValue(CHostMachine* machine, int group, int track, int parameter, int value);
    // Within the machine type's range; the count the machine has now.
    int SetTrackCount(CHostMachine* machine, int count);

private:
    CMachineEdits& machines;
    CChangeStream& changes;
};
