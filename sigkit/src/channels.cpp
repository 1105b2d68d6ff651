// Primitives that move signal between mono and interleaved stereo buffers.
// A OneChannel function touches every second float from the pointer it gets,
// so the caller picks the right channel by passing the pointer plus one.
#include <sigkit/sigkit.h>

#include "simd.h"

SIGKIT_VECTOR_CLONES void DSP_AddM2S(float* dst, const float* src, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) {
        dst[2 * i] += src[i];
        dst[2 * i + 1] += src[i];
    }
}

void DSP_AddM2S(float* dst, const float* src, unsigned long n, float gain)
{
    DSP_AddM2S(dst, src, n, gain, gain);
}

SIGKIT_VECTOR_CLONES void DSP_AddM2S(float* dst, const float* src, unsigned long n, float gain, float rightGain)
{
    for (unsigned long i = 0; i < n; ++i) {
        dst[2 * i] += src[i] * gain;
        dst[2 * i + 1] += src[i] * rightGain;
    }
}

void DSP_AddS2S(float* dst, const float* src, unsigned long n, float gain)
{
    DSP_Add(dst, src, 2 * n, gain);
}

SIGKIT_VECTOR_CLONES void DSP_AddS2S(float* dst, const float* src, unsigned long n, float gain, float rightGain)
{
    for (unsigned long i = 0; i < n; ++i) {
        dst[2 * i] += src[2 * i] * gain;
        dst[2 * i + 1] += src[2 * i + 1] * rightGain;
    }
}

SIGKIT_VECTOR_CLONES void DSP_AddS2SOneChannel(float* dst, const float* src, unsigned long n, float gain)
{
    for (unsigned long i = 0; i < n; ++i)
        dst[2 * i] += src[2 * i] * gain;
}

SIGKIT_VECTOR_CLONES void DSP_CopyS2MOneChannel(float* dst, const float* src, unsigned long n, float gain)
{
    for (unsigned long i = 0; i < n; ++i)
        dst[i] = src[2 * i] * gain;
}

SIGKIT_VECTOR_CLONES void DSP_AddS2MOneChannel(float* dst, const float* src, unsigned long n, float gain)
{
    for (unsigned long i = 0; i < n; ++i)
        dst[i] += src[2 * i] * gain;
}
