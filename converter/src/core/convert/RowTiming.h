// A module row's time as the song plays it. The reader hands each row's
// cells over before translating them, so that the row's ticks (its speed
// command and pattern delay) are known to every cell's slides, and tells
// when the row ends, when the master's tempo for it is written: the pair
// that plays the module's rows a minute, the two nearest pairs in turn
// where none plays them exactly, held longer on a pattern delay's row. The
// rows that a playing of a pattern does not reach (before the row it is
// entered at, after its cut) leave the module's running state as they
// found it. All of it acts in the converting pass only.
#pragma once

#include "core/convert/ConvModel.h"

#include <span>

namespace m2quom {

struct RowCell {
    int note = 0, instrument = 0, volume = 0, effect = 0, parameter = 0;
};

// The song's first pace: the module's header tempo.
MasterPace initialMasterPace(const Conversion& conv);

// Before the converting pass reads its first pattern: every channel as the
// module starts it, the master at the song's first tempo.
void begin_play(Conversion& conv);

// A playing of pattern p from row playedFrom (past its last row: a pattern
// the song never plays).
void begin_pattern(Conversion& conv, int p, int playedFrom);
void end_pattern(Conversion& conv);

// The tracker's Subdiv byte at the current pattern and row. Every tracker
// machine plays it from the first one's global rows (see PatternRows.h),
// but only in the patterns it plays: a played row that changes it makes
// every machine play the pattern, so that each takes the new pace whether
// or not its channel has a cell there.
void write_subdiv(Conversion& conv, int subdiv);

// The master's volume at the current pattern and row for a module's global
// volume (0..64): the song's own level, lowered by as many decibels.
void write_master_volume(Conversion& conv, int globalVolume);

void begin_row(Conversion& conv, int row, std::span<const RowCell> cells);
void end_row(Conversion& conv);

} // namespace m2quom
