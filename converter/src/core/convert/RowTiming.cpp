#include "core/convert/RowTiming.h"

#include "core/convert/ModelSetUp.h"

#include <algorithm>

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

} // namespace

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
}

void end_row(Conversion& c) {
    if (!converting(c) || c.curPattern < 0 || c.curPattern >= c.patternCount || c.machines.empty())
        return;
    ModulePlay& play = c.play;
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
