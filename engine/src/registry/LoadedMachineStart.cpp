#include "registry/LoadedMachineStart.h"

#include "graph/CurrentMachine.h"
#include "hostmachine/HostMachine.h"

void StartLoadedMachine(CHostMachine& machine, CMachineDataReader* savedData, int savedTrackCount)
{
    CMachinePlugin* plugin = machine.GetPlugin();
    SetCurrentMachine(&machine);
    plugin->Init(savedData);
    plugin->ApplyAttributes();
    // Announced to the plug-in by PushParameters, before its first Tick.
    machine.SetTrackCount(savedTrackCount);
    machine.PushParameters();
}
