// The player's float samples (full scale 32768.0) as 16-bit PCM, rounded
// as the audio drivers round them, so a recording holds what a 16-bit
// device plays.
#pragma once

#include <cmath>
#include <cstdint>

// Nearest integer, halves to the even one, clamped to -32768..32767; a
// sample that is not a number is silence.
inline int16_t ToPcm16(float sample)
{
    if (std::isnan(sample))
        return 0;
    const float rounded = std::nearbyint(sample);
    if (rounded >= 32767.0f)
        return INT16_MAX;
    if (rounded <= -32768.0f)
        return INT16_MIN;
    return static_cast<int16_t>(rounded);
}

// Interleaved stereo frames, left first.
inline void ConvertToPcm16(const float* stereo, int frames, int16_t* out)
{
    for (int i = 0; i < 2 * frames; ++i)
        out[i] = ToPcm16(stereo[i]);
}
