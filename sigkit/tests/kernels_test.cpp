// The resampler's vector loops must give bit for bit what the plain loop
// gives, for every step, gain and interpolation, up to the last readable
// sample. Loops the machine cannot run are skipped.
#include "resample_kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace sigkit::detail;

bool cpuHas(const char* feature)
{
    __builtin_cpu_init();
    if (std::strcmp(feature, "avx2") == 0)
        return __builtin_cpu_supports("avx2");
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
}

struct Run {
    std::vector<float> buf;
    int64_t pos;
};

template <class Gain>
void compareSteppedLoops(int64_t step, bool interpolate, Gain gain, const char* gainName)
{
    constexpr int kCount = 203;  // not a whole number of vectors
    const int64_t start = kOne * 3 + 0x12345;
    // The samples end right after the last pair read, so the last vectors
    // must leave the window and a stray read is caught by the sanitizer.
    const int64_t lastIndex = (start + (kCount - 1) * step) >> ResamplerFractionBits;
    const int64_t end = lastIndex + 2;
    std::unique_ptr<short[]> samples(new short[end]);
    std::mt19937 rng{static_cast<unsigned>(step)};
    for (int64_t i = 0; i < end; ++i)
        samples[i] = short(int(rng() % 65536) - 32768);

    auto fresh = [&] {
        std::vector<float> buf(kCount);
        for (int i = 0; i < kCount; ++i)
            buf[i] = float(i) * 0.25f - 20.0f;
        return buf;
    };
    auto runScalar = [&] {
        Run r{fresh(), 0};
        r.pos = interpolate ? addSteppedScalar<true>(r.buf.data(), samples.get(), kCount, 5, start, step, gain)
                            : addSteppedScalar<false>(r.buf.data(), samples.get(), kCount, 5, start, step, gain);
        return r;
    };
    const Run expected = runScalar();

    SCOPED_TRACE(::testing::Message() << "step " << double(step) / double(kOne) << (interpolate ? ", interpolated" : "")
                                      << ", " << gainName);
    if (cpuHas("avx2") && step <= kMaxVectorStep) {
        Run r{fresh(), 0};
        r.pos = interpolate ? addSteppedAvx2<true>(r.buf.data(), samples.get(), kCount, 5, start, step, gain)
                            : addSteppedAvx2<false>(r.buf.data(), samples.get(), kCount, 5, start, step, gain);
        EXPECT_EQ(r.pos, expected.pos) << "AVX2";
        EXPECT_EQ(0, std::memcmp(r.buf.data(), expected.buf.data(), kCount * sizeof(float))) << "AVX2";
    }
    if (cpuHas("avx512") && step <= kMaxVectorStep16) {
        Run r{fresh(), 0};
        r.pos = interpolate
                    ? addSteppedAvx512<true>(r.buf.data(), samples.get(), end, kCount, 5, start, step, gain)
                    : addSteppedAvx512<false>(r.buf.data(), samples.get(), end, kCount, 5, start, step, gain);
        EXPECT_EQ(r.pos, expected.pos) << "AVX-512";
        EXPECT_EQ(0, std::memcmp(r.buf.data(), expected.buf.data(), kCount * sizeof(float))) << "AVX-512";
    }
}

TEST(ResampleKernels, SteppedLoopsMatchThePlainLoop)
{
    // Around the window limit of 2, slow, fast, and the fastest vector steps.
    const int64_t steps[] = {kOne / 7,     kOne / 2,         kOne,        kOne + 0x3061CE, 2 * kOne - 1,
                             2 * kOne,     2 * kOne + 1,     7 * kOne + 5, kMaxVectorStep16, kMaxVectorStep};
    for (int64_t step : steps) {
        for (bool interpolate : {false, true}) {
            compareSteppedLoops(step, interpolate, UnityGain{}, "unity");
            compareSteppedLoops(step, interpolate, ConstantGain{0.7f}, "constant");
            compareSteppedLoops(step, interpolate, RampGain{0.9f, -1.0f / 300}, "ramp");
        }
    }
}

TEST(ResampleKernels, InOrderLoopMatchesThePlainLoop)
{
    if (!cpuHas("avx2"))
        GTEST_SKIP() << "no AVX2";
    constexpr int kCount = 253;
    std::unique_ptr<short[]> samples(new short[kCount]);
    for (int i = 0; i < kCount; ++i)
        samples[i] = short(i * 523 - 32768);
    std::vector<float> expected(kCount, 1.5f), actual(kCount, 1.5f);
    const RampGain gain{0.25f, 1.0f / 512};
    addInOrderScalar(expected.data(), samples.get(), kCount, 3, gain);
    addInOrderAvx2(actual.data(), samples.get(), kCount, 3, gain);
    EXPECT_EQ(0, std::memcmp(actual.data(), expected.data(), kCount * sizeof(float)));
}

}  // namespace
