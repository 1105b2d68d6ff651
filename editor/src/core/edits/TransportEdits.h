// Play, pause, the tempo and the master volume. User-interface thread only.
//
// The tempo and the master volume have one channel: the master's
// parameters (Volume, BPM, TPB), which reach the player at its next tick;
// the master applies them to the timing record and the master gain there
// and posts what it applied, which the session's pump takes. An edit is
// published at once and never echoed back when the player confirms it.
#pragma once

class CSongSession;

class CTransportEdits {
public:
    explicit CTransportEdits(CSongSession& session) : session(session) {}

    void Play();
    // Stops the sequence and every plug-in; the graph keeps running.
    void Pause();
    // -1 leaves a value as it is; others are brought into the master's ranges.
    void SetTempo(int bpm, int tpb);
    // The master's Volume value, 0 (0 dB) .. 0x4000 (silence).
    void SetMasterVolume(int volume);

private:
    CSongSession& session;
};
