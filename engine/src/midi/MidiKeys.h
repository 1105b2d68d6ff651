// Note-on messages as MIDI keys for every machine of the song.
#pragma once

class CSongGraph;

// Calls OnMidiKey (channel, note, velocity) of every machine's plug-in, in
// the song's machine order (the master first), with the machine set as the
// thread's current machine around each call. The caller holds the song
// lock, so no machine is added or removed meanwhile.
void SendMidiKeyToAll(CSongGraph& song, int channel, int note, int velocity);
