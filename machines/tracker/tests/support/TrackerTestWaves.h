// Waves whose output tells what the tracker did: a ramp wave plays its own
// sample position (interpolation off, unity gain), a level wave its gain.
#pragma once

#include "FakeHost.h"

#include <cstdint>
#include <vector>

namespace fakehost {

constexpr int RampLength = 32768;

inline std::vector<int16_t> Ramp(int length, int offset = 0) {
    std::vector<int16_t> s(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) s[static_cast<size_t>(i)] = static_cast<int16_t>(i + offset);
    return s;
}

inline std::vector<int16_t> Level(int length, int16_t value) {
    return std::vector<int16_t>(static_cast<size_t>(length), value);
}

// Mean step of a looped ramp wave over out[a, b): its advance per sample.
inline double MeanStep(const std::vector<float>& out, size_t a, size_t b, int loopLength = RampLength) {
    double total = 0;
    for (size_t k = a + 1; k < b; ++k) {
        double d = out[k] - out[k - 1];
        if (d < 0) d += loopLength;
        total += d;
    }
    return total / static_cast<double>(b - a - 1);
}

// Source samples per output sample that a period gives at 44100 Hz.
inline double StepOfPeriod(double period) { return 14317456.0 / period / 44100.0; }

// Period of C-4 on a C-4 layer of 44100 Hz.
constexpr double C4Period = 1712.0 / 16.0 * 133808.0 / 44100.0;

}  // namespace fakehost
