/*
 * Turns a song's pace into the master's BPM and ticks-a-beat pairs, whose product is the rows a
 * minute asked for. masterTempoFor keeps the song's own pair when both values lie in the master's
 * ranges, otherwise it searches every ticks-a-beat value for the nearest product. masterPaceFor
 * looks for one pair that plays a whole rows-a-minute value exactly, or else two neighbouring
 * pairs around it. PaceKeeper::row then picks between those two row by row, carrying the leftover
 * time in behind_ so the average pace stays near the asked one.
 */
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
    // Clamping before the cast keeps the conversion defined for huge or negative values; a
    // fractional BPM is cut, e.g. 125.6 becomes 125.
    const int whole = static_cast<int>(std::clamp(bpm, -1.0, 1.0e6));
    if (whole >= kMasterLowestBpm && whole <= kMasterHighestBpm && ticksPerBeat >= kMasterLowestTicksPerBeat &&
        ticksPerBeat <= kMasterHighestTicksPerBeat) {
        tempo.bpm = whole;
        tempo.ticksPerBeat = ticksPerBeat;
        return tempo;
    }
    double best = -1.0;
    for (int tpb = kMasterLowestTicksPerBeat; tpb <= kMasterHighestTicksPerBeat; ++tpb) {
        // With nothing asked every candidate aims at 0, which the clamp turns into the lowest BPM.
        const double wanted = asked > 0.0 ? asked / tpb : 0.0;
        const int b = static_cast<int>(std::clamp(std::round(wanted), double{kMasterLowestBpm},
                                                  double{kMasterHighestBpm}));
        const double off = std::abs(static_cast<double>(b) * tpb - asked);
        // Among equally near pairs a multiple of the song's ticks a beat
        // keeps its beats on the same rows.
        const bool multiple = tpb % std::max(ticksPerBeat, 1) == 0;
        const bool bestMultiple = tempo.ticksPerBeat % std::max(ticksPerBeat, 1) == 0;
        // A pair must be nearer by more than 1e-9 to win; on a tie a multiple of the song's ticks
        // replaces a non-multiple, otherwise the smaller ticks value found first stays.
        if (best < 0.0 || off < best - 1e-9 || (off <= best + 1e-9 && multiple && !bestMultiple)) {
            best = off;
            tempo.bpm = b;
            tempo.ticksPerBeat = tpb;
        }
    }
    // Kept when within 0.5% of the asked pace, e.g. off by up to 2.5 of 500 rows a minute.
    tempo.kept = asked > 0.0 && best <= asked * kKeptPace;
    return tempo;
}

namespace {

MasterTempo pairFor(int bpm, int ticksPerBeat, double asked, bool kept) {
    MasterTempo tempo;
    tempo.bpm = bpm;
    tempo.ticksPerBeat = ticksPerBeat;
    tempo.askedRowsPerMinute = asked;
    tempo.kept = kept;
    return tempo;
}

// Ticks a beat of a pair playing `rows` exactly, 0 when none does.
int exactTicksPerBeat(long rows, int own) {
    auto fits = [rows](int t) {
        return rows % t == 0 && rows / t >= kMasterLowestBpm && rows / t <= kMasterHighestBpm;
    };
    if (own >= kMasterLowestTicksPerBeat && own <= kMasterHighestTicksPerBeat) {
        for (int t = own; t <= kMasterHighestTicksPerBeat; t += own)
            if (fits(t))
                return t;
    }
    for (int t = kMasterLowestTicksPerBeat; t <= kMasterHighestTicksPerBeat; ++t)
        if (fits(t))
            return t;
    return 0;
}

} // namespace

MasterPace masterPaceFor(double rowsPerMinute, int ticksPerBeat) {
    MasterPace pace;
    const double asked = rowsPerMinute;
    const double nearest = std::round(std::clamp(asked, 0.0, 1.0e9));
    // A value within a relative 1e-9 of a whole number counts as whole.
    if (asked > 0.0 && std::abs(asked - nearest) <= asked * 1e-9) {
        const long rows = static_cast<long>(nearest);
        if (const int t = exactTicksPerBeat(rows, ticksPerBeat)) {
            // Both pairs are the same, so PaceKeeper has nothing to alternate.
            pace.slower = pace.faster = pairFor(static_cast<int>(rows / t), t, asked, true);
            return pace;
        }
    }
    // exact is set false on these paths only; the exact path above returns before it.
    pace.exact = false;
    constexpr double slowest = double{kMasterLowestBpm} * kMasterLowestTicksPerBeat;
    constexpr double fastest = double{kMasterHighestBpm} * kMasterHighestTicksPerBeat;
    // Written as a negated test so a NaN pace also lands on the slowest pair.
    if (!(asked >= slowest)) {
        pace.slower = pace.faster = pairFor(kMasterLowestBpm, kMasterLowestTicksPerBeat, asked, false);
        return pace;
    }
    if (asked > fastest) {
        pace.slower = pace.faster = pairFor(kMasterHighestBpm, kMasterHighestTicksPerBeat, asked, false);
        return pace;
    }
    // The fewest ticks a beat give the finest steps between the two pairs.
    const int t = std::clamp(static_cast<int>(std::ceil(asked / kMasterHighestBpm)), kMasterLowestTicksPerBeat,
                             kMasterHighestTicksPerBeat);
    // Capped one below the highest BPM so below+1 is still playable; the two pairs bracket the
    // asked pace between below*t and (below+1)*t rows.
    const int below = std::clamp(static_cast<int>(std::floor(asked / t)), kMasterLowestBpm, kMasterHighestBpm - 1);
    pace.slower = pairFor(below, t, asked, true);
    pace.faster = pairFor(below + 1, t, asked, true);
    return pace;
}

MasterTempo PaceKeeper::row(const MasterPace& pace) {
    // An exact pace keeps the time; one outside the range cannot catch up.
    if (pace.exact || !pace.kept())
        return pace.slower;
    // Works in minutes per row: the asked row length plus the time owed so far, against each
    // pair's row length.
    const double want = 1.0 / pace.slower.askedRowsPerMinute + behind_;
    const double slow = 1.0 / pace.slower.rowsPerMinute();
    const double fast = 1.0 / pace.faster.rowsPerMinute();
    // The nearer pair wins, the slower one on a tie; e.g. asked 500.5 with pairs of 500 and 501
    // rows a minute plays them alternately.
    const MasterTempo& chosen = std::abs(want - slow) <= std::abs(want - fast) ? pace.slower : pace.faster;
    // What the chosen row leaves owed, positive or negative, carries into the next row.
    behind_ = want - 1.0 / chosen.rowsPerMinute();
    return chosen;
}

void logTempoNotKept(RunLog& log, const MasterTempo& tempo) {
    log.force = 1;
    // Reports both the asked pace and the rows a minute the chosen pair plays.
    log.printf("\nWarning: the master cannot play %.1f rows a minute; the song plays %d there (%d BPM at %d ticks a beat)",
               tempo.askedRowsPerMinute, tempo.rowsPerMinute(), tempo.bpm, tempo.ticksPerBeat);
}

} // namespace m2quom
