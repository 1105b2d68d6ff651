#include "player/Player.h"

#include "graph/MasterMachine.h"
#include "player/Denormals.h"
#include "player/Playback.h"
#include "player/PlayerSong.h"

#include <sigkit/sigkit.h>

#include <algorithm>

namespace {

int ClampFrames(int* frames)
{
    if (!frames)
        return 0;
    *frames = std::clamp(*frames, 0, MaxBlockFrames);
    return *frames;
}

}  // namespace

CPlayer::CPlayer(CSongGraph& songGraph, IPlayerSong& playerSong)
    : graph(songGraph), song(playerSong), playback(songGraph.GetPlayback()), graphLock(songGraph),
      lock(&graphLock)
{
}

CPlayer::~CPlayer() = default;

void CPlayer::SetLock(IPlayerLock* newLock, std::chrono::milliseconds timeout)
{
    lock = newLock ? newLock : &graphLock;
    lockTimeout = timeout;
}

float* CPlayer::Silence(int n)
{
    DSP_Zero(output, 2ul * static_cast<unsigned long>(n));
    return output;
}

bool CPlayer::Held()
{
    if (!song.OutputHeld())
        return false;
    song.AcknowledgeHold();
    return true;
}

float* CPlayer::AudioCallback(int* frames)
{
    FlushDenormalsOnThisThread();
    const int n = ClampFrames(frames);
    Render(n);
    // Every block the driver gets, the silence of a hold (File New, File
    // Open) too: a recording running across them keeps its time.
    if (IPlayerBlockSink* sink = blockSink.load(std::memory_order_acquire); sink && n > 0)
        sink->WriteBlock(output, n);
    return output;
}

void CPlayer::Render(int n)
{
    // The hold comes first: while the song is replaced or closed nothing of
    // it is read.
    if (Held() || !graph.masterExists.load(std::memory_order_acquire)) {
        Silence(n);
        return;
    }
    if (!lock->Acquire(lockTimeout)) {
        // Never tick or render without the lock.
        TellLockTimeout();
        Silence(n);
        return;
    }
    // The hold or the master may have changed while the lock was awaited.
    CHostMachine* first = graph.Machines().empty() ? nullptr : graph.Machines().front();
    if (Held() || !graph.masterExists.load(std::memory_order_acquire) || !first ||
        first->GetType() != MachineKindMaster) {
        lock->Release();
        Silence(n);
        return;
    }
    PlayerWork(*static_cast<CMasterMachine*>(first), n);
    lock->Release();
}

void CPlayer::PlayerWork(CMasterMachine& master, int n)
{
    playback.timing.TakeDriverRate();
    CTimingInfo& timing = playback.timing.info;
    float* at = output;
    int left = n;
    while (left > 0) {
        // A tick that a shorter tempo left behind ends here as well.
        if (timing.posInTick >= timing.samplesPerTick)
            timing.posInTick = 0;
        if (timing.posInTick == 0) {
            ++graph.tickCounter;
            song.Tick();
            master.TickTree();  // the master's values and tempo, then every machine
        }
        const int chunk = std::min(timing.samplesPerTick - timing.posInTick, left);
        for (int done = 0; done < chunk;) {
            const int piece = std::min(chunk - done, MaxBlockFrames);
            master.MasterWork(at, piece);
            at += 2 * piece;
            done += piece;
            timing.posInTick += piece;
        }
        left -= chunk;
        if (timing.posInTick >= timing.samplesPerTick)
            timing.posInTick = 0;
    }
}

void CPlayer::TellLockTimeout()
{
    if (lock->ToldOnTimeout())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (toldTimeout && now - lastTimeoutMessage < TimeoutMessageInterval)
        return;
    toldTimeout = true;
    lastTimeoutMessage = now;
    // Posted: the user-interface thread shows it; this thread never waits on a box.
    graph.Notify().PostMessage(LockTimeoutText, "Quom");
}
