// Edits of the envelopes of the song's waves, and what the envelope editor
// asks the preview machine. User-interface thread only.
//
// Thread rules: every edit looks at the slot's wave under the song lock, as
// a plug-in may replace or free it from its own thread at any time.
// Machines read an envelope's points and its enabled flag on the audio
// thread while they play, so
//   - points are replaced and envelopes appended under the song lock (the
//     wave takes it again);
//   - the enabled flag is one atomic store, taken by machines at their next
//     read;
//   - the ADSR settings are read by this thread alone (the editor and the
//     song file writer) and are written in place.
// Each edit publishes EnvelopeChanged (a = wave number, b = envelope).
#pragma once

#include <quom/MachineInterface.h>

#include <optional>
#include <string>
#include <vector>

class CChangeStream;
class CHostMachine;
class CMachineEdits;
class CSong;
class CWave;
struct AdsrSettings;
struct CWaveEnvelope;

class CEnvelopeEdits {
public:
    CEnvelopeEdits(CSong& song, CMachineEdits& machines, CChangeStream& changes)
        : song(song), machines(machines), changes(changes)
    {
    }

    // The wave of slot 0..199 and its envelope; null when there is none.
    // The pointer is good only under the song lock.
    CWave* WaveOf(int slot) const;
    CWaveEnvelope* EnvelopeOf(int slot, int envelope) const;

    // User-interface thread, for the views: whether the slot holds a wave,
    // and a copy of its envelope, read under the song lock, since a
    // plug-in may replace the wave on its own thread at any moment. No
    // wave, no envelope or no lock gives false or nothing.
    bool HasWave(int slot) const;
    std::optional<CWaveEnvelope> EnvelopeCopy(int slot, int envelope) const;

    // Replaces the points of a slot's envelope (record coordinates),
    // appending envelopes with the initial settings (disabled) until it
    // exists. False without a wave, for an index outside the record's
    // range, too many points or without the song lock.
    bool SetPoints(int slot, int envelope, std::vector<CEnvelopePoint> points);
    // False without that envelope.
    bool SetEnabled(int slot, int envelope, bool enabled);
    bool SetAdsr(int slot, int envelope, const AdsrSettings& settings);

    // The names of the machine's envelopes, in order; empty for a machine
    // that describes none or is no longer in the song.
    std::vector<std::string> EnvelopeNames(const CHostMachine* machine) const;
    // Where the machine's preview stands in the envelope (0..65535), -1
    // when it plays none or the machine is gone. Asks the plug-in without
    // the song lock: the answer is a value the plug-in publishes.
    int PreviewPosition(const CHostMachine* machine, int envelope) const;

private:
    // Runs edit on the slot's envelope under the song lock; EnvelopeChanged
    // is told after the lock is given back. False without that envelope.
    template <typename Edit>
    bool EditEnvelope(int slot, int envelope, Edit edit);
    void Published(int slot, int envelope);

    CSong& song;
    CMachineEdits& machines;
    CChangeStream& changes;
};
