// sigkit: float-buffer primitives shared by the host and the machines.
//
// n counts frames; stereo buffers are interleaved (left, right). The
// OneChannel functions step over every second float from the pointer they
// get: pass the pointer plus one for the right channel.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__)
#define SIGKIT_API __attribute__((visibility("default")))
#else
#define SIGKIT_API
#endif

// One voice's position in its samples, kept by the caller between calls.
struct CResamplerState {
    int position;             // sample index
    int positionFraction;     // 24-bit fraction
    float amplitude;
    uint8_t active;
};

enum ResamplerAmplitudeMode : uint8_t {
    ResamplerAmpUnity = 0,
    ResamplerAmpConstant = 1, // also taken for any unknown mode
    ResamplerAmpRamp = 2,     // amplitude += amplitudeStep per sample
};

struct CResamplerParams {
    const short* samples;
    int end;                  // loop end or sample count (exclusive)
    int loopStart;            // -1: no loop
    int step;                 // source samples per output sample
    int stepFraction;         // 24-bit fraction
    float amplitudeStep;
    uint8_t interpolate;      // 1: interpolate between samples
    uint8_t amplitudeMode;    // ResamplerAmplitudeMode
    uint8_t resampleNeeded;   // 0 when the step is exactly 1 (the step itself decides)
    uint8_t alwaysOne;        // set to 1
};

constexpr int ResamplerFractionBits = 24;
constexpr int ResamplerFractionOne = 1 << ResamplerFractionBits;

SIGKIT_API void DSP_Init(int samplesPerSecond);
SIGKIT_API void DSP_Zero(float* dst, unsigned long n);
SIGKIT_API void DSP_Copy(float* dst, const float* src, unsigned long n);
SIGKIT_API void DSP_Add(float* dst, const float* src, unsigned long n, float gain);
SIGKIT_API void DSP_Amp(float* buf, unsigned long n, float gain);
SIGKIT_API void DSP_AddM2S(float* dst, const float* src, unsigned long n);
SIGKIT_API void DSP_AddM2S(float* dst, const float* src, unsigned long n, float gain);
SIGKIT_API void DSP_AddM2S(float* dst, const float* src, unsigned long n, float gain, float rightGain);
SIGKIT_API void DSP_AddS2S(float* dst, const float* src, unsigned long n, float gain);
SIGKIT_API void DSP_AddS2S(float* dst, const float* src, unsigned long n, float gain, float rightGain);
SIGKIT_API void DSP_AddS2SOneChannel(float* dst, const float* src, unsigned long n, float gain);
SIGKIT_API void DSP_CopyS2MOneChannel(float* dst, const float* src, unsigned long n, float gain);
SIGKIT_API void DSP_AddS2MOneChannel(float* dst, const float* src, unsigned long n, float gain);
// Adds n resampled samples of one voice into buf: each output reads the
// sample at the position (interpolated when asked), scales it by the
// amplitude mode and advances by the step. At end a looping voice jumps back
// by whole loop lengths, keeping its phase; an unlooped one stops and clears
// active. A loop of no length, or one starting at or past end, plays once.
// Reads stay inside [0, end): the last sample's interpolation partner is the
// loop start when looping, else the sample itself. A voice whose position
// lies outside [0, end) when called is cleared without playing; n <= 0 or an
// inactive voice does nothing. In ramp mode the amplitude reached is left in
// the state; other modes leave it as it was.
SIGKIT_API void DSP_Resample(float* buf, int n, CResamplerState& state, const CResamplerParams& params);

static_assert(sizeof(CResamplerState) == 16, "CResamplerState layout");
static_assert(sizeof(CResamplerParams) == 32 && offsetof(CResamplerParams, amplitudeStep) == 24 &&
              offsetof(CResamplerParams, interpolate) == 28, "CResamplerParams layout");
