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

// How the master plays a pace of rows a minute: the one pair that plays it
// exactly, or else the two nearest pairs of one ticks a beat, one slower
// and one faster, for the song to alternate.
struct MasterPace {
    MasterTempo slower, faster;
    bool exact = true;
    // The master's range holds the pace (alternating where it is not exact).
    bool kept() const { return slower.kept; }
};

// A pair playing exactly rowsPerMinute is found among ticks a beat
// ticksPerBeat, its multiples, then the fewest; a pace no pair plays gets
// the nearest pairs of the fewest ticks a beat that hold it.
MasterPace masterPaceFor(double rowsPerMinute, int ticksPerBeat);

// Chooses each row's pair so that the song's time never strays more than
// about a row's difference between the two pairs from the time its input
// asks: rows of a pace no pair plays alternate between its two pairs.
class PaceKeeper {
public:
    MasterTempo row(const MasterPace& pace);

private:
    // Minutes the rows written so far lag the input's time.
    double behind_ = 0.0;
};

} // namespace m2quom
