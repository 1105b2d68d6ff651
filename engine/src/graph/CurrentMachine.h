// The machine whose plug-in is being called on this thread: events a plug-in
// queues go to it. Each thread has its own, so a plug-in called from the
// player, the user-interface thread or the MIDI thread queues for itself.
// The plug-in interface forces it: QueueEvent names no machine, and the host
// callbacks object is shared by every plug-in of the song.
#pragma once

class CHostMachine;

CHostMachine* GetCurrentMachine();
void SetCurrentMachine(CHostMachine* machine);
