// A point list as the envelope editor handles it: x and y run 0..65535 and
// at most one point is the sustain point. The same type carries points in
// the control's coordinates (y grows downwards, 0 = full level) and in the
// envelope record's (y = amplitude); the names of the functions that make
// one say which.
#pragma once

#include <algorithm>
#include <vector>

inline constexpr int EnvelopeMax = 65535;

inline int ClampToEnvelope(int v) { return std::clamp(v, 0, EnvelopeMax); }

struct EnvelopeXY {
    int x = 0;
    int y = 0;
    bool operator==(const EnvelopeXY&) const = default;
};

struct EnvelopeShape {
    std::vector<EnvelopeXY> points;
    int sustain = -1;  // index into points, -1 none
    bool operator==(const EnvelopeShape&) const = default;
};
