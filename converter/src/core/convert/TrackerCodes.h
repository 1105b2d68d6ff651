// The tracker machine's row and effect codes the converter writes. The
// converter shares no code with the studio, so it keeps its own copy.
#pragma once

#include <cstdint>

namespace m2quom {

enum TrackerEffect : std::uint8_t {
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

constexpr std::uint8_t TrackerNoteNone = 0;
constexpr std::uint8_t TrackerNoteOff = 255;
constexpr std::uint8_t TrackerVolumeNone = 255;
// 255 in Effect Data is its "no value": the tracker then sees 0, so the
// fastest a slide can be written is one below it.
constexpr int TrackerDataHighest = 254;

} // namespace m2quom
