// The tracker effects and the amplitude envelope, checked on the samples the
// machine renders: a ramp wave shows the sample position and the step, a
// level wave the gain.
#include "FakeHost.h"
#include "TrackerDescription.h"
#include "TrackerMachine.h"
#include "TrackerTestWaves.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace fakehost;
using tracker::CTrackerMachine;
using tracker::TrackerDescription;
using Row = std::vector<uint8_t>;

// One tick is 5292 samples in the player's timing, cut into six subticks of 882.
constexpr size_t Tick = 5292;
constexpr size_t Subtick = 882;

// Waves of the effect cases.
enum : uint8_t {
    RampWave = 1,       // looped ramp at C-4, 44100 Hz: plays its position
    LevelWave = 2,      // looped constant 8192
    SlowWave = 3,       // looped ramp at 8000 Hz: its C-4 lies beyond the period limit 1712
    OffsetWave = 4,     // unlooped ramp of 10000 samples
    MarkedWave = 5,     // unlooped ramp starting at 1000: silence and position 0 differ
};

struct Rig {
    CTrackerMachine machine;
    OfflinePlayer player{machine, TrackerDescription};
    std::vector<float> out;
    // Interpolation is off so a ramp wave plays exactly its position; ramp time is 0 unless ramps
    // is true, so no click ramp blurs the levels; the fixed seed makes detune draws repeat.
    explicit Rig(bool ramps = false) {
        player.SetAttribute(tracker::AttributeInterpolation, 0);
        if (!ramps) player.SetAttribute(tracker::AttributeRampTime, 0);
        machine.SeedRandom(7);
        player.host.AddWave(RampWave, Ramp(RampLength), 0x41, 44100, true);
        player.host.AddWave(LevelWave, Level(1000, 8192), 0x41, 44100, true);
        player.host.AddWave(SlowWave, Ramp(RampLength), 0x41, 8000, true);
        player.host.AddWave(OffsetWave, Ramp(10000), 0x41, 44100, false);
        player.host.AddWave(MarkedWave, Ramp(30000, 1000), 0x41, 44100, false);
    }
};

// Step reads the mean advance of a ramp wave over a subtick, LastLevel the subtick's last sample,
// FirstSample its first.
enum class Probe { Step, LastLevel, FirstSample };

struct EffectCase {
    const char* name;
    Row setup;   // the tick before
    Row row;     // the tick observed
    Probe probe;
    std::vector<double> expected;  // one value per subtick of the observed tick
};

// Step of C-4 with its period moved by offset; P(0) is exactly 1, since 1712 / 16 * 133808 equals
// 14317456.
double P(double offset) { return StepOfPeriod(C4Period + offset); }
// About 1789.7, above the limit 1712.
constexpr double SlowPeriod = 1712.0 / 16.0 * 133808.0 / 8000.0;

// Rows are note, wave, volume, effect, argument. Slides act from subtick 1 on: porta moves the
// period by a quarter of its argument per subtick (16 gives 4), volume slide moves the volume by
// its whole argument (16 takes 1024 off 8192 at volume 128) and clamps at 0 and 254, which gives
// 16256. Vibrato 0x48 steps the position by 4 and scales the table by 8 / 64. Tone porta's note
// only sets the target: the ramp keeps playing.
const EffectCase EffectCases[] = {
    {"volslide down 16", {0x41, LevelWave, 128, 0, 0}, {0, 0, 255, 1, 16}, Probe::LastLevel,
     {8192, 7168, 6144, 5120, 4096, 3072}},
    {"volslide down 10 from 5", {0x41, LevelWave, 128, 0, 0}, {0, 0, 5, 1, 10}, Probe::LastLevel,
     {320, 0, 0, 0, 0, 0}},
    {"volslide up 200", {0x41, LevelWave, 128, 0, 0}, {0, 0, 255, 2, 200}, Probe::LastLevel,
     {8192, 16256, 16256, 16256, 16256, 16256}},
    {"porta down 16", {0x41, RampWave, 128, 0, 0}, {0, 0, 255, 3, 16}, Probe::Step,
     {P(0), P(4), P(8), P(12), P(16), P(20)}},
    {"porta down 0", {0x41, RampWave, 128, 0, 0}, {0, 0, 255, 3, 0}, Probe::Step, {1, 1, 1, 1, 1, 1}},
    {"porta up 16", {0x41, RampWave, 128, 0, 0}, {0, 0, 255, 4, 16}, Probe::Step,
     {P(0), P(-4), P(-8), P(-12), P(-16), P(-20)}},
    {"porta up stops at the fastest period", {0x8C, RampWave, 128, 0, 0}, {0, 0, 255, 4, 255}, Probe::Step,
     {StepOfPeriod(907.0 / 256 * 133808 / 44100), StepOfPeriod(907.0 / 128), StepOfPeriod(907.0 / 128),
      StepOfPeriod(907.0 / 128), StepOfPeriod(907.0 / 128), StepOfPeriod(907.0 / 128)}},
    {"porta up from beyond the fastest period stays", {0x9C, RampWave, 128, 0, 0}, {0, 0, 255, 4, 16},
     Probe::Step, std::vector<double>(6, StepOfPeriod(907.0 / 512 * 133808 / 44100))},
    {"tone porta toward D-4", {0x41, RampWave, 128, 0, 0}, {0x43, LevelWave, 255, 5, 8}, Probe::Step,
     {P(0), P(-2), P(-4), P(-6), P(-8), P(-10)}},
    {"tone porta without a target", {0x41, RampWave, 128, 0, 0}, {0, 0, 255, 5, 8}, Probe::Step,
     {1, 1, 1, 1, 1, 1}},
    {"vibrato 0x48", {0x41, RampWave, 128, 0, 0}, {0, 0, 255, 6, 0x48}, Probe::Step,
     {P(0), P(97 / 8.0), P(180 / 8.0), P(235 / 8.0), P(255 / 8.0), P(235 / 8.0)}},
    {"wave offset 0x80 with a note", {}, {0x41, OffsetWave, 128, 10, 0x80}, Probe::FirstSample,
     {4992, 4992 + 882, 4992 + 2 * 882, 4992 + 3 * 882, 4992 + 4 * 882, 4992 + 5 * 882}},
    {"wave offset moves a playing voice", {0x41, OffsetWave, 128, 0, 0}, {0, 0, 255, 10, 0x10},
     Probe::FirstSample, {624, 624 + 882, 624 + 2 * 882, 624 + 3 * 882, 624 + 4 * 882, 624 + 5 * 882}},
    {"note cut 3", {0x41, LevelWave, 128, 0, 0}, {0, 0, 255, 12, 3}, Probe::LastLevel,
     {8192, 8192, 8192, 0, 0, 0}},
    {"note cut 0 never cuts", {0x41, LevelWave, 128, 0, 0}, {0, 0, 255, 12, 0}, Probe::LastLevel,
     std::vector<double>(6, 8192)},
    {"note cut 6 never cuts", {0x41, LevelWave, 128, 0, 0}, {0, 0, 255, 12, 6}, Probe::LastLevel,
     std::vector<double>(6, 8192)},
    {"note delay 2", {}, {0x41, MarkedWave, 128, 13, 2}, Probe::FirstSample,
     {0, 0, 1000, 1000 + 882, 1000 + 2 * 882, 1000 + 3 * 882}},
    {"note delay 6 stays silent", {}, {0x41, MarkedWave, 128, 13, 6}, Probe::FirstSample,
     {0, 0, 0, 0, 0, 0}},
    {"note delay pauses a playing voice", {0x41, MarkedWave, 128, 0, 0}, {0, 0, 255, 13, 2},
     Probe::FirstSample, {0, 0, 1000 + Tick, 1000 + Tick + 882, 1000 + Tick + 2 * 882, 1000 + Tick + 3 * 882}},
    {"note delay does not wake a cut note", {0x41, MarkedWave, 128, 12, 1}, {0, 0, 255, 13, 2},
     Probe::FirstSample, {0, 0, 0, 0, 0, 0}},
    {"retrig 2", {0x41, MarkedWave, 128, 0, 0}, {0, 0, 255, 14, 2}, Probe::FirstSample,
     {1000 + Tick, 1000 + Tick + 882, 1000, 1000 + 882, 1000, 1000 + 882}},
    {"retrig 0", {0x41, MarkedWave, 128, 0, 0}, {0, 0, 255, 14, 0}, Probe::FirstSample,
     {1000 + Tick, 1000, 1000, 1000, 1000, 1000}},
    {"effect 7 does nothing", {0x41, RampWave, 128, 0, 0}, {0, 0, 255, 7, 0x48}, Probe::Step, {1, 1, 1, 1, 1, 1}},
    {"effect 9 does nothing", {0x41, RampWave, 128, 0, 0}, {0, 0, 255, 9, 0x48}, Probe::Step, {1, 1, 1, 1, 1, 1}},
    {"effect 15 does nothing", {0x41, RampWave, 128, 0, 0}, {0, 0, 255, 15, 0x48}, Probe::Step, {1, 1, 1, 1, 1, 1}},
    {"effect 200 does nothing", {0x41, RampWave, 128, 0, 0}, {0, 0, 255, 200, 0x48}, Probe::Step, {1, 1, 1, 1, 1, 1}},
};

// Porta up from B-8 (0x8C, period 907 / 256 times 133808 / 44100, about 10.75) is clamped at 907 /
// 128, about 7.09, and B-9 lies below that already; wave offset jumps to the argument times 39
// (10000 / 256 rounded down), so 0x80 gives 4992; MarkedWave's first sample 1000 marks a start for
// note delay and retrig.
class Effects : public ::testing::TestWithParam<EffectCase> {};

// The output of the setup tick is dropped, so out holds only the observed tick, probed once per
// subtick.
TEST_P(Effects, ShapeTheSound) {
    const EffectCase& c = GetParam();
    Rig rig;
    rig.player.PlayTick(rig.out, {c.setup});
    rig.out.clear();
    rig.player.PlayTick(rig.out, {c.row});
    ASSERT_EQ(rig.out.size(), Tick);
    for (size_t k = 0; k < 6; ++k) {
        size_t a = k * Subtick, b = a + Subtick;
        switch (c.probe) {
        case Probe::Step: {
            // Allows 2 / 882 of mean error, two samples of ramp over the subtick, plus a millionth
            // of the expected step.
            double tolerance = 2.0 / Subtick + c.expected[k] * 1e-6;
            EXPECT_NEAR(MeanStep(rig.out, a, b), c.expected[k], tolerance) << "subtick " << k;
            break;
        }
        case Probe::LastLevel: EXPECT_FLOAT_EQ(rig.out[b - 1], float(c.expected[k])) << "subtick " << k; break;
        case Probe::FirstSample: EXPECT_FLOAT_EQ(rig.out[a], float(c.expected[k])) << "subtick " << k; break;
        }
    }
}

// Test names keep only letters and digits, other characters becoming underscores, as gtest needs
// for parameter names.
INSTANTIATE_TEST_SUITE_P(Tracker, Effects, ::testing::ValuesIn(EffectCases),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(TrackerEffects, TonePortaStopsExactlyAtItsTarget) {
    Rig rig;
    rig.player.PlayTick(rig.out, {{0x41, RampWave, 128, 0, 0}});
    rig.player.PlayTick(rig.out, {{0x43, 0, 255, 5, 8}});
    for (int t = 0; t < 4; ++t) rig.player.PlayTick(rig.out, {{0, 0, 255, 5, 8}});
    // D-4 has the period 1524 / 16 before scaling.
    double d4 = StepOfPeriod(1524.0 / 16 * 133808 / 44100);
    // 35.65 period units at 2.0 a subtick: there by the third tick, and it stays.
    size_t last = rig.out.size();
    EXPECT_NEAR(MeanStep(rig.out, last - Subtick, last), d4, 2.0 / Subtick);
    // The last subtick of the tick before matches too, so the slide stopped at D-4 and did not
    // move past it.
    EXPECT_NEAR(MeanStep(rig.out, last - Tick - Subtick, last - Tick), d4, 2.0 / Subtick);
}

// A slow layer plays its low notes beyond the period limit 1712 (a module's
// 8287 Hz samples do): porta down still slides there, as far as the layer's
// lowest note, so that a slide up and the same slide down cancel.
TEST(TrackerEffects, PortaDownSlidesBeyondTheLimitOnASlowLayerAndStopsAtItsLowestNote) {
    Rig rig;
    rig.player.PlayTick(rig.out, {{0x41, SlowWave, 128, 0, 0}});
    // TrackVoice exposes the voice state, so the period is read directly.
    const double start = rig.machine.TrackVoice(0).period;
    EXPECT_DOUBLE_EQ(start, SlowPeriod);
    for (int pair = 0; pair < 8; ++pair) {
        rig.player.PlayTick(rig.out, {{0, 0, 255, 4, 1}});
        EXPECT_LT(rig.machine.TrackVoice(0).period, start) << pair;
        rig.player.PlayTick(rig.out, {{0, 0, 255, 3, 1}});
        // EXPECT_EQ, not near: each up-down pair returns to the exact start, with no clamp at 1712
        // on the way.
        EXPECT_EQ(rig.machine.TrackVoice(0).period, start) << pair;
    }
    rig.player.PlayTick(rig.out, {{0, 0, 255, 3, 16}});
    // Slides start at subtick 1, so the five later subticks of porta 16 add 4 each: 20 above a
    // period already beyond 1712.
    EXPECT_DOUBLE_EQ(rig.machine.TrackVoice(0).period, SlowPeriod + 5 * 4.0);

    // C#-0 on the 44100 Hz ramp lies 291 below C-0's period: the five
    // subticks of 255 / 4 pass it, and the slide stops there.
    const double lowest = 1712.0 * 133808.0 / 44100.0;
    rig.player.PlayTick(rig.out, {{0x02, RampWave, 128, 0, 0}});
    rig.player.PlayTick(rig.out, {{0, 0, 255, 3, 255}});
    EXPECT_DOUBLE_EQ(rig.machine.TrackVoice(0).period, lowest);
    rig.player.PlayTick(rig.out, {{0, 0, 255, 3, 255}});
    // A second tick of porta down leaves the period at the layer's lowest note.
    EXPECT_DOUBLE_EQ(rig.machine.TrackVoice(0).period, lowest);
}

TEST(TrackerEffects, VibratoTurnsItsSignAtPosition32) {
    Rig rig;
    rig.player.PlayTick(rig.out, {{0x41, RampWave, 128, 6, 0x48}});
    // The note's row also carries vibrato, so positions run on through both ticks, and out is
    // never cleared.
    rig.player.PlayTick(rig.out, {{0, 0, 255, 6, 0x48}});
    // Positions 0, 4, ..., 44 over twelve subticks; from 32 on the period lies below the note's.
    const int positions[] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44};
    const int S[] = {0, 97, 180, 235, 255, 235, 180, 97};
    for (int k = 0; k < 12; ++k) {
        int pos = positions[k];
        // S holds VibratoTable at every fourth index, so S[(pos % 32) / 4] is the table entry;
        // depth 8 scales it by 8 / 64, and from position 32 on, with bit 5 set, the offset is
        // subtracted.
        double offset = S[(pos % 32) / 4] * 8 / 64.0;
        double expected = P(pos & 32 ? -offset : offset);
        EXPECT_NEAR(MeanStep(rig.out, k * Subtick, (k + 1) * Subtick), expected, 2.0 / Subtick) << k;
    }
}

TEST(TrackerEffects, DetuneAppliesFromTheNextNote) {
    Rig rig;
    // The note's row carries detune 255, which lasts into the following rows with effect 0.
    rig.player.PlayTick(rig.out, {{0x41, RampWave, 128, 11, 255}});
    EXPECT_NEAR(MeanStep(rig.out, 0, Tick), 1.0, 1e-4);  // this note's start is not detuned
    std::vector<double> steps;
    for (int t = 0; t < 6; ++t) {
        rig.out.clear();
        rig.player.PlayTick(rig.out, {{0x41, 0, 255, 0, 0}});
        steps.push_back(MeanStep(rig.out, 0, Tick));
    }
    for (double s : steps) {
        // Bounds of 0.49 and 2.01 allow a detune of up to an octave either side of step 1.
        EXPECT_GT(s, 0.49);
        EXPECT_LT(s, 2.01);
    }
    EXPECT_NE(steps[0], steps[1]);  // each note start draws anew
}

TEST(TrackerEffects, RetrigFadesTheOldSoundInTheFadeSlot) {
    Rig rig(true);
    rig.player.PlayTick(rig.out, {{0x41, MarkedWave, 128, 0, 0}});
    rig.out.clear();
    rig.player.PlayTick(rig.out, {{0, 0, 255, 14, 2}});
    size_t s2 = 2 * Subtick;
    // The restarted sample (1000) plus the old sound (1000 + 7056) on its way down.
    EXPECT_NEAR(rig.out[s2], 1000 + 1000 + Tick + 2 * Subtick, 40.0);
    // 441 samples on only the restarted sample is heard: the old sound has faded out by then.
    EXPECT_NEAR(rig.out[s2 + 441], 1000 + 441, 1.0);
}

// ---------------------------------------------------------------------------
// Envelope

struct EnvRig : Rig {
    // Wave 6 is a looped constant 8192 for the envelopes to shape, with click ramps left on.
    EnvRig() : Rig(true) { player.host.AddWave(6, Level(1000, 8192), 0x41, 44100, true); }
    // The sample of out at the start of subtick k, counted from the first tick played.
    float StartOfSubtick(size_t k) const { return out.at(k * Subtick); }
};

TEST(TrackerEnvelope, ALineDownEndsTheNoteAfterItsLength) {
    EnvRig rig;
    rig.player.host.SetEnvelope(6, {{0, 65535}, {32768, 0}});  // 250 subticks at length 500
    rig.player.PlayTick(rig.out, {{0x41, 6, 128, 0, 0}});
    // 43 ticks, 258 subticks in all: past the envelope's 250.
    for (int t = 0; t < 42; ++t) rig.player.PlayTick(rig.out, {});
    for (size_t k : {0u, 50u, 125u, 200u, 247u})
        EXPECT_NEAR(rig.StartOfSubtick(k), 8192.0 * (1.0 - k / 250.0), 2.0) << k;
    for (size_t i = 250 * Subtick; i < rig.out.size(); ++i) ASSERT_EQ(rig.out[i], 0.0f) << i;
    // The slope runs on across the host's blocks: no jumps inside a subtick.
    for (size_t i = 1; i < 247 * Subtick; ++i) ASSERT_LT(std::fabs(rig.out[i] - rig.out[i - 1]), 0.2f) << i;
}

TEST(TrackerEnvelope, TheLengthAttributeScalesTheTime) {
    EnvRig rig;
    rig.player.SetAttribute(tracker::AttributeEnvelopeLength, 100);
    rig.player.host.SetEnvelope(6, {{0, 65535}, {32768, 0}});  // 50 subticks
    rig.player.PlayTick(rig.out, {{0x41, 6, 128, 0, 0}});
    for (int t = 0; t < 9; ++t) rig.player.PlayTick(rig.out, {});
    // Subtick 25 is halfway along the 50, at 4096, and subtick 50 is silent.
    EXPECT_NEAR(rig.StartOfSubtick(25), 4096.0, 2.0);
    EXPECT_EQ(rig.StartOfSubtick(50), 0.0f);
}

TEST(TrackerEnvelope, ASustainPointHoldsUntilTheNoteOff) {
    EnvRig rig;
    rig.player.host.SetEnvelope(6, {{0, 65535, true}, {655, 0}});  // release: 4 subticks
    rig.player.PlayTick(rig.out, {{0x41, 6, 128, 0, 0}});
    for (int t = 0; t < 3; ++t) rig.player.PlayTick(rig.out, {});
    // The first point is a sustain point at full level, so all four ticks stay at 8192.
    for (float v : rig.out) ASSERT_FLOAT_EQ(v, 8192.0f);
    rig.out.clear();
    // 255 in the note column is the note off.
    rig.player.PlayTick(rig.out, {{255, 0, 255, 0, 0}});
    rig.player.PlayTick(rig.out, {});
    // The release starts at the note off's tick, each subtick taking a quarter of the level.
    EXPECT_NEAR(rig.StartOfSubtick(1), 8192 * 0.75, 3.0);
    EXPECT_NEAR(rig.StartOfSubtick(2), 8192 * 0.5, 3.0);
    for (size_t i = 4 * Subtick; i < rig.out.size(); ++i) ASSERT_EQ(rig.out[i], 0.0f) << i;
}

TEST(TrackerEnvelope, OnePointHoldsItsLevelOrSilences) {
    // A lone point's y, out of 65535, scales the level: 0 silences, 32768 gives about half of
    // 8192.
    const std::pair<uint16_t, float> cases[] = {{0, 0.0f}, {32768, 8192.0f * 32768 / 65535}, {65535, 8192.0f}};
    for (auto [y, level] : cases) {
        EnvRig rig;
        rig.player.host.SetEnvelope(6, {{0, y}});
        rig.player.PlayTick(rig.out, {{0x41, 6, 128, 0, 0}});
        rig.player.PlayTick(rig.out, {});
        for (float v : rig.out) ASSERT_NEAR(v, level, 0.01f) << y;
    }
}

TEST(TrackerEnvelope, NoteOffAtTheLastPointFadesTheNote) {
    EnvRig rig;
    rig.player.host.SetEnvelope(6, {{0, 65535}, {131, 32768}});  // one subtick down to half, then held
    rig.player.PlayTick(rig.out, {{0x41, 6, 128, 0, 0}});
    rig.player.PlayTick(rig.out, {});
    rig.out.clear();
    rig.player.PlayTick(rig.out, {{255, 0, 255, 0, 0}});
    // At the note off the level is still the held 4096; half a subtick later it is silent.
    EXPECT_NEAR(rig.out[0], 4096.0f, 10.0f);
    for (size_t i = 441; i < rig.out.size(); ++i) ASSERT_EQ(rig.out[i], 0.0f) << i;
}

TEST(TrackerEnvelope, AVolumeChangeInsideASegmentStillReachesTheNextLevel) {
    // After the click ramp the envelope's slope runs faster, so the subtick
    // still ends on the envelope's next level.
    EnvRig rig;
    rig.player.host.SetEnvelope(6, {{0, 65535}, {32768, 0}});
    rig.player.PlayTick(rig.out, {{0x41, 6, 128, 0, 0}});
    rig.out.clear();
    // Volume 64 halves the level, to 4096 at the envelope's full value.
    rig.player.PlayTick(rig.out, {{0, 0, 64, 0, 0}});
    // Subtick 0 of this tick is subtick 6 of the note: from 64 * (1 - 6/250) to 64 * (1 - 7/250).
    EXPECT_NEAR(rig.out[Subtick - 1], 4096.0 * (1 - 7 / 250.0), 3.0);
    // At sample 441 the level is still the segment's start at volume 64; the remaining 441 samples
    // cover the whole segment.
    EXPECT_NEAR(rig.out[441], 4096.0 * (1 - 6 / 250.0), 3.0);
}

TEST(TrackerEnvelope, PreviewReportsItsEnvelopePosition) {
    EnvRig rig;
    rig.player.host.SetEnvelope(6, {{0, 65535}, {32768, 0}});
    // No preview is playing yet, so -1.
    EXPECT_EQ(rig.machine.GetPreviewEnvPos(0), -1);
    rig.machine.PreviewWave(6, 0x41, 1.0f);
    rig.player.PlayTick(rig.out, {});
    // One tick is 6 subticks, at 500 subticks over the envelope's 65536 x units: 786, cut to an
    // integer.
    EXPECT_EQ(rig.machine.GetPreviewEnvPos(0), 6 * 65536 / 500);
    // Envelope 1 does not exist, so -1.
    EXPECT_EQ(rig.machine.GetPreviewEnvPos(1), -1);
    rig.machine.StopPreview();
    // After StopPreview a short render at position 10 leaves no envelope to report.
    rig.player.Render(rig.out, 10, 10);
    EXPECT_EQ(rig.machine.GetPreviewEnvPos(0), -1);
}

}  // namespace
