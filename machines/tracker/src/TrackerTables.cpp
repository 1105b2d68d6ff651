/*
 * Holds one octave of periods and half a vibrato sine, turns a packed note into a playback period
 * for a layer's root note and sample rate, and names the values of the Effect column.
 */
#include "TrackerTables.h"

#include <cmath>

namespace tracker {

const int PeriodTable[12] = {1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 907};

const uint8_t VibratoTable[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                  224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                  212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

double NoteToPeriod(int note, int rootNote, int samplesPerSecond) {
    // c counts semitones up from the note four octaves below the root, which lands on entry 0
    // (1712): note 0x43 on root 0x41 gives 2 + 48 = 50, so 4 octaves and semitone 2, and the
    // period is 1524 / 16 times PeriodConstant / rate.
    int c = (note % 16) - (rootNote % 16) + 12 * ((note / 16) - (rootNote / 16) + 4);
    // Floor division: the same as plain division for c >= 0, in bounds below.
    int octaves = c >= 0 ? c / 12 : -((11 - c) / 12);
    int semitone = c - 12 * octaves;
    return std::ldexp(static_cast<double>(PeriodTable[semitone]), -octaves) * PeriodConstant /
           samplesPerSecond;
}

const char* EffectName(int effect) {
    switch (effect) {
    case 1: return "Volslide down";
    case 2: return "Volslide up";
    case 3: return "Porta down";
    case 4: return "Porta up";
    case 5: return "Tone porta";
    case 6: return "Vibrato";
    case 10: return "Wave offset";
    case 11: return "Detune";
    case 12: return "Note cut";
    case 13: return "Note delay";
    case 14: return "Retrig";
    default: return "no effect";
    }
}

}  // namespace tracker
