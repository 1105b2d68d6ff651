// The point list the ADSR editor makes from attack, decay, sustain and
// release: times and levels on the envelope's 0..65535 scales, curves that
// are linear or fall linearly in dB over 48, 64 or 96 dB, and the number of
// points each curved segment gets (the resolution).
#pragma once

#include "core/envelope/EnvelopeShape.h"

#include <cstdint>

struct AdsrSettings {
    int attack = 2000;
    int decay = 3000;
    int sustain = 60000;
    int release = 10000;
    int resolution = 10;
    int attackCurve = 1;   // 0 linear, 1..3: -48, -64, -96 dB
    int releaseCurve = 1;  // the same
    bool linearDecay = true;
    bool sustainOn = false;
    bool operator==(const AdsrSettings&) const = default;
};

// The envelope record's ADSR flags: attack curve + 4 * release curve +
// 16 * linear decay + 32 * sustain point on.
int PackAdsrFlags(const AdsrSettings& settings);
// Settings from a record's values (any byte of flags gives curves 0..3).
AdsrSettings UnpackAdsr(int attack, int decay, int sustain, int release, int resolution, int flags);

// The dB range of curve 1..3; 0 for a linear one.
double AdsrCurveRange(int curve);

// The points in the record's coordinates (y = amplitude) with the sustain
// point (the end of the decay) when the settings ask for one. Any values
// give a list: a resolution below 1 counts as 1, and a sustain level of 0
// gives straight decay and release lines, since its dB level is -inf.
EnvelopeShape BuildAdsrPoints(const AdsrSettings& settings);
