// The machine whose plug-in is being called on this thread: events a plug-in
// queues go to it. Each thread has its own, so a plug-in called from the
// player, the user-interface thread or the MIDI thread queues for itself.
#pragma once

class CHostMachine;

CHostMachine* GetCurrentMachine();
void SetCurrentMachine(CHostMachine* machine);
