#include "core/MasterTempo.h"

#include "core/RunLog.h"

#include <algorithm>
#include <cmath>

namespace m2quom {

namespace {

// Off by no more than this, a pair still plays the song's pace.
constexpr double kKeptPace = 0.005;

} // namespace

MasterTempo masterTempoFor(double bpm, int ticksPerBeat) {
    MasterTempo tempo;
    const double asked = bpm * ticksPerBeat;
    tempo.askedRowsPerMinute = asked;
    const int whole = static_cast<int>(std::clamp(bpm, -1.0, 1.0e6));
    if (whole >= kMasterLowestBpm && whole <= kMasterHighestBpm && ticksPerBeat >= kMasterLowestTicksPerBeat &&
        ticksPerBeat <= kMasterHighestTicksPerBeat) {
        tempo.bpm = whole;
        tempo.ticksPerBeat = ticksPerBeat;
        return tempo;
    }
    double best = -1.0;
    for (int tpb = kMasterLowestTicksPerBeat; tpb <= kMasterHighestTicksPerBeat; ++tpb) {
        const double wanted = asked > 0.0 ? asked / tpb : 0.0;
        const int b = static_cast<int>(std::clamp(std::round(wanted), double{kMasterLowestBpm},
                                                  double{kMasterHighestBpm}));
        const double off = std::abs(static_cast<double>(b) * tpb - asked);
        // Among equally near pairs a multiple of the song's ticks a beat
        // keeps its beats on the same rows.
        const bool multiple = tpb % std::max(ticksPerBeat, 1) == 0;
        const bool bestMultiple = tempo.ticksPerBeat % std::max(ticksPerBeat, 1) == 0;
        if (best < 0.0 || off < best - 1e-9 || (off <= best + 1e-9 && multiple && !bestMultiple)) {
            best = off;
            tempo.bpm = b;
            tempo.ticksPerBeat = tpb;
        }
    }
    tempo.kept = asked > 0.0 && best <= asked * kKeptPace;
    return tempo;
}

void logTempoNotKept(RunLog& log, const MasterTempo& tempo) {
    log.force = 1;
    log.printf("\nWarning: the master cannot play %.1f rows a minute; the song plays %d there (%d BPM at %d ticks a beat)",
               tempo.askedRowsPerMinute, tempo.rowsPerMinute(), tempo.bpm, tempo.ticksPerBeat);
}

} // namespace m2quom
