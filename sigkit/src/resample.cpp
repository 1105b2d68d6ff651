// One voice of 16-bit samples read at a fixed step and added into a float
// buffer. Positions run in 64-bit fixed point (24 fraction bits) so no step
// or loop point can overflow them; every read stays inside [0, end).
#include "resample_kernels.h"

#include <algorithm>
#include <climits>

namespace sigkit::detail {
namespace {
const bool g_haveAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
const bool g_haveAvx512 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0;
}();
}  // namespace

bool haveAvx2()
{
    return g_haveAvx2;
}

bool haveAvx512()
{
    return g_haveAvx512;
}
}  // namespace sigkit::detail

namespace {

using namespace sigkit::detail;

// Outputs left before pos reaches limit (both fixed point), at most wanted.
int outputsBefore(int64_t pos, int64_t limit, int64_t step, int wanted)
{
    if (pos >= limit)
        return 0;
    if (step == 0)
        return wanted;
    return int(std::min<int64_t>((limit - pos + step - 1) / step, wanted));
}

struct Voice {
    const short* samples;
    int64_t end;        // in samples
    int64_t loopStart;  // in samples; 0 unless looping
    bool looping;
    bool interpolate;
};

// Plays up to n outputs from pos and returns how many were written, leaving
// pos where the next read would be. Stops early only at the end of an
// unlooped sample, with pos at or past the end.
template <class Gain>
int play(const Voice& v, float* buf, int n, int64_t& pos, int64_t step, Gain gain)
{
    const int64_t endFixed = v.end * kOne;
    const int64_t lastFixed = endFixed - kOne;  // the last sample
    const int64_t loopStartFixed = v.loopStart * kOne;
    const int64_t loopLengthFixed = endFixed - loopStartFixed;
    // With step 1 and no fraction to weigh, interpolation reads the sample
    // itself, so the in-order loop serves both.
    const bool inOrder = step == kOne && (!v.interpolate || (pos & kFractionMask) == 0);
    // The last sample's interpolation partner lies outside the run (the loop
    // start, or the sample itself), so an interpolating run ends one early.
    const bool partnered = v.interpolate && !inOrder;
    const int64_t runLimit = partnered ? lastFixed : endFixed;

    int done = 0;
    while (done < n) {
        const int run = outputsBefore(pos, runLimit, step, n - done);
        if (run > 0) {
            if (inOrder) {
                addInOrder(buf + done, v.samples + (pos >> ResamplerFractionBits), run, done, gain);
                pos += int64_t(run) * kOne;
            } else {
                const int paired = partnered ? run : outputsBefore(pos, lastFixed, step, run);
                if (partnered)
                    pos = addStepped<true>(buf + done, v.samples, v.end, run, paired, done, pos, step, gain);
                else
                    pos = addStepped<false>(buf + done, v.samples, v.end, run, paired, done, pos, step, gain);
            }
            done += run;
        } else if (pos < endFixed) {
            // Interpolating from the last sample.
            const float value = float(v.samples[v.end - 1]);
            const float partner = float(v.samples[v.looping ? v.loopStart : v.end - 1]);
            buf[done] += (value + (partner - value) * fractionOf(pos)) * gain(done);
            pos += step;
            ++done;
        }
        if (pos >= endFixed) {
            if (!v.looping)
                break;
            // Stays in phase however many loop lengths the step jumped.
            pos = loopStartFixed + (pos - loopStartFixed) % loopLengthFixed;
        }
    }
    return done;
}

}  // namespace

void DSP_Resample(float* buf, int n, CResamplerState& state, const CResamplerParams& params)
{
    if (n <= 0 || !state.active)
        return;

    int64_t pos = int64_t(state.position) * kOne + state.positionFraction;
    const int64_t step = int64_t(params.step) * kOne + params.stepFraction;
    const int64_t end = params.end;
    // A start offset outside the samples, or a step that runs backwards,
    // plays nothing.
    if (params.samples == nullptr || end <= 0 || pos < 0 || (pos >> ResamplerFractionBits) >= end || step < 0) {
        state.active = 0;
        return;
    }

    Voice voice;
    voice.samples = params.samples;
    voice.end = end;
    // A loop of no length (or one starting at or past the end) plays once.
    voice.looping = params.loopStart >= 0 && params.loopStart < params.end;
    voice.loopStart = voice.looping ? params.loopStart : 0;
    voice.interpolate = params.interpolate == 1;

    switch (params.amplitudeMode) {
    case ResamplerAmpUnity:
        play(voice, buf, n, pos, step, UnityGain{});
        break;
    case ResamplerAmpRamp: {
        const int done = play(voice, buf, n, pos, step, RampGain{state.amplitude, params.amplitudeStep});
        state.amplitude += float(done) * params.amplitudeStep;
        break;
    }
    default:
        play(voice, buf, n, pos, step, ConstantGain{state.amplitude});
        break;
    }

    state.position = int(std::min<int64_t>(pos >> ResamplerFractionBits, INT_MAX));
    state.positionFraction = int(pos & kFractionMask);
    if (!voice.looping && pos >= end * kOne)
        state.active = 0;
}
