// The player: the audio driver's callback, which ticks the song at each tick
// boundary and pulls the sound from the master in blocks of at most 256
// frames, under the song lock taken once per callback.
#pragma once

#include "graph/SongGraph.h"
#include "player/PlayerLock.h"

#include <atomic>
#include <chrono>
#include <memory>

class CMasterMachine;
class IPlayerSong;
struct CPlayback;

// Takes each block the player returns (the hard disk recorder), silent ones
// included, on the driver's thread after the song lock is released: it must
// not lock, allocate, wait or do file I/O.
class IPlayerBlockSink {
public:
    virtual void WriteBlock(const float* stereo, int frames) noexcept = 0;

protected:
    ~IPlayerBlockSink() = default;
};

class CPlayer {
public:
    static constexpr std::chrono::milliseconds DefaultLockTimeout{4000};
    // At most one time-out message per this long.
    static constexpr std::chrono::seconds TimeoutMessageInterval{10};
    static constexpr const char* LockTimeoutText = "Mutex lock timeout in player thread";

    CPlayer(CSongGraph& graph, IPlayerSong& song);
    CPlayer(const CPlayer&) = delete;
    CPlayer& operator=(const CPlayer&) = delete;
    ~CPlayer();

    // *frames is lowered to 256 when above it; returns *frames interleaved
    // stereo frames, silence until the master exists and while the output
    // is held.
    float* AudioCallback(int* frames);

    // Another way to take the song lock and its time-out (tests).
    void SetLock(IPlayerLock* lock, std::chrono::milliseconds timeout);
    // Any thread: the driver's thread takes the sink at its next callback.
    // A sink that is replaced or removed must stay alive until a callback
    // has begun after the change (or the driver no longer calls back).
    void SetBlockSink(IPlayerBlockSink* sink) { blockSink.store(sink, std::memory_order_release); }

private:
    float* Silence(int n);
    // n frames of the song, or of silence, into the output buffer.
    void Render(int n);
    bool Held();
    void PlayerWork(CMasterMachine& master, int n);
    void TellLockTimeout();

    CSongGraph& graph;
    IPlayerSong& song;
    CPlayback& playback;
    CSongGraphPlayerLock graphLock;
    IPlayerLock* lock;
    std::chrono::milliseconds lockTimeout = DefaultLockTimeout;
    std::atomic<IPlayerBlockSink*> blockSink{nullptr};
    bool toldTimeout = false;
    std::chrono::steady_clock::time_point lastTimeoutMessage{};
    alignas(16) float output[2 * MaxBlockFrames] = {};
};
