// Edits of the sequence: events of a track, rows inserted and deleted,
// tracks added, deleted and reordered, the loop points, the song end and
// the play position. Each publishes SequenceChanged. Tracks are named by
// their index in the song's list. User-interface thread only.
//
// Thread rules: events, rows and the track list are changed under the song
// lock (the player reads them on its thread); a time-out changes nothing.
// The loop points, the song end and the play position are single values
// stored without the lock, which the player takes at its next tick.
#pragma once

#include <string>

class CChangeStream;
class CHostMachine;
class CMachineEdits;
class CSeqTrack;
class CSong;

class CSequenceEdits {
public:
    CSequenceEdits(CSong& song, CMachineEdits& machines, CChangeStream& changes)
        : song(song), machines(machines), changes(changes)
    {
    }

    // The event at a position: a pattern of the track's machine, "<mute>",
    // "<break>", "<thru>", or empty to clear it. False (nothing changes)
    // for a track or position outside the sequence or another text.
    bool SetEvent(int track, int position, const std::string& text, bool loop);
    // count positions of one track; see CSeqTrack::InsertRows and DeleteRows.
    bool InsertRows(int track, int position, int count);
    bool DeleteRows(int track, int position, int count);

    // A new last track bound to the machine; null for a machine not in the
    // song or the lock not had.
    CSeqTrack* AddTrack(CHostMachine* machine);
    bool DeleteTrack(int track);
    bool SwapTracks(int a, int b);

    // Each value is kept within 0..MaxSequencePosition.
    void SetLoop(int loopStart, int loopEnd, int songEnd);
    // Moves the play position, kept within 0..MaxSequencePosition. With
    // shiftLoopStamp the tick stamp taken at the loop start moves by as
    // many ticks the other way, as if the song had played to there.
    void SetPlayPosition(int position, bool shiftLoopStamp);

    int TrackCount() const;
    // The track at an index, or null.
    CSeqTrack* Track(int track) const;

private:
    // Runs edit on the track under the song lock; SequenceChanged is told
    // when it succeeded.
    template <typename Edit>
    bool EditTrack(int track, Edit edit);
    void Changed();

    CSong& song;
    CMachineEdits& machines;
    CChangeStream& changes;
};
