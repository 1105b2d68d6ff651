/*
 * Sets parameter values and track counts, but only on machines CMachineEdits still finds in the
 * song. A value change is published as ParameterChanged with all four coordinates. A track count
 * change relies on the engine's own notice, and 0 is returned for a machine not in the song.
 */
#include "core/edits/ParameterEdits.h"

#include "core/edits/MachineEdits.h"
#include "core/session/ChangeStream.h"

#include <hostmachine/HostMachine.h>

void CParameterEdits::SetValue(CHostMachine* machine, int group, int track, int parameter, int value)
{
    if (!machines.Contains(machine))
        return;
    machine->SetParameterValue(group, track, parameter, value);
    SongChange change = ValueChange(ChangeKind::ParameterChanged, group, track, parameter, value);
    change.machine = machine;
    changes.Publish(change);
}

int CParameterEdits::SetTrackCount(CHostMachine* machine, int count)
{
    if (!machines.Contains(machine))
        return 0;
    // The engine tells ParameterLayoutChanged when the count moved.
    return machine->SetTrackCount(count);
}
