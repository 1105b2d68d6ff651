// The tracker machine's row and effect codes: the bytes the host writes into
// each track row and the converter writes into a tracker pattern. Plain
// constants only, so the converter can copy them as they stand.
#pragma once

#include <cstdint>

// One track's parameter values, in row order, packed.
struct TrackerRow {
    uint8_t note;        // octave * 16 + semitone 1..12, 0 none, 255 note off
    uint8_t wave;        // wave number 1..200, 0 none
    uint8_t volume;      // 0..254, 128 unity gain, 255 none
    uint8_t effect;      // TrackerEffect, 0 none
    uint8_t effectData;  // the effect's argument, read only when effect is not 0
};
static_assert(sizeof(TrackerRow) == 5, "a track row is five packed bytes");

enum TrackerEffect : uint8_t {
    TrackerEffectNone = 0,
    TrackerEffectVolslideDown = 1,
    TrackerEffectVolslideUp = 2,
    TrackerEffectPortaDown = 3,
    TrackerEffectPortaUp = 4,
    TrackerEffectTonePorta = 5,
    TrackerEffectVibrato = 6,
    TrackerEffectWaveOffset = 10,
    TrackerEffectDetune = 11,
    TrackerEffectNoteCut = 12,
    TrackerEffectNoteDelay = 13,
    TrackerEffectRetrig = 14,
};

constexpr uint8_t TrackerNoteNone = 0;
constexpr uint8_t TrackerNoteOff = 255;
constexpr uint8_t TrackerWaveNone = 0;
constexpr uint8_t TrackerVolumeUnity = 128;
constexpr uint8_t TrackerVolumeMax = 254;
constexpr uint8_t TrackerVolumeNone = 255;
constexpr int TrackerMaxTracks = 16;
constexpr int TrackerSubdivDefault = 6;
constexpr int TrackerSubdivMax = 15;

// The row the host writes at the start of each tick before the tick's values.
constexpr TrackerRow TrackerEmptyRow = {TrackerNoteNone, TrackerWaveNone, TrackerVolumeNone,
                                        TrackerEffectNone, 0};
