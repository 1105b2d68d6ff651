/*
 * Drives play, pause, tempo and master volume for the session's song, and each edit does nothing
 * while there is no song. Tempo and volume are written as global parameters of the master, which
 * is the first machine when it is of the master kind. The session learns the new values even when
 * no master was found.
 */
#include "core/edits/TransportEdits.h"

#include "core/session/SongSession.h"

#include <graph/MasterMachine.h>
#include <hostmachine/HostMachine.h>
#include <player/PlayerTiming.h>
#include <song/Song.h>

#include <algorithm>

namespace {

enum MasterParameter { MasterVolume = 0, MasterBpm = 1, MasterTpb = 2 };

CHostMachine* MasterOf(CSong& song)
{
    auto& machines = song.Machines();
    if (machines.empty() || machines.front()->GetType() != MachineKindMaster)
        return nullptr;
    return machines.front();
}

}  // namespace

void CTransportEdits::Play()
{
    if (!session.HasSong())
        return;
    session.Song().Play();
    session.knownPlaying = true;
    session.Changes().Publish(ValueChange(ChangeKind::PlayState, 1));
}

void CTransportEdits::Pause()
{
    if (!session.HasSong())
        return;
    session.Song().Stop(false);
    session.knownPlaying = false;
    session.Changes().Publish(ValueChange(ChangeKind::PlayState, 0));
}

void CTransportEdits::SetTempo(int bpm, int tpb)
{
    if (!session.HasSong())
        return;
    CHostMachine* master = MasterOf(session.Song());
    // -1 keeps the session's known value, and a value equal to the known one is not sent to the
    // master. For example, SetTempo(-1, 8) with a known TPB of 4 writes only TPB, provided 8 is
    // within the clamp range.
    bpm = bpm == -1 ? session.KnownBpm() : ClampBeatsPerMinute(bpm);
    tpb = tpb == -1 ? session.KnownTpb() : ClampTicksPerBeat(tpb);
    if (master) {
        if (bpm != session.KnownBpm())
            master->SetParameterValue(ParameterGroupGlobal, 0, MasterBpm, bpm);
        if (tpb != session.KnownTpb())
            master->SetParameterValue(ParameterGroupGlobal, 0, MasterTpb, tpb);
    }
    session.LearnTempo(bpm, tpb);
}

void CTransportEdits::SetMasterVolume(int volume)
{
    if (!session.HasSong())
        return;
    volume = std::clamp(volume, 0, MasterVolumeSilent);
    if (CHostMachine* master = MasterOf(session.Song()))
        master->SetParameterValue(ParameterGroupGlobal, 0, MasterVolume, volume);
    session.LearnVolume(volume);
}
