// The program's one timing record, which every machine reads, and the
// hand-over through which other threads change the tempo: the player takes
// a request at its next tick, so its timing never changes in mid-block; a
// new driver rate is taken at the next block.
#pragma once

#include <quom/MachineInterface.h>

#include <atomic>

// The master's parameter ranges; every tempo from patterns, song files or
// the editor is brought into them.
constexpr int MinBeatsPerMinute = 0x10;
constexpr int MaxBeatsPerMinute = 0x200;
constexpr int MinTicksPerBeat = 1;
constexpr int MaxTicksPerBeat = 0x20;
constexpr int DefaultBeatsPerMinute = 125;
constexpr int DefaultTicksPerBeat = 4;
// The highest tempo the master bar takes as typed; patterns and song files
// reach MaxBeatsPerMinute.
constexpr int MaxTypedBeatsPerMinute = 500;

int ClampBeatsPerMinute(int bpm);
int ClampTicksPerBeat(int tpb);
// truncate(sps / (bpm * tpb / 60)), never below 1.
int ComputeSamplesPerTick(int samplesPerSecond, int bpm, int tpb);

class CPlayerTiming {
public:
    CPlayerTiming();

    // What machines get (read only for them). Written by the player's thread,
    // or by the master's construction before the player may use it.
    CTimingInfo info{};

    // posInTick := 0; sample rate from the driver; samples per tick and ticks
    // per second from the current tempo.
    void UpdateTiming();

    // From any thread: taken at the player's next tick; -1 leaves a value as it is.
    void RequestTempo(int bpm, int tpb);
    void SetDriverSampleRate(int samplesPerSecond);
    int DriverSampleRate() const { return driverRate.load(std::memory_order_relaxed); }
    // Applies a waiting tempo request; the player's thread only.
    void TakeTempoRequest();
    // The player's thread, at the start of each block: a driver rate that
    // changed takes effect now, not at the next tick (a hostile rate would
    // leave a tick of hours behind it). The tick in progress keeps its
    // position and gets the new rate's length, so it ends at once when it
    // has run that long.
    void TakeDriverRate();

private:
    std::atomic<int> driverRate{44100};
    std::atomic<int> requestedBpm{-1};
    std::atomic<int> requestedTpb{-1};
};
