// The tempo range of the studio's master, and the beats-per-minute and
// ticks-per-beat pair that plays a tempo outside it at the same pace. The
// song plays one row a tick, so rows a minute are BPM times ticks a beat.
#pragma once

namespace m2quom {

class RunLog;

constexpr int kMasterLowestBpm = 16;
constexpr int kMasterHighestBpm = 512;
constexpr int kMasterLowestTicksPerBeat = 1;
constexpr int kMasterHighestTicksPerBeat = 32;

struct MasterTempo {
    int bpm = 125;
    int ticksPerBeat = 4;
    // Rows a minute asked for; the pair plays bpm * ticksPerBeat.
    double askedRowsPerMinute = 500.0;
    // The pair keeps the asked pace (within half a percent).
    bool kept = true;

    int rowsPerMinute() const { return bpm * ticksPerBeat; }
    // Another pair than the one asked.
    bool remapped(int askedTicksPerBeat) const { return ticksPerBeat != askedTicksPerBeat; }
};

// `bpm` (truncated) at `ticksPerBeat` when both lie in the master's range;
// otherwise the pair in range nearest to bpm * ticksPerBeat rows a minute;
// among equally near ones the fewest ticks a beat that are a multiple of
// ticksPerBeat, else the fewest.
MasterTempo masterTempoFor(double bpm, int ticksPerBeat);

// The forced warning for a tempo whose pace no pair keeps: what the song
// asks and what it plays.
void logTempoNotKept(RunLog& log, const MasterTempo& tempo);

} // namespace m2quom
