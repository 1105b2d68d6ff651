// The resampler as the tracker drives it: exact copies, interpolation,
// loops that keep their phase, the end of an unlooped sample, ramps, and
// voice settings that must never read outside the samples.
#include <sigkit/sigkit.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Fixed-point positions and steps are written as one int64_t in units of kOne, and the helpers
// split them into the integer and fraction fields that DSP_Resample reads from CResamplerParams
// and CResamplerState. Each test builds a Samples buffer, prefills an output buffer with a known
// value, calls DSP_Resample, then checks which outputs changed and what state was left behind. A
// Samples object must outlive any params made from it, because makeParams keeps only its raw
// pointer. Table-driven cases run under SCOPED_TRACE so that a failure names its case.
constexpr int64_t kOne = ResamplerFractionOne;

// Samples held in an allocation of exactly their size, so any read past the
// end is caught by the address sanitizer.
struct Samples {
    // count is the size narrowed to int, which is the type the params' end field is given in
    // makeParams.
    explicit Samples(const std::vector<short>& values) : count(int(values.size())), data(new short[values.size()])
    {
        std::copy(values.begin(), values.end(), data.get());
    }
    int count;
    // Owns the array; CResamplerParams only borrows the pointer from data.get().
    std::unique_ptr<short[]> data;
};

// Each sample holds its own index, so an output tells which sample was read.
Samples indexRamp(int count)
{
    // The counts used here stay far below 32768, so short(i) keeps every index exact, and an
    // output converts back to the index it read.
    std::vector<short> values(count);
    for (int i = 0; i < count; ++i)
        values[i] = short(i);
    return Samples(values);
}

// step is the whole fixed-point step. For example, kOne * 3 + kOne / 3 becomes step 3 and
// stepFraction kOne / 3. A loopStart of -1 is how these tests ask for a sample that plays once.
CResamplerParams makeParams(const Samples& s, int loopStart, int64_t step, bool interpolate,
                            uint8_t mode = ResamplerAmpUnity, float amplitudeStep = 0)
{
    CResamplerParams p{};
    p.samples = s.data.get();
    p.end = s.count;
    p.loopStart = loopStart;
    p.step = int(step / kOne);
    p.stepFraction = int(step % kOne);
    p.amplitudeStep = amplitudeStep;
    p.interpolate = interpolate ? 1 : 0;
    p.amplitudeMode = mode;
    // The flag is false only for a step of exactly one sample, and it is true for any other step,
    // including 0.
    p.resampleNeeded = step != kOne;
    p.alwaysOne = 1;
    return p;
}

CResamplerState startAt(int64_t position, float amplitude = 1.0f)
{
    CResamplerState st{};
    // The same split as the step. For example, -kOne gives position -1 with fraction 0.
    st.position = int(position / kOne);
    st.positionFraction = int(position % kOne);
    st.amplitude = amplitude;
    st.active = 1;
    return st;
}

int64_t fixedOf(const CResamplerState& st)
{
    // The product is formed in int64_t because position * kOne can exceed int.
    return int64_t(st.position) * kOne + st.positionFraction;
}

TEST(Resample, StepOneAddsTheSamplesExactly)
{
    // The values include both ends of the short range, so the exact comparisons also cover the
    // extremes.
    const Samples s({-32768, 32767, -1, 0, 1, 12345, -23456, 7});
    struct Case {
        const char* name;
        bool interpolate;
        uint8_t mode;
        float amplitude;
        float scale;  // what each sample is multiplied by
    };
    const Case cases[] = {
        {"unity", false, ResamplerAmpUnity, 0.25f, 1.0f},
        {"unity, interpolation on", true, ResamplerAmpUnity, 0.25f, 1.0f},
        {"constant", false, ResamplerAmpConstant, 0.5f, 0.5f},
        {"constant, interpolation on", true, ResamplerAmpConstant, -2.0f, -2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CResamplerParams p = makeParams(s, 0, kOne, c.interpolate, c.mode);
        CResamplerState st = startAt(0, c.amplitude);
        // The buffer is prefilled with 3.0, so the check shows the resampler adds to the output
        // instead of overwriting it.
        std::vector<float> buf(s.count, 3.0f);
        DSP_Resample(buf.data(), s.count, st, p);
        for (int i = 0; i < s.count; ++i)
            EXPECT_EQ(buf[i], 3.0f + float(s.data[i]) * c.scale) << "sample " << i;
        // The amplitude is checked in unity mode too, where it was not applied (scale 1.0 against
        // amplitude 0.25), and it must come back unchanged.
        EXPECT_EQ(st.amplitude, c.amplitude);
    }
}

TEST(Resample, HalfStepInterpolatesMidpoints)
{
    const Samples s({10, 20, 30, 40});
    struct Case {
        const char* name;
        bool interpolate;
        int loopStart;
        std::vector<float> expected;
    };
    // With a half step, output k reads position k/2. Output 1 sits at 0.5 and gives (10 + 20) / 2
    // = 15. In the looped case, position 3.5 pairs 40 with sample 1 (20) to give 30, and position
    // 4.0 folds back to sample 1.
    const Case cases[] = {
        // The last sample pairs with itself when the sample plays once...
        {"once", true, -1, {10, 15, 20, 25, 30, 35, 40, 40}},
        // ...and with the loop start when it loops.
        {"looped", true, 1, {10, 15, 20, 25, 30, 35, 40, 30, 20, 25, 30, 35, 40, 30}},
        {"without interpolation", false, -1, {10, 10, 20, 20, 30, 30, 40, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CResamplerParams p = makeParams(s, c.loopStart, kOne / 2, c.interpolate);
        CResamplerState st = startAt(0);
        // The buffer size is the number of expected outputs. For "once", 8 outputs cover positions
        // 0 through 3.5.
        std::vector<float> buf(c.expected.size());
        DSP_Resample(buf.data(), int(buf.size()), st, p);
        EXPECT_EQ(buf, c.expected);
    }
}

TEST(Resample, LoopKeepsItsPhase)
{
    // Any output k reads the sample under the unbounded position start + k * step
    // folded back into the loop, whether the block comes in one call or many.
    struct Case {
        const char* name;
        int count;
        int loopStart;
        int64_t start;
        int64_t step;
    };
    const Case cases[] = {
        {"step 1", 10, 2, 0, kOne},
        {"loop from 0", 7, 0, 3 * kOne, kOne},
        {"step 1 from between samples", 10, 2, 3 * kOne + kOne / 2, kOne},
        {"fractional step", 16, 5, 0, kOne * 3 + kOne / 3},
        {"start inside the loop", 12, 4, 9 * kOne + 5, kOne * 2 + 77},
        {"step longer than the loop", 20, 17, 0, kOne * 7 + kOne / 4},
        {"step many loops long", 9, 6, kOne, kOne * 100 + 12345},
        {"loop of one sample", 5, 4, 0, kOne + kOne / 2},
        {"slow step", 6, 3, 0, kOne / 7},
        {"long loop", 400, 100, 0, kOne * 19 / 10},
        {"long loop, from its start", 300, 250, 250 * kOne + 3, kOne + 0x3061CE},
    };
    // Every split adds up to 300. The zero-length parts check that empty calls in the middle of a
    // block leave the state alone.
    const int blockSplits[][4] = {{300, 0, 0, 0}, {1, 7, 100, 192}, {299, 1, 0, 0}};
    for (const Case& c : cases) {
        for (const auto& split : blockSplits) {
            SCOPED_TRACE(::testing::Message() << c.name << ", first part " << split[0]);
            // Interpolation is off and each sample holds its index, so each output equals the
            // integer part of the folded position.
            const Samples s = indexRamp(c.count);
            const CResamplerParams p = makeParams(s, c.loopStart, c.step, false);
            CResamplerState st = startAt(c.start);
            std::vector<float> buf(300, 0.0f);
            int done = 0;
            for (int part : split) {
                DSP_Resample(buf.data() + done, part, st, p);
                done += part;
            }
            // A looped voice must still be active after all 300 outputs.
            ASSERT_EQ(st.active, 1);
            const int64_t loopStart = int64_t(c.loopStart) * kOne;
            const int64_t loopLength = int64_t(c.count - c.loopStart) * kOne;
            // Positions below the end pass through unchanged. Later ones wrap by whole loop
            // lengths, so the fraction survives. In "step longer than the loop" (20 samples, loop
            // 17..19), output 3 at 21.75 folds to 17 + 4.75 % 3 = 18.75 and reads 18.
            auto fold = [&](int64_t pos) {
                return pos < int64_t(c.count) * kOne ? pos : loopStart + (pos - loopStart) % loopLength;
            };
            for (int k = 0; k < done; ++k)
                ASSERT_EQ(buf[k], float(fold(c.start + k * c.step) / kOne)) << "output " << k;
            // The stored state must equal the folded position, not merely land somewhere inside
            // the loop.
            EXPECT_EQ(fixedOf(st), fold(c.start + done * c.step));
        }
    }
}

TEST(Resample, UnloopedSampleStopsAfterItsLastSample)
{
    struct Case {
        const char* name;
        int count;
        int64_t start;
        int64_t step;
        bool interpolate;
        int n;
        int expectedOutputs;
        bool stillActive;
    };
    // With a step of 2.5 the reads fall at 0, 2.5, 5 and 7.5, and position 10 is the end. A block
    // of exactly 4 outputs therefore already leaves the voice inactive, while 3 outputs leave it
    // active with 7.5 still to play. In "interpolated, slow step", 1/3 + k/4 < 3 holds for k =
    // 0..10, giving 11 outputs.
    const Case cases[] = {
        {"block ends before the end", 10, 0, kOne, false, 9, 9, true},
        {"block ends on the end", 10, 0, kOne, false, 10, 10, false},
        {"block runs past the end", 10, 0, kOne, false, 64, 10, false},
        {"from an offset", 10, 6 * kOne, kOne, false, 64, 4, false},
        {"fractional step", 10, 0, kOne * 5 / 2, false, 64, 4, false},
        {"fractional step, last read", 10, 0, kOne * 5 / 2, false, 4, 4, false},
        {"fractional step, one short", 10, 0, kOne * 5 / 2, false, 3, 3, true},
        {"interpolated", 10, 0, kOne * 5 / 2, true, 64, 4, false},
        {"interpolated, slow step", 3, kOne / 3, kOne / 4, true, 64, 11, false},
        {"last sample", 10, 9 * kOne + 1, kOne, true, 64, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every sample is 1000, so interpolated outputs stay 1000 as well, and counting outputs
        // equal to 1000 counts the reads made.
        const Samples s(std::vector<short>(c.count, 1000));
        const CResamplerParams p = makeParams(s, -1, c.step, c.interpolate);
        CResamplerState st = startAt(c.start);
        std::vector<float> buf(c.n, 0.0f);
        DSP_Resample(buf.data(), c.n, st, p);
        int outputs = 0;
        while (outputs < c.n && buf[outputs] == 1000.0f)
            ++outputs;
        EXPECT_EQ(outputs, c.expectedOutputs);
        // Outputs after the stop must stay at their prefilled 0.
        for (int i = outputs; i < c.n; ++i)
            ASSERT_EQ(buf[i], 0.0f) << "output " << i;
        EXPECT_EQ(st.active != 0, c.stillActive);
    }
}

TEST(Resample, RampLeavesTheAmplitudeReached)
{
    // The loop starts at 0, so the first two cases never reach the end. The third case turns
    // looping off with -1.
    const Samples s(std::vector<short>(1000, 1024));
    struct Case {
        const char* name;
        int loopStart;
        int n;
        float from;
        float amplitudeStep;
        int expectedOutputs;
    };
    const Case cases[] = {
        {"fade out", 0, 256, 1.0f, -1.0f / 256, 256},
        {"rise over a block", 0, 100, 0.25f, 0.5f / 100, 100},
        // A sample that ends mid-block stops the ramp where it stopped.
        {"sample ends first", -1, 1200, 1.0f, -1.0f / 2000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CResamplerParams p = makeParams(s, c.loopStart, kOne, false, ResamplerAmpRamp, c.amplitudeStep);
        CResamplerState st = startAt(0, c.from);
        std::vector<float> buf(c.n, 0.0f);
        DSP_Resample(buf.data(), c.n, st, p);
        // Output k uses the amplitude before its own step is added, so output 0 is 1024 * from.
        for (int k = 0; k < c.expectedOutputs; ++k)
            ASSERT_NEAR(buf[k], 1024.0f * (c.from + float(k) * c.amplitudeStep), 1e-3f) << "output " << k;
        // In "sample ends first" the ramp stops after 1000 outputs, at 1 - 1000/2000 = 0.5.
        EXPECT_NEAR(st.amplitude, c.from + float(c.expectedOutputs) * c.amplitudeStep, 1e-6f);
    }
}

TEST(Resample, OutOfRangeVoicesStayInsideTheSamples)
{
    struct Case {
        const char* name;
        int count;
        int end;  // as passed; never more than count
        int loopStart;
        int64_t start;
        int64_t step;
        bool interpolate;
        int expectedOutputs;
        bool stillActive;
    };
    // The integer part of the step is INT_MAX. Looped, it must stay inside the samples for all 64
    // outputs. Played once, it gives one output and stops.
    const int64_t huge = int64_t(INT_MAX) * kOne;
    const Case cases[] = {
        {"loop of no length plays once", 8, 8, 8, 0, kOne, true, 8, false},
        {"loop start past the end plays once", 8, 8, 20, 0, kOne / 2, true, 16, false},
        {"negative loop start plays once", 8, 8, -7, 0, kOne, false, 8, false},
        {"start past the end", 8, 8, 0, 8 * kOne, kOne, true, 0, false},
        {"start far past the end", 8, 8, -1, 5000 * kOne, kOne, false, 0, false},
        {"negative start", 8, 8, 0, -kOne, kOne, false, 0, false},
        {"no samples", 8, 0, -1, 0, kOne, false, 0, false},
        {"negative end", 8, -4, 0, 0, kOne, false, 0, false},
        {"backward step", 8, 8, 0, 4 * kOne, -kOne, false, 0, false},
        {"huge step, looped", 8, 8, 5, 0, huge, true, 64, true},
        {"huge step, once", 8, 8, -1, 0, huge, true, 1, false},
        {"step 0 on the last sample", 8, 8, 2, 7 * kOne + kOne / 2, 0, true, 64, true},
        {"shorter end than the samples", 8, 3, -1, 0, kOne, true, 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Samples s(std::vector<short>(c.count, 500));
        // Passing step 0 leaves resampleNeeded set for every case. The real step and the end are
        // then written over the params by hand.
        CResamplerParams p = makeParams(s, c.loopStart, 0, c.interpolate);
        p.end = c.end;
        p.step = int(c.step / kOne);
        p.stepFraction = int(c.step % kOne);
        CResamplerState st{};
        st.position = int(c.start / kOne);
        st.positionFraction = int(c.start % kOne);
        st.amplitude = 1.0f;
        st.active = 1;
        std::vector<float> buf(64, 0.0f);
        // Reading outside the exactly sized buffer is caught by the address sanitizer. The counts
        // below check that invalid loops fall back to playing once, for example a loop start of 20
        // with a half step gives 16 outputs from 8 samples.
        DSP_Resample(buf.data(), 64, st, p);
        int outputs = 0;
        while (outputs < 64 && buf[outputs] == 500.0f)
            ++outputs;
        EXPECT_EQ(outputs, c.expectedOutputs);
        for (int i = outputs; i < 64; ++i)
            ASSERT_EQ(buf[i], 0.0f) << "output " << i;
        EXPECT_EQ(st.active != 0, c.stillActive);
    }
}

TEST(Resample, NothingHappensWithoutWork)
{
    const Samples s = indexRamp(16);
    // A ramp step of 0.5 would change the amplitude if any output were made, so an unchanged 0.75
    // shows that nothing ran.
    const CResamplerParams p = makeParams(s, 0, kOne, true, ResamplerAmpRamp, 0.5f);
    struct Case {
        const char* name;
        int n;
        uint8_t active;
    };
    const Case cases[] = {{"no samples asked", 0, 1}, {"negative count", -5, 1}, {"inactive voice", 64, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CResamplerState st = startAt(3 * kOne, 0.75f);
        st.active = c.active;
        std::vector<float> buf(64, 2.0f);
        DSP_Resample(buf.data(), c.n, st, p);
        // A count of zero or a negative count, or an inactive voice, must leave the buffer,
        // position, amplitude and active flag exactly as they were.
        EXPECT_EQ(buf, std::vector<float>(64, 2.0f));
        EXPECT_EQ(st.position, 3);
        EXPECT_EQ(st.amplitude, 0.75f);
        EXPECT_EQ(st.active, c.active);
    }
}

}  // namespace
