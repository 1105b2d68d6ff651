/*
 * Changes the song's sequence tracks and play settings, publishing SequenceChanged after each
 * success. Event and row edits go through EditTrack. EditTrack takes the song lock, looks the
 * track up by index under it and runs the edit there. Adding, deleting and swapping tracks are
 * left to the song itself. Loop points, song end and play position are relaxed atomic stores,
 * clamped by Bounded.
 */
#include "core/edits/SequenceEdits.h"

#include "core/edits/MachineEdits.h"
#include "core/session/ChangeStream.h"

#include <graph/SongLock.h>
#include <sequence/SeqTrack.h>
#include <song/Song.h>

#include <algorithm>

namespace {

// Every stored position passes through here: -5 becomes 0, and anything above MaxSequencePosition
// becomes MaxSequencePosition.
int Bounded(int position) { return std::clamp(position, 0, MaxSequencePosition); }

}  // namespace

int CSequenceEdits::TrackCount() const { return static_cast<int>(song.Tracks().size()); }

CSeqTrack* CSequenceEdits::Track(int track) const
{
    if (track < 0 || track >= TrackCount())
        return nullptr;
    return song.Tracks()[static_cast<size_t>(track)].get();
}

template <typename Edit>
bool CSequenceEdits::EditTrack(int track, Edit edit)
{
    {
        // Views hear of it after the lock is given back: the player must
        // not wait while they answer.
        CSongLockHold lock(song);
        // The index is resolved while the lock is held, so the track found is the one the edit
        // runs on.
        CSeqTrack* seqTrack = Track(track);
        if (!lock || !seqTrack || !edit(*seqTrack))
            return false;
    }
    Changed();
    return true;
}

bool CSequenceEdits::SetEvent(int track, int position, const std::string& text, bool loop)
{
    return EditTrack(track, [&](CSeqTrack& seqTrack) { return seqTrack.SetEvent(position, text.c_str(), loop); });
}

bool CSequenceEdits::InsertRows(int track, int position, int count)
{
    return EditTrack(track, [&](CSeqTrack& seqTrack) { return seqTrack.InsertRows(position, count); });
}

bool CSequenceEdits::DeleteRows(int track, int position, int count)
{
    return EditTrack(track, [&](CSeqTrack& seqTrack) { return seqTrack.DeleteRows(position, count); });
}

CSeqTrack* CSequenceEdits::AddTrack(CHostMachine* machine)
{
    if (!machines.Contains(machine))
        return nullptr;
    CSeqTrack* track = song.AddTrack(machine);
    if (track)
        Changed();
    return track;
}

bool CSequenceEdits::DeleteTrack(int track)
{
    if (!song.DeleteTrack(track))
        return false;
    Changed();
    return true;
}

bool CSequenceEdits::SwapTracks(int a, int b)
{
    if (!song.SwapTracks(a, b))
        return false;
    Changed();
    return true;
}

void CSequenceEdits::SetLoop(int loopStart, int loopEnd, int songEnd)
{
    song.loopStart.store(Bounded(loopStart), std::memory_order_relaxed);
    song.loopEnd.store(Bounded(loopEnd), std::memory_order_relaxed);
    song.songEnd.store(Bounded(songEnd), std::memory_order_relaxed);
    Changed();
}

void CSequenceEdits::SetPlayPosition(int position, bool shiftLoopStamp)
{
    // The old position is read before the store so that the stamp moves by old minus new: going
    // from 100 to 40 adds 60 to loopStartTick, and going from 40 to 100 adds -60, wrapped as
    // unsigned.
    const int old = song.position.load(std::memory_order_relaxed);
    const int moved = Bounded(position);
    song.position.store(moved, std::memory_order_relaxed);
    // Unsigned: the stamp wraps as the tick counter does.
    if (shiftLoopStamp)
        song.loopStartTick.fetch_add(static_cast<unsigned>(old) - static_cast<unsigned>(moved),
                                     std::memory_order_relaxed);
    Changed();
}

void CSequenceEdits::Changed() { changes.Publish(SongChange{ChangeKind::SequenceChanged}); }
