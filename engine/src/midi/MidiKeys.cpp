/*
 * Hands one MIDI key to the plug-in of each machine in the song's list, skipping machines without
 * a plug-in. During each call the current machine is that machine, and the caller's setting is
 * restored at the end.
 */
#include "midi/MidiKeys.h"

#include "graph/CurrentMachine.h"
#include "hostmachine/HostMachine.h"

void SendMidiKeyToAll(CSongGraph& song, int channel, int note, int velocity)
{
    CHostMachine* previous = GetCurrentMachine();
    auto& machines = song.Machines();
    for (size_t i = 0; i < machines.size(); ++i) {
        CHostMachine* machine = machines[i];
        CMachinePlugin* plugin = machine->GetPlugin();
        if (!plugin)
            continue;
        SetCurrentMachine(machine);
        plugin->OnMidiKey(channel, note, velocity);
    }
    SetCurrentMachine(previous);
}
