// Cost of the mixing and resampling primitives per 256-frame block, each
// next to the plain loop it is held against. The "ratio" counters time both
// sides in the same run, interleaved, so machine load hits them alike:
//   DSP_Add                        <= 2.0 x memcpy of the same bytes
//   DSP_Resample, step 1           <= 1.5 x buf[i] += samples[i] * amp
//   DSP_Resample, interpolated     <= 3.0 x the same loop
#include <sigkit/sigkit.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

constexpr int kBlock = 256;
constexpr int kSampleCount = 1 << 14;  // a looped wave that stays in cache
constexpr int kBlocksPerTiming = 64;   // amortises the clock reads

struct Buffers {
    Buffers() : mono(kBlock), stereo(2 * kBlock), out(2 * kBlock), samples(kSampleCount)
    {
        for (int i = 0; i < kBlock; ++i)
            mono[i] = float(i % 17) * 0.01f;
        for (int i = 0; i < 2 * kBlock; ++i)
            stereo[i] = float(i % 13) * 0.01f;
        for (int i = 0; i < kSampleCount; ++i)
            samples[i] = short((i * 7919) % 65536 - 32768);
    }
    std::vector<float> mono, stereo, out;
    std::vector<short> samples;
};

// A looped voice over the whole wave at the given step, constant amplitude.
struct Voice {
    Voice(const Buffers& b, int step, int stepFraction, bool interpolate)
    {
        params.samples = b.samples.data();
        params.end = kSampleCount;
        params.loopStart = 0;
        params.step = step;
        params.stepFraction = stepFraction;
        params.amplitudeStep = 0;
        params.interpolate = interpolate ? 1 : 0;
        params.amplitudeMode = ResamplerAmpConstant;
        params.resampleNeeded = !(step == 1 && stepFraction == 0);
        params.alwaysOne = 1;
        state = CResamplerState{0, 0, 0.5f, 1};
    }
    void render(float* buf) { DSP_Resample(buf, kBlock, state, params); }
    CResamplerParams params{};
    CResamplerState state{};
};

// The floor a resampler is compared with: the samples in order, scaled.
struct FloorLoop {
    explicit FloorLoop(const Buffers& b) : samples(b.samples.data()) {}
    void render(float* buf)
    {
        const short* s = samples + position;
        for (int i = 0; i < kBlock; ++i)
            buf[i] += float(s[i]) * amp;
        position = (position + kBlock) % kSampleCount;
    }
    const short* samples;
    int position = 0;
    float amp = 0.5f;
};

void memcpyBlock(Buffers& b) { std::memcpy(b.out.data(), b.mono.data(), kBlock * sizeof(float)); }

// Times the reference and the target in alternating batches and reports
// both per block and their ratio.
template <class Reference, class Target>
void comparePair(benchmark::State& state, Reference reference, Target target, double limit)
{
    using Clock = std::chrono::steady_clock;
    Clock::duration referenceTime{}, targetTime{};
    int64_t blocks = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBlocksPerTiming; ++i) {
            reference();
            benchmark::ClobberMemory();
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kBlocksPerTiming; ++i) {
            target();
            benchmark::ClobberMemory();
        }
        const auto t2 = Clock::now();
        referenceTime += t1 - t0;
        targetTime += t2 - t1;
        blocks += kBlocksPerTiming;
    }
    const double targetNs = std::chrono::duration<double, std::nano>(targetTime).count() / double(blocks);
    const double referenceNs = std::chrono::duration<double, std::nano>(referenceTime).count() / double(blocks);
    state.counters["ns_per_block"] = targetNs;
    state.counters["ref_ns_per_block"] = referenceNs;
    state.counters["ratio"] = targetNs / referenceNs;
    state.counters["limit"] = limit;
}

// Plain per-block timings; the reported time is ns per 256-frame block.
void BM_Memcpy(benchmark::State& state)
{
    Buffers b;
    for (auto _ : state) {
        memcpyBlock(b);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Memcpy);

void BM_DSP_Add(benchmark::State& state)
{
    Buffers b;
    for (auto _ : state) {
        DSP_Add(b.out.data(), b.mono.data(), kBlock, 0.5f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DSP_Add);

void BM_DSP_AddM2S(benchmark::State& state)
{
    Buffers b;
    for (auto _ : state) {
        DSP_AddM2S(b.out.data(), b.mono.data(), kBlock, 0.5f, 0.25f);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DSP_AddM2S);

void BM_FloorLoop(benchmark::State& state)
{
    Buffers b;
    FloorLoop floor(b);
    for (auto _ : state) {
        floor.render(b.out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FloorLoop);

void BM_DSP_Resample_Step1(benchmark::State& state)
{
    Buffers b;
    Voice voice(b, 1, 0, false);
    for (auto _ : state) {
        voice.render(b.out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DSP_Resample_Step1);

// Three semitones up, a step with a fraction in every bit.
constexpr int kFractionalStep = 1;
constexpr int kFractionalStepFraction = 0x3061CE;

void BM_DSP_Resample_Stepped(benchmark::State& state)
{
    Buffers b;
    Voice voice(b, kFractionalStep, kFractionalStepFraction, false);
    for (auto _ : state) {
        voice.render(b.out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DSP_Resample_Stepped);

void BM_DSP_Resample_Interpolated(benchmark::State& state)
{
    Buffers b;
    Voice voice(b, kFractionalStep, kFractionalStepFraction, true);
    for (auto _ : state) {
        voice.render(b.out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DSP_Resample_Interpolated);

// The targets, each against its reference in the same run.
void BM_Ratio_DSP_Add_vs_Memcpy(benchmark::State& state)
{
    Buffers b;
    comparePair(
        state, [&] { memcpyBlock(b); }, [&] { DSP_Add(b.out.data(), b.mono.data(), kBlock, 0.5f); }, 2.0);
}
BENCHMARK(BM_Ratio_DSP_Add_vs_Memcpy);

void BM_Ratio_Resample_Step1_vs_Floor(benchmark::State& state)
{
    Buffers b;
    FloorLoop floor(b);
    Voice voice(b, 1, 0, false);
    comparePair(
        state, [&] { floor.render(b.out.data()); }, [&] { voice.render(b.out.data()); }, 1.5);
}
BENCHMARK(BM_Ratio_Resample_Step1_vs_Floor);

void BM_Ratio_Resample_Interpolated_vs_Floor(benchmark::State& state)
{
    Buffers b;
    FloorLoop floor(b);
    Voice voice(b, kFractionalStep, kFractionalStepFraction, true);
    comparePair(
        state, [&] { floor.render(b.out.data()); }, [&] { voice.render(b.out.data()); }, 3.0);
}
BENCHMARK(BM_Ratio_Resample_Interpolated_vs_Floor);

}  // namespace

BENCHMARK_MAIN();
