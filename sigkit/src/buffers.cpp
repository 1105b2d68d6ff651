// Whole-buffer primitives: plain loops over n floats that the compiler
// vectorises; n == 0 leaves the pointers alone (they may be null).
#include <sigkit/sigkit.h>

#include "simd.h"

#include <cstring>

void DSP_Zero(float* dst, unsigned long n)
{
    if (n == 0)
        return;
    std::memset(dst, 0, n * sizeof(float));
}

void DSP_Copy(float* dst, const float* src, unsigned long n)
{
    if (n == 0)
        return;
    std::memmove(dst, src, n * sizeof(float));
}

SIGKIT_VECTOR_CLONES void DSP_Add(float* dst, const float* src, unsigned long n, float gain)
{
    for (unsigned long i = 0; i < n; ++i)
        dst[i] += src[i] * gain;
}

SIGKIT_VECTOR_CLONES void DSP_Amp(float* buf, unsigned long n, float gain)
{
    for (unsigned long i = 0; i < n; ++i)
        buf[i] *= gain;
}
