/*
 * Turns a tempo and a driver sample rate into the tick length that every machine reads from the
 * shared timing record. Values are brought into the master's ranges on the way in. Other threads
 * only post requests through atomics. The player's thread takes them into the record at set
 * points: tempo requests at a tick and the driver rate at a block. UpdateTiming recomputes the
 * whole record and restarts the tick.
 */
#include "player/PlayerTiming.h"

#include <algorithm>
#include <climits>

int ClampBeatsPerMinute(int bpm) { return std::clamp(bpm, MinBeatsPerMinute, MaxBeatsPerMinute); }

int ClampTicksPerBeat(int tpb) { return std::clamp(tpb, MinTicksPerBeat, MaxTicksPerBeat); }

int ComputeSamplesPerTick(int samplesPerSecond, int bpm, int tpb)
{
    // The factor is 1/60, which turns beats per minute into ticks per second: 44100 at 125 bpm and
    // 4 tpb gives 44100 / 8.333 = 5292 samples per tick.
    double perTick = static_cast<double>(samplesPerSecond) /
                     (static_cast<double>(ClampBeatsPerMinute(bpm)) * ClampTicksPerBeat(tpb) * 0.016666666666666666);
    // A tick of no samples would never end.
    if (!(perTick >= 1.0))
        return 1;
    // Also catches a NaN or zero rate, since the driver rate may be 0. Above INT_MAX the double is
    // capped, because converting it to int would be undefined.
    return perTick >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(perTick);
}

CPlayerTiming::CPlayerTiming()
{
    info.beatsPerMinute = DefaultBeatsPerMinute;
    info.ticksPerBeat = DefaultTicksPerBeat;
    UpdateTiming();
}

void CPlayerTiming::UpdateTiming()
{
    info.beatsPerMinute = ClampBeatsPerMinute(info.beatsPerMinute);
    info.ticksPerBeat = ClampTicksPerBeat(info.ticksPerBeat);
    // Restarts the tick, so the new length applies from its first sample.
    info.posInTick = 0;
    info.samplesPerSecond = driverRate.load(std::memory_order_relaxed);
    info.samplesPerTick = ComputeSamplesPerTick(info.samplesPerSecond, info.beatsPerMinute, info.ticksPerBeat);
    // Derived from the truncated tick length, so it matches the ticks actually played: 44100 /
    // 5292 is about 8.333.
    info.ticksPerSecond = static_cast<float>(static_cast<double>(info.samplesPerSecond) / info.samplesPerTick);
}

void CPlayerTiming::RequestTempo(int bpm, int tpb)
{
    if (bpm != -1)
        requestedBpm.store(ClampBeatsPerMinute(bpm), std::memory_order_relaxed);
    if (tpb != -1)
        requestedTpb.store(ClampTicksPerBeat(tpb), std::memory_order_relaxed);
}

void CPlayerTiming::SetDriverSampleRate(int samplesPerSecond)
{
    driverRate.store(std::max(samplesPerSecond, 0), std::memory_order_relaxed);
}

void CPlayerTiming::TakeDriverRate()
{
    const int rate = driverRate.load(std::memory_order_relaxed);
    // An unchanged rate leaves the tick length as it is.
    if (rate == info.samplesPerSecond)
        return;
    info.samplesPerSecond = rate;
    // Unlike UpdateTiming, posInTick is kept, so the running tick is measured against the new
    // length.
    info.samplesPerTick = ComputeSamplesPerTick(rate, info.beatsPerMinute, info.ticksPerBeat);
    info.ticksPerSecond = static_cast<float>(static_cast<double>(rate) / info.samplesPerTick);
}

void CPlayerTiming::TakeTempoRequest()
{
    // Exchanging with -1 empties the request, so each request is applied once. The values were
    // already clamped in RequestTempo.
    int tpb = requestedTpb.exchange(-1, std::memory_order_relaxed);
    int bpm = requestedBpm.exchange(-1, std::memory_order_relaxed);
    // Only the tempo fields change here; samplesPerTick stays as it is until UpdateTiming
    // recomputes it.
    if (bpm != -1)
        info.beatsPerMinute = bpm;
    if (tpb != -1)
        info.ticksPerBeat = tpb;
}
