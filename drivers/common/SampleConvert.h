// Conversions from the host's float samples (full scale 32768.0).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quom::drivers {

// Rounds to the nearest integer and clamps to the 16-bit range; a NaN
// becomes silence.
int16_t ToS16(float sample);
void ToS16(const float* in, int16_t* out, size_t count);

// The host's scale to the -1..1 scale of float devices.
constexpr float HostToUnit = 1.0f / 32768.0f;

}  // namespace quom::drivers
