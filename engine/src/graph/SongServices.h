// The services of the song session that a song and its machines reach. The
// session makes them and lends them to the song; the song owns none of them.
// Any may be absent (a song made by a test): what it would do is then left
// out: messages are dropped, nothing is bound or queued, a new plug-in gets
// no host callbacks, and the song keeps a playback state of its own.
#pragma once

class CEditorNotify;
class CEventTimer;
class CHostCallbacks;
class CMidiInput;
struct CPlayback;

struct CSongServices {
    // Messages for the user and news of machines, from any thread.
    CEditorNotify* notify = nullptr;
    // The timing record, master gain, posted values and preview voice that
    // the master, the player and the driver host share.
    CPlayback* playback = nullptr;
    // Every new plug-in object gets it, with the playback's timing record.
    CHostCallbacks* hostCallbacks = nullptr;
    // The services that hold machines: told by the song when one goes.
    CEventTimer* eventTimer = nullptr;
    CMidiInput* midiInput = nullptr;
};
