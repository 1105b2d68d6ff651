#include "core/convert/RowTiming.h"

#include "core/convert/ModelSetUp.h"

#include <algorithm>
#include <cmath>

namespace m2quom {

namespace {

bool converting(const Conversion& c) { return c.pass == 1 && !c.counting; }

// Rows a minute of a tempo value (BPM * 6 / speed: the master's BPM at the
// song's own ticks a beat), a row held for `delay` more rows' time.
double rowsPerMinute(const Conversion& c, double tempo, int delay) {
    return tempo * c.songTicksPerBeat() / (1 + delay);
}

double initialTempo(const Conversion& c) {
    return c.initialSpeed != 0 ? c.initialBpm * 6.0 / c.initialSpeed : c.initialBpm;
}

void takeSnapshot(Conversion& c) {
    c.beforeUnplayedRows = Conversion::Snapshot{c.play, c.speed, c.bpm, c.tempo};
    c.inUnplayedRows = true;
}

void putSnapshotBack(Conversion& c) {
    c.play = c.beforeUnplayedRows.play;
    c.speed = c.beforeUnplayedRows.speed;
    c.bpm = c.beforeUnplayedRows.bpm;
    c.tempo = c.beforeUnplayedRows.tempo;
    c.inUnplayedRows = false;
}

// The playing plays its rows from where it is entered to the first that
// cuts it, met as the rows are converted in turn.
bool playedRow(const Conversion& c, int row) {
    if (c.curPattern < 0 || c.curPattern >= c.patternCount)
        return false;
    return row >= c.playedFrom && (c.playCut < 0 || row <= c.playCut);
}

void writeMasterTempo(Conversion& c, const MasterTempo& tempo) {
    auto& global = patternGlobals(c, 0, c.curPattern);
    const std::size_t at = static_cast<std::size_t>(c.curRow) * 5;
    if (at + 5 > global.size())
        return;
    global[at + 2] = static_cast<std::uint8_t>(tempo.bpm);
    global[at + 3] = static_cast<std::uint8_t>(tempo.bpm >> 8);
    global[at + 4] = static_cast<std::uint8_t>(tempo.ticksPerBeat);
    if (tempo.remapped(c.songTicksPerBeat()))
        c.tempoPairs = true;
    c.machines[0].used[static_cast<std::size_t>(c.curPattern)] = 1;
}

constexpr int kTrackerMostSubticks = 15;

// Past speed 15 the tracker divides a row into fewer subticks than the
// module has ticks. A row with note delays or cuts (key offs) is divided so that they
// land nearest the module's ticks (more subticks where as near), else into
// the tracker's most.
int rowSubdivFor(int speed, std::span<const RowCell> cells) {
    const int most = std::clamp(speed, 1, kTrackerMostSubticks);
    if (speed <= kTrackerMostSubticks)
        return most;
    int best = most;
    double bestError = -1.0;
    for (int d = most; d >= 2; --d) {
        double error = 0.0;
        bool any = false;
        for (const RowCell& cell : cells) {
            const int x = cell.parameter >> 4;
            // Note cut and delay, and an XM's key off at a tick.
            const int y = cell.effect == 20 ? cell.parameter : cell.parameter & 0x0F;
            if ((cell.effect != 14 || (x != 12 && x != 13)) && cell.effect != 20)
                continue;
            if (y == 0 || y >= speed)
                continue;
            any = true;
            const long subtick = std::max(1L, std::lround(static_cast<double>(y) * d / speed));
            error = subtick >= d ? 1e9 : std::max(error, std::abs(static_cast<double>(subtick) * speed / d - y));
        }
        if (!any)
            return most;
        if (bestError < 0.0 || error < bestError - 1e-9) {
            best = d;
            bestError = error;
        }
    }
    return best;
}

} // namespace

void write_subdiv(Conversion& c, int v) {
    if (c.alternateGenerator() || c.machines.size() <= 1)
        return;
    auto& global = patternGlobals(c, 1, c.curPattern);
    if (static_cast<std::size_t>(c.curRow) < global.size())
        global[static_cast<std::size_t>(c.curRow)] = static_cast<std::uint8_t>(v);
    if (c.counting || c.inUnplayedRows)
        return;
    for (std::size_t k = 1; k < c.machines.size(); ++k)
        c.machines[k].used[static_cast<std::size_t>(c.curPattern)] = 1;
}

void write_master_volume(Conversion& c, int globalVolume) {
    // The master's volume counts 1/204.8 dB down; 0x4000 is silence.
    constexpr int kSongVolume = 3003, kSilent = 0x4000;
    const int g = std::clamp(globalVolume, 0, kModuleFullVolume);
    const int volume =
        g == 0 ? kSilent
               : std::min(kSilent - 1, kSongVolume + static_cast<int>(std::lround(
                                                         -20.0 * std::log10(g / double{kModuleFullVolume}) * 204.8)));
    auto& global = patternGlobals(c, 0, c.curPattern);
    const std::size_t at = static_cast<std::size_t>(c.curRow) * 5;
    if (at + 5 > global.size())
        return;
    global[at] = static_cast<std::uint8_t>(volume);
    global[at + 1] = static_cast<std::uint8_t>(volume >> 8);
    if (!c.inUnplayedRows)
        c.machines[0].used[static_cast<std::size_t>(c.curPattern)] = 1;
}

MasterPace initialMasterPace(const Conversion& c) {
    return masterPaceFor(rowsPerMinute(c, initialTempo(c), 0), c.songTicksPerBeat());
}

void begin_play(Conversion& c) {
    if (!converting(c))
        return;
    c.play = ModulePlay{};
    c.play.channels.assign(static_cast<std::size_t>(std::max(c.channels, 0)), ModuleChannel{});
    c.play.master = initialMasterPace(c).slower;
    c.play.rowSpeed = c.speed;
    c.tempo = initialTempo(c);
    c.inUnplayedRows = false;
}

void begin_pattern(Conversion& c, int p, int playedFrom) {
    if (!converting(c))
        return;
    c.curPattern = p;
    c.playedFrom = playedFrom;
    c.playCut = c.playJump = c.playBreakTo = -1;
    c.inUnplayedRows = false;
}

void end_pattern(Conversion& c) {
    if (converting(c) && c.inUnplayedRows)
        putSnapshotBack(c);
}

void begin_row(Conversion& c, int row, std::span<const RowCell> cells) {
    if (!converting(c))
        return;
    c.curRow = row;
    const bool played = playedRow(c, row);
    if (!played && !c.inUnplayedRows)
        takeSnapshot(c);
    else if (played && c.inUnplayedRows)
        putSnapshotBack(c);
    ModulePlay& play = c.play;
    play.rowTempo = false;
    play.rowDelay = 0;
    if (c.speed > 0)
        play.rowSpeed = c.speed;
    bool delaySeen = false;
    for (const RowCell& cell : cells) {
        if (cell.effect == 15) {
            play.rowTempo = true;
            if (cell.parameter > 0 && cell.parameter < 32)
                play.rowSpeed = cell.parameter;
        }
        // The first pattern delay of a row counts, as in the module's player.
        if (cell.effect == 14 && (cell.parameter >> 4) == 14 && !delaySeen) {
            delaySeen = true;
            play.rowDelay = cell.parameter & 0x0F;
        }
    }
    play.rowSubdiv = rowSubdivFor(play.rowSpeed, cells);
}

void end_row(Conversion& c) {
    if (!converting(c) || c.curPattern < 0 || c.curPattern >= c.patternCount || c.machines.empty())
        return;
    ModulePlay& play = c.play;
    // A row divided otherwise than its speed says, and the row after it.
    const bool apart = play.rowSubdiv != std::clamp(play.rowSpeed, 1, kTrackerMostSubticks);
    if (apart || play.subdivApart)
        write_subdiv(c, play.rowSubdiv);
    play.subdivApart = apart;
    const MasterPace pace = masterPaceFor(rowsPerMinute(c, c.tempo, play.rowDelay), c.songTicksPerBeat());
    const MasterTempo tempo = play.pace.row(pace);
    const bool asked = play.rowTempo || play.rowDelay > 0;
    if (asked || play.delayedBefore || tempo.bpm != play.master.bpm || tempo.ticksPerBeat != play.master.ticksPerBeat)
        writeMasterTempo(c, tempo);
    if (asked && !pace.kept()) {
        logTempoNotKept(c.ctx.log, tempo);
        c.ctx.log.force = 1;
        c.ctx.log.printf(" (pattern: %x line: %x)", c.curPattern, c.curRow);
    }
    play.master = tempo;
    play.delayedBefore = play.rowDelay > 0;
}

} // namespace m2quom
