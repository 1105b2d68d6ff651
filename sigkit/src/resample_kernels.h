// Inner loops of the resampler. Each adds `count` outputs into buf reading
// samples at fixed-point positions (24 fraction bits); the caller has already
// bounded the run so every index read lies inside the samples. A plain loop
// serves any machine; an AVX2 one, picked at load time, serves most.
#pragma once

#include <sigkit/sigkit.h>

#include <cstdint>
#include <type_traits>

#include <immintrin.h>

namespace sigkit::detail {

constexpr int64_t kOne = int64_t(1) << ResamplerFractionBits;
constexpr int64_t kFractionMask = kOne - 1;
constexpr float kFractionScale = 1.0f / float(kOne);

// The amplitude each output is scaled by; i counts the outputs of this call,
// so a ramp is computed rather than summed up and ends where the state says.
struct UnityGain {
    float operator()(int) const { return 1.0f; }
};
struct ConstantGain {
    float amplitude;
    float operator()(int) const { return amplitude; }
};
struct RampGain {
    float amplitude;
    float step;
    float operator()(int i) const { return amplitude + float(i) * step; }
};

inline float fractionOf(int64_t pos)
{
    return float(int32_t(pos & kFractionMask)) * kFractionScale;
}

// Step exactly 1 from a whole position: the samples in order.
template <class Gain>
void addInOrderScalar(float* buf, const short* samples, int count, int first, Gain gain)
{
    for (int i = 0; i < count; ++i)
        buf[i] += float(samples[i]) * gain(first + i);
}

// Any step. Reads samples[index], and samples[index + 1] when interpolating.
template <bool Interpolate, class Gain>
int64_t addSteppedScalar(float* buf, const short* samples, int count, int first, int64_t pos, int64_t step, Gain gain)
{
    for (int i = 0; i < count; ++i) {
        const int64_t index = pos >> ResamplerFractionBits;
        float value = float(samples[index]);
        if constexpr (Interpolate)
            value += (float(samples[index + 1]) - value) * fractionOf(pos);
        buf[i] += value * gain(first + i);
        pos += step;
    }
    return pos;
}

bool haveAvx2();
bool haveAvx512();

// The lane offsets of eight outputs (k * step plus a fraction) must fit in
// 32 bits; faster steps take the plain loop.
constexpr int64_t kMaxVectorStep = (int64_t(UINT32_MAX) - kOne) / 8;
constexpr int64_t kMaxVectorStep16 = (int64_t(UINT32_MAX) - kOne) / 16;

// The AVX2 loops compute exactly what the plain ones do, operation for
// operation (the library is built without fused multiply-add), so results
// never depend on the machine.
template <class Gain>
__attribute__((target("avx2"))) inline __m256 gainAt(Gain gain, int first)
{
    if constexpr (std::is_same_v<Gain, ConstantGain>) {
        return _mm256_set1_ps(gain.amplitude);
    } else if constexpr (std::is_same_v<Gain, RampGain>) {
        const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(first), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
        return _mm256_add_ps(_mm256_set1_ps(gain.amplitude),
                             _mm256_mul_ps(_mm256_cvtepi32_ps(index), _mm256_set1_ps(gain.step)));
    } else {
        return _mm256_set1_ps(1.0f);
    }
}

template <class Gain>
__attribute__((target("avx2"))) inline void addScaled(float* buf, __m256 value, Gain gain, int first)
{
    if constexpr (!std::is_same_v<Gain, UnityGain>)
        value = _mm256_mul_ps(value, gainAt(gain, first));
    _mm256_storeu_ps(buf, _mm256_add_ps(_mm256_loadu_ps(buf), value));
}

template <class Gain>
__attribute__((target("avx2"))) void addInOrderAvx2(float* buf, const short* samples, int count, int first, Gain gain)
{
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
        addScaled(buf + i, _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(raw)), gain, first + i);
    }
    addInOrderScalar(buf + i, samples + i, count - i, first + i, gain);
}

// Eight outputs at a time; one 32-bit gather fetches each sample together
// with its successor. Every index + 1 read must lie inside the samples.
template <bool Interpolate, class Gain>
__attribute__((target("avx2"))) int64_t addSteppedAvx2(float* buf, const short* samples, int count, int first,
                                                       int64_t pos, int64_t step, Gain gain)
{
    const uint32_t s = uint32_t(step);
    const __m256i laneOffsets = _mm256_setr_epi32(0, int(s), int(2 * s), int(3 * s), int(4 * s), int(5 * s),
                                                  int(6 * s), int(7 * s));
    const __m256i fractionMask = _mm256_set1_epi32(int(kFractionMask));
    const __m256 fractionScale = _mm256_set1_ps(kFractionScale);
    const int* pairs = reinterpret_cast<const int*>(samples);
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i offsets = _mm256_add_epi32(_mm256_set1_epi32(int(pos & kFractionMask)), laneOffsets);
        const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(int(pos >> ResamplerFractionBits)),
                                               _mm256_srli_epi32(offsets, ResamplerFractionBits));
#if defined(__SANITIZE_ADDRESS__)
        // The gather is not instrumented; touch its far end so a bad bound
        // is still reported.
        {
            const int64_t last = (pos + 7 * step) >> ResamplerFractionBits;
            [[maybe_unused]] volatile short probe = samples[last + 1];
        }
#endif
        const __m256i both = _mm256_i32gather_epi32(pairs, index, 2);
        const __m256 s0 = _mm256_cvtepi32_ps(_mm256_srai_epi32(_mm256_slli_epi32(both, 16), 16));
        __m256 value = s0;
        if constexpr (Interpolate) {
            const __m256 s1 = _mm256_cvtepi32_ps(_mm256_srai_epi32(both, 16));
            const __m256 fraction =
                _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_and_si256(offsets, fractionMask)), fractionScale);
            value = _mm256_add_ps(s0, _mm256_mul_ps(_mm256_sub_ps(s1, s0), fraction));
        }
        addScaled(buf + i, value, gain, first + i);
        pos += 8 * step;
    }
    return addSteppedScalar<Interpolate>(buf + i, samples, count - i, first + i, pos, step, gain);
}

// Sixteen outputs at a time. While the step is at most 2 the sixteen sample
// pairs lie in a window of 32 samples, which one word permute spreads into
// place; near the end of the samples, or for faster steps, a gather fetches
// them instead.
constexpr int64_t kMaxWindowStep = 2 * kOne;

// GCC 12's AVX-512 intrinsics start from a self-initialised "undefined"
// vector, which its flow analysis takes for an uninitialised read.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
constexpr int kWindow = 32;

template <class Gain>
__attribute__((target("avx512f,avx512bw"))) inline __m512 gainAt16(Gain gain, int first)
{
    if constexpr (std::is_same_v<Gain, ConstantGain>) {
        return _mm512_set1_ps(gain.amplitude);
    } else if constexpr (std::is_same_v<Gain, RampGain>) {
        const __m512i index = _mm512_add_epi32(
            _mm512_set1_epi32(first), _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        return _mm512_add_ps(_mm512_set1_ps(gain.amplitude),
                             _mm512_mul_ps(_mm512_cvtepi32_ps(index), _mm512_set1_ps(gain.step)));
    } else {
        return _mm512_set1_ps(1.0f);
    }
}

template <bool Interpolate, class Gain>
__attribute__((target("avx512f,avx512bw"))) int64_t addSteppedAvx512(float* buf, const short* samples, int64_t end,
                                                                   int count, int first, int64_t pos, int64_t step,
                                                                   Gain gain)
{
    const uint32_t s = uint32_t(step);
    const __m512i laneOffsets =
        _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                           _mm512_set1_epi32(int(s)));
    const __m512i fractionMask = _mm512_set1_epi32(int(kFractionMask));
    const __m512 fractionScale = _mm512_set1_ps(kFractionScale);
    const __m512i one = _mm512_set1_epi32(1);
    const bool windowed = step <= kMaxWindowStep;
    const int* pairs = reinterpret_cast<const int*>(samples);
    int i = 0;
    for (; i + 16 <= count; i += 16) {
        const int64_t base = pos >> ResamplerFractionBits;
        const __m512i offsets = _mm512_add_epi32(_mm512_set1_epi32(int(pos & kFractionMask)), laneOffsets);
        const __m512i relative = _mm512_srli_epi32(offsets, ResamplerFractionBits);
#if defined(__SANITIZE_ADDRESS__)
        // Neither the gather nor the window load is instrumented; touch the
        // far end of what they read so a bad bound is still reported.
        {
            const int64_t last = (pos + 15 * step) >> ResamplerFractionBits;
            [[maybe_unused]] volatile short probe = samples[last + 1];
        }
#endif
        __m512i both;
        if (windowed && base + kWindow <= end) {
            // Word 2k takes sample relative[k], word 2k + 1 the one after it.
            const __m512i wordIndex =
                _mm512_or_si512(relative, _mm512_slli_epi32(_mm512_add_epi32(relative, one), 16));
            both = _mm512_permutexvar_epi16(wordIndex, _mm512_loadu_si512(samples + base));
        } else {
            both = _mm512_i32gather_epi32(_mm512_add_epi32(_mm512_set1_epi32(int(base)), relative), pairs, 2);
        }
        const __m512 s0 = _mm512_cvtepi32_ps(_mm512_srai_epi32(_mm512_slli_epi32(both, 16), 16));
        __m512 value = s0;
        if constexpr (Interpolate) {
            const __m512 s1 = _mm512_cvtepi32_ps(_mm512_srai_epi32(both, 16));
            const __m512 fraction =
                _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_and_si512(offsets, fractionMask)), fractionScale);
            value = _mm512_add_ps(s0, _mm512_mul_ps(_mm512_sub_ps(s1, s0), fraction));
        }
        if constexpr (!std::is_same_v<Gain, UnityGain>)
            value = _mm512_mul_ps(value, gainAt16(gain, first + i));
        _mm512_storeu_ps(buf + i, _mm512_add_ps(_mm512_loadu_ps(buf + i), value));
        pos += 16 * step;
    }
    return addSteppedScalar<Interpolate>(buf + i, samples, count - i, first + i, pos, step, gain);
}
#pragma GCC diagnostic pop

template <class Gain>
void addInOrder(float* buf, const short* samples, int count, int first, Gain gain)
{
    if (haveAvx2())
        addInOrderAvx2(buf, samples, count, first, gain);
    else
        addInOrderScalar(buf, samples, count, first, gain);
}

// pairedRun: how many of the count outputs have index + 1 inside the
// samples; those may take the gathering loop.
template <bool Interpolate, class Gain>
int64_t addStepped(float* buf, const short* samples, int64_t end, int count, int pairedRun, int first, int64_t pos,
                   int64_t step, Gain gain)
{
    if (haveAvx512() && step <= kMaxVectorStep16 && pairedRun >= 16) {
        const int vectorRun = pairedRun - pairedRun % 16;
        pos = addSteppedAvx512<Interpolate>(buf, samples, end, vectorRun, first, pos, step, gain);
        buf += vectorRun;
        first += vectorRun;
        count -= vectorRun;
    } else if (haveAvx2() && step <= kMaxVectorStep && pairedRun >= 8) {
        const int vectorRun = pairedRun - pairedRun % 8;
        pos = addSteppedAvx2<Interpolate>(buf, samples, vectorRun, first, pos, step, gain);
        buf += vectorRun;
        first += vectorRun;
        count -= vectorRun;
    }
    return addSteppedScalar<Interpolate>(buf, samples, count, first, pos, step, gain);
}

}  // namespace sigkit::detail
