// Constant tables and the period arithmetic shared by every tracker machine.
#pragma once

#include <cstdint>

namespace tracker {

// One octave of periods, semitone 1 (C) to 12 (B).
extern const int PeriodTable[12];
// floor(255 * sin(pi * i / 32)), half a vibrato cycle.
extern const uint8_t VibratoTable[32];

constexpr double MaxPeriod = 1712.0;
constexpr int LowestNote = 0x01;               // C-0, the lowest packed note
constexpr double MinPeriod = 907.0 / 128.0;   // seven octaves above the table's last entry
constexpr double PeriodConstant = 133808.0;   // 16 * 8363
constexpr double ClockConstant = 14317456.0;  // 8363 * 1712

// The smallest period a vibrato may swing to: keeps the step finite.
constexpr double PeriodFloor = 1.0 / 16.0;
// Source samples per output sample never go above this (twelve octaves up).
constexpr double MaxStep = 4096.0;

// Period of a packed note played on a layer with the given root note and
// sample rate. Notes far below the root (or with damaged nibbles) still index
// the table within bounds: the octave count rounds down.
double NoteToPeriod(int note, int rootNote, int samplesPerSecond);

// Name of a value of the Effect column.
const char* EffectName(int effect);

}  // namespace tracker
