// The tracker machine as the host sees it: its description, pitch, levels,
// click ramps, fades and the voices it leaves sounding (or not).
#include "FakeHost.h"
#include "TrackerDescription.h"
#include "TrackerMachine.h"
#include "TrackerTestWaves.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

using namespace fakehost;
using tracker::CTrackerMachine;
using tracker::TrackerDescription;
using Row = std::vector<uint8_t>;

// The anonymous namespace's Ramp is this attribute index, so it hides the wave-making function of
// the same name in fakehost; that is why the Rig constructor has to write fakehost::Ramp to build
// the ramp wave.
constexpr int Ramp = tracker::AttributeRampTime;
constexpr int Interpolation = tracker::AttributeInterpolation;

// The machine member is declared before the player, so it is constructed first and exists by the
// time the player is bound to it. PlayTick and Render append to out, so a test that wants indices
// counted from a later tick clears out first.
struct Rig {
    CTrackerMachine machine;
    OfflinePlayer player{machine, TrackerDescription};
    std::vector<float> out;
    // Interpolation is switched off so the pitch test can expect exact sample positions.
    // ramps=false sets the ramp time to 0, so level and note changes take effect at once. Waves 2,
    // 3 and 4 sound as flat levels of 8192, 1000 and 4096 at volume 128. Because these levels
    // differ, a mixed output sample shows which waves are sounding.
    explicit Rig(int tracks = 1, bool ramps = true) : player(machine, TrackerDescription, tracks) {
        player.SetAttribute(Interpolation, 0);
        if (!ramps) player.SetAttribute(Ramp, 0);
        player.host.AddWave(1, fakehost::Ramp(RampLength), 0x41, 44100, true);
        player.host.AddWave(2, Level(1000, 8192), 0x41, 44100, true);
        player.host.AddWave(3, Level(1000, 1000), 0x41, 44100, true);
        player.host.AddWave(4, Level(1000, 4096), 0x41, 44100, true);
    }
    // Uses out.at, so an index past the rendered samples throws, and gtest reports that as a
    // failure instead of reading past the buffer.
    float At(size_t i) const { return out.at(i); }
};

// The library path comes from QUOM_TRACKER_SO; when the variable is unset, the test fails rather
// than skips.
TEST(TrackerLibrary, ExportsItsDescriptionAndMakesMachines) {
    const char* path = std::getenv("QUOM_TRACKER_SO");
    ASSERT_NE(path, nullptr);
    // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here with
    // dlerror() text. RTLD_LOCAL keeps the library's symbols out of the global namespace.
    void* lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto getInfo = reinterpret_cast<GetInfoFunction>(dlsym(lib, "GetInfo"));
    auto create = reinterpret_cast<CreateMachineFunction>(dlsym(lib, "CreateMachine"));
    ASSERT_NE(getInfo, nullptr);
    ASSERT_NE(create, nullptr);
    EXPECT_NE(dlsym(lib, "SetOpenFileDialog"), nullptr);

    const CMachineDesc* d = getInfo();
    EXPECT_EQ(d->type, MachineKindGenerator);
    EXPECT_EQ(d->version, 12);
    EXPECT_EQ(d->flags, MachineFlagUsesWaves);
    EXPECT_EQ(d->minTracks, 1);
    EXPECT_EQ(d->maxTracks, 16);
    EXPECT_STREQ(d->name, "Vantrel Tracker");
    EXPECT_STREQ(d->shortName, "Tracker");
    EXPECT_STREQ(d->author, "The Quom developers");
    EXPECT_STREQ(d->commands, "Import Module...");
    // Only the total is fixed at 6, and the parameters array is read in order across the global
    // and track parameters.
    ASSERT_EQ(d->numGlobalParameters + d->numTrackParameters, 6);
    // noValue is the byte that means "not set in this row": 255 for Volume and -1 for Effect Data.
    struct P { int type; const char* name; const char* desc; int min, max, none, flags, def; };
    const P expected[] = {
        {ParamTypeByte, "Subdiv", "Tick subdivide (01-0F)", 1, 15, 0, 2, 6},
        {ParamTypeNote, "Note", "Note", 1, 156, 0, 4, 0},
        {ParamTypeByte, "Wave", "Wave", 1, 200, 0, 1, 0},
        {ParamTypeByte, "Volume", "Volume (0=0%, 80=100%, FE=~198%)", 0, 254, 255, 0, 0},
        {ParamTypeByte, "Effect", "Effect", 1, 15, 0, 0, 0},
        {ParamTypeByte, "Effect Data", "Effect Data", 0, 255, -1, 0, 0},
    };
    for (int i = 0; i < 6; ++i) {
        const CParamDesc& p = *d->parameters[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(p.type, expected[i].type);
        EXPECT_STREQ(p.name, expected[i].name);
        EXPECT_STREQ(p.description, expected[i].desc);
        EXPECT_EQ(p.minValue, expected[i].min);
        EXPECT_EQ(p.maxValue, expected[i].max);
        EXPECT_EQ(p.noValue, expected[i].none);
        EXPECT_EQ(p.flags, expected[i].flags);
        EXPECT_EQ(p.defaultValue, expected[i].def);
    }
    ASSERT_EQ(d->numAttributes, 3);
    // Fields in the order name, minimum, maximum, default, as the loop compares them.
    const CAttributeDesc a[] = {{"Ramp Time (ms)", 0, 10, 1}, {"Interpolation", 0, 1, 1}, {"Envelope Length", 100, 10000, 500}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(d->attributes[i]->name, a[i].name);
        EXPECT_EQ(d->attributes[i]->minValue, a[i].minValue);
        EXPECT_EQ(d->attributes[i]->maxValue, a[i].maxValue);
        EXPECT_EQ(d->attributes[i]->defaultValue, a[i].defaultValue);
    }

    CMachinePlugin* m = create();
    ASSERT_NE(m, nullptr);
    // The list ends at a null pointer, so this machine offers exactly one envelope, Amplitude.
    const CEnvelopeDesc* const* envs = m->GetEnvelopeDescs();
    ASSERT_NE(envs, nullptr);
    EXPECT_STREQ(envs[0]->name, "Amplitude");
    EXPECT_EQ(envs[0]->flags, 3);
    EXPECT_EQ(envs[1], nullptr);
    // The machine is deleted before dlclose, because its destructor's code lives in the library
    // being unloaded.
    delete m;
    dlclose(lib);
}

// Parameter index 4 is Effect; unnamed codes and out-of-range values, including 0, 16 and -1, read
// "no effect". Other parameters get no text at all (null).
TEST(TrackerMachine, ValueTextsNameTheEffectsOnly) {
    CTrackerMachine m;
    const std::pair<int, const char*> cases[] = {
        {0, "no effect"},    {1, "Volslide down"}, {2, "Volslide up"}, {3, "Porta down"}, {4, "Porta up"},
        {5, "Tone porta"},   {6, "Vibrato"},       {7, "no effect"},   {9, "no effect"},  {10, "Wave offset"},
        {11, "Detune"},      {12, "Note cut"},     {13, "Note delay"}, {14, "Retrig"},    {15, "no effect"},
        {16, "no effect"},   {-1, "no effect"},
    };
    for (auto [value, text] : cases) EXPECT_STREQ(m.GetValueText(4, value), text) << value;
    EXPECT_EQ(m.GetValueText(3, 5), nullptr);
    EXPECT_EQ(m.GetValueText(0, 1), nullptr);
}

// Steps from the period table, seen as the positions a ramp wave plays.
TEST(TrackerPitch, NotesStepThroughThePeriodTable) {
    // step is the expected advance through the wave per output sample. It is the ratio of the
    // root's period to the note's, halved again when the wave's rate is 22050 against an output
    // rate of 44100.
    struct Case { const char* name; uint8_t note; int root; int rate; double step; };
    const Case cases[] = {
        {"root", 0x41, 0x41, 44100, 1.0},
        {"octave up", 0x51, 0x41, 44100, 2.0},
        {"octave down", 0x31, 0x41, 44100, 0.5},
        {"A-4 over C-4", 0x4A, 0x41, 44100, 1712.0 / 1016.0},
        {"root of a 22050 Hz layer", 0x41, 0x41, 22050, 0.5},
        {"C-5 on a C-5 layer", 0x51, 0x51, 44100, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.player.host.AddWave(5, fakehost::Ramp(RampLength), c.root, c.rate, true);
        // A row is note, wave, volume, effect and effect data; volume 255 is the no-value byte,
        // and the wave plays at full level.
        rig.player.PlayTick(rig.out, {{c.note, 5, 255, 0, 0}});
        // The step becomes 8.24 fixed point, and k * stepFixed is computed in 64 bits. On the ramp
        // wave the sample value equals its position, taken modulo RampLength because the wave
        // loops. Example: an octave up at k = 97 gives position 194.
        int64_t stepFixed = static_cast<int64_t>(c.step * (1 << 24));
        for (int k = 0; k < 5292; k += 97)
            ASSERT_EQ(rig.At(k), static_cast<float>((k * stepFixed >> 24) % RampLength)) << k;
    }
}

TEST(TrackerPitch, ANoteFarBelowItsRootStillPlays) {
    Rig rig;
    rig.player.host.AddWave(5, fakehost::Ramp(RampLength), 0x91, 44100, true);  // C-9 root
    rig.player.PlayTick(rig.out, {{0x01, 5, 255, 0, 0}});                      // C-0: nine octaves down
    // Nine octaves down halves the step nine times, giving 1/512 of a sample per output sample.
    EXPECT_NEAR(MeanStep(rig.out, 0, 5292), 1.0 / 512.0, 1e-3);
    rig.out.clear();
    // Only finiteness is required for a semitone nibble past 12.
    rig.player.PlayTick(rig.out, {{0x0F, 5, 255, 0, 0}});  // a semitone nibble out of range
    for (float v : rig.out) ASSERT_TRUE(std::isfinite(v));
}

TEST(TrackerLevel, VolumeScalesTheWave) {
    // The level is 8192 * volume / 128: 64 gives 4096 and 254 gives 16256. 255 is "no volume" and
    // plays at full, while 0 is silent.
    const std::pair<uint8_t, float> cases[] = {{128, 8192.0f}, {64, 4096.0f}, {255, 8192.0f}, {0, 0.0f}, {254, 16256.0f}};
    for (auto [volume, level] : cases) {
        Rig rig;
        rig.player.PlayTick(rig.out, {{0x41, 2, volume, 0, 0}});
        for (size_t k = 0; k < rig.out.size(); k += 50) ASSERT_FLOAT_EQ(rig.At(k), level) << int(volume);
    }
}

TEST(TrackerLevel, AVolumeChangeRampsOverTenMilliseconds) {
    // Both ramp-time settings give the same 441-sample glide for a volume change, which is 10 ms
    // at 44100 Hz.
    for (int rampTime : {1, 10}) {
        Rig rig;
        rig.player.SetAttribute(Ramp, rampTime);
        rig.player.PlayTick(rig.out, {{0x41, 2, 128, 0, 0}});
        rig.player.PlayTick(rig.out, {{0, 0, 64, 0, 0}});  // volume only: the playing voice
        const size_t t = 5292;
        EXPECT_NEAR(rig.At(t), 8192.0f, 10.0f);
        // Halfway through the glide, 220 samples in, the level is about 8192 - 4096 * 220 / 441,
        // roughly 6149.
        EXPECT_NEAR(rig.At(t + 220), 8192.0f - 4096.0f * 220 / 441, 15.0f);
        EXPECT_NEAR(rig.At(t + 440), 4096.0f, 15.0f);
        // From sample 441 on, the level must be exactly 4096, with no residue left from the ramp.
        for (size_t k = t + 441; k < rig.out.size(); ++k) ASSERT_FLOAT_EQ(rig.At(k), 4096.0f) << k;
    }
}

TEST(TrackerLevel, SmallChangesJumpLargerOnesRamp) {
    // The wave's own volume changes by delta between two ticks.
    const std::pair<float, bool> cases[] = {{0.003f, false}, {0.005f, true}, {0.5f, true}};
    for (auto [delta, ramps] : cases) {
        Rig rig;
        rig.player.PlayTick(rig.out, {{0x41, 2, 128, 0, 0}});
        // This changes the host's wave volume directly; the empty second row lets the machine pick
        // the change up on its own.
        rig.player.host.Get(2)->head.volume = 1.0f - delta;
        rig.player.PlayTick(rig.out, {});
        float target = 8192.0f * (1.0f - delta);
        const size_t s1 = 5292;
        if (ramps) {
            // A ramped change starts from the old level, allowing a four-hundredth of the step,
            // and lands on the target 441 samples later. A change of 0.003 must jump instead.
            EXPECT_NEAR(rig.At(s1), 8192.0f, 8192.0f * delta / 400 + 0.01f) << delta;
            EXPECT_NEAR(rig.At(s1 + 441), target, 0.05f) << delta;
        } else {
            EXPECT_FLOAT_EQ(rig.At(s1), target) << delta;
        }
    }
}

TEST(TrackerFade, ANewNoteFadesTheOldOneInItsFadeSlot) {
    Rig rig(2);
    rig.player.PlayTick(rig.out, {{0x41, 2, 128, 0, 0}, {0x41, 4, 128, 0, 0}});
    rig.player.PlayTick(rig.out, {{0x41, 3, 128, 0, 0}});  // track 0: new note, track 1 plays on
    const size_t t = 5292;
    // At the tick start, the old note on track 0 is still at full, the new note is already at
    // full, and track 1 adds 4096: about 13288 in all.
    EXPECT_NEAR(rig.At(t), 8192.0f + 1000.0f + 4096.0f, 20.0f);
    EXPECT_NEAR(rig.At(t + 220), 8192.0f * 221 / 441 + 1000.0f + 4096.0f, 30.0f);
    // The fade never rises, within 0.01 of rounding, from one sample to the next.
    for (size_t k = t + 1; k < t + 441; ++k) ASSERT_LE(rig.At(k), rig.At(k - 1) + 0.01f) << k;
    for (size_t k = t + 441; k < rig.out.size(); ++k) ASSERT_FLOAT_EQ(rig.At(k), 1000.0f + 4096.0f) << k;
}

TEST(TrackerFade, WithoutRampsTheOldNoteStopsAtOnce) {
    Rig rig(1, false);
    rig.player.PlayTick(rig.out, {{0x41, 2, 128, 0, 0}});
    rig.player.PlayTick(rig.out, {{0x41, 3, 128, 0, 0}});
    for (size_t k = 5292; k < rig.out.size(); ++k) ASSERT_FLOAT_EQ(rig.At(k), 1000.0f) << k;
}

// Ticks of 300 samples end before a 441-sample fade can finish. The third argument of 1 gives one
// subtick per tick.
TEST(TrackerFade, ASecondFadeReplacesTheFirst) {
    Rig rig;
    rig.player.SetTiming(44100, 300);  // ticks shorter than a fade
    rig.player.PlayTick(rig.out, {{0x41, 2, 128, 0, 0}}, 1);
    rig.player.PlayTick(rig.out, {{0x41, 4, 128, 0, 0}}, 1);
    rig.player.PlayTick(rig.out, {{0x41, 3, 128, 0, 0}}, 1);
    // Only the second note fades under the third: the first note's fade is gone.
    EXPECT_NEAR(rig.At(600), 4096.0f + 1000.0f, 15.0f);
    // 299 samples into its fade, the second note is at (441 - 299) / 441 = 142/441 of 4096.
    EXPECT_NEAR(rig.At(600 + 299), 4096.0f * 142 / 441 + 1000.0f, 15.0f);
}

TEST(TrackerFade, ASoundNeverRenderedEndsWithoutABurst) {
    Rig rig;
    rig.player.TickOnly({{0x41, 2, 128, 0, 0}});  // two ticks and no render between them
    rig.player.PlayTick(rig.out, {{0x41, 3, 128, 0, 0}});
    // The first note was never rendered, so no fade is started for it, and 1000 holds from the
    // first sample of the second tick.
    for (size_t k = 0; k < rig.out.size(); ++k) ASSERT_FLOAT_EQ(rig.At(k), 1000.0f) << k;
}

TEST(TrackerFade, NoteOffFadesAVoiceWithoutEnvelope) {
    Rig rig;
    rig.player.PlayTick(rig.out, {{0x41, 2, 128, 0, 0}});
    rig.player.PlayTick(rig.out, {{255, 0, 255, 0, 0}});
    EXPECT_NEAR(rig.At(5292), 8192.0f, 20.0f);
    EXPECT_NEAR(rig.At(5292 + 220), 8192.0f * 221 / 441, 30.0f);
    // After a 441-sample fade, a note-off on a voice without an envelope leaves exact zeros.
    for (size_t k = 5292 + 441; k < rig.out.size(); ++k) ASSERT_EQ(rig.At(k), 0.0f) << k;
}

TEST(TrackerVoices, StopSilencesEveryVoiceAndFade) {
    Rig rig(2);
    rig.player.PlayTick(rig.out, {{0x41, 2, 128, 0, 0}, {0x41, 4, 128, 0, 0}});
    // TickOnly starts the new note and the old note's fade without rendering them, so Stop has to
    // clear both before any sample exists.
    rig.player.TickOnly({{0x41, 3, 128, 0, 0}});  // a fade is due in slot 2
    rig.machine.Stop();
    std::vector<float> after;
    rig.player.Render(after, 5292);
    for (float v : after) ASSERT_EQ(v, 0.0f);
}

TEST(TrackerVoices, ATrackCountChangeLeavesNoStraySound) {
    // Three tracks of looped notes; the count drops to 1 and grows back to 3.
    Rig rig(3);
    rig.player.PlayTick(rig.out, {{0x41, 2, 128, 0, 0}, {0x41, 3, 128, 0, 0}, {0x41, 4, 128, 0, 0}});
    // The machine and the player each keep a track count, so both are changed.
    rig.machine.SetTrackCount(1);
    rig.player.trackCount = 1;
    rig.out.clear();
    rig.player.PlayTick(rig.out, {});
    for (float v : rig.out) ASSERT_FLOAT_EQ(v, 8192.0f);  // track 0 plays on alone
    rig.machine.SetTrackCount(3);
    rig.player.trackCount = 3;
    rig.out.clear();
    rig.player.PlayTick(rig.out, {});
    // Tracks 1 and 2 come back silent and do not resume their old looped notes.
    for (float v : rig.out) ASSERT_FLOAT_EQ(v, 8192.0f);  // nothing came back
}

TEST(TrackerVoices, AWaveRemovedWhilePlayingGoesSilent) {
    Rig rig;
    rig.player.PlayTick(rig.out, {{0x41, 2, 128, 0, 0}});
    rig.player.host.RemoveWave(2);
    rig.out.clear();
    rig.player.PlayTick(rig.out, {});
    for (float v : rig.out) ASSERT_EQ(v, 0.0f);
}

// Levels step down by one volume per subtick: where they change shows where
// the subticks begin, whatever the host's block size.
TEST(TrackerTiming, SubticksDivideTheTick) {
    // perSubtick is 5292 / subdiv rounded to the nearest sample: 5292 / 15 = 352.8 gives 353.
    // Block sizes of 256 and 100 put subtick starts in the middle of blocks.
    struct Case { int subdiv; int perSubtick; int blockSize; };
    const Case cases[] = {{6, 882, 256}, {6, 882, 441}, {15, 353, 256}, {15, 353, 100}, {12, 441, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.subdiv << " / " << c.blockSize);
        Rig rig(1, false);
        rig.player.blockSize = c.blockSize;
        // Effect 1 with data 1 slides the volume down one step on every subtick after the first.
        // With 6 subticks, that leaves 8192 * 123 / 128 = 7872 at the end.
        rig.player.PlayTick(rig.out, {{0x41, 2, 128, 1, 1}}, static_cast<uint8_t>(c.subdiv));
        std::vector<size_t> changes;
        for (size_t k = 1; k < rig.out.size(); ++k)
            if (rig.At(k) != rig.At(k - 1)) changes.push_back(k);
        ASSERT_EQ(changes.size(), static_cast<size_t>(c.subdiv - 1));
        for (size_t i = 0; i < changes.size(); ++i) EXPECT_EQ(changes[i], (i + 1) * c.perSubtick);
        EXPECT_FLOAT_EQ(rig.out.back(), 8192.0f * (128 - (c.subdiv - 1)) / 128);
    }
}

TEST(TrackerTiming, AnUnsetSubdivKeepsThePreviousOne) {
    Rig rig(1, false);
    rig.player.PlayTick(rig.out, {{0x41, 2, 128, 0, 0}}, 3);
    rig.out.clear();
    // Subdiv 0 is the no-value byte, so the 3 from the previous tick stays in force.
    rig.player.PlayTick(rig.out, {{0, 0, 255, 1, 1}}, 0);
    int changes = 0;
    for (size_t k = 1; k < rig.out.size(); ++k) changes += rig.At(k) != rig.At(k - 1);
    EXPECT_EQ(changes, 2);  // three subticks
}

TEST(TrackerTiming, BrokenTimingNeverHangsRender) {
    CTrackerMachine m;
    OfflinePlayer p(m, TrackerDescription);
    p.host.AddWave(2, Level(1000, 8192), 0x41, 44100, true);
    // Each timing is zero, negative or INT_MAX, in the sample rate, in the samples per tick, or in
    // both.
    const std::pair<int, int> timings[] = {{44100, 0},      {0, 0},           {44100, -5},       {-1, 5292},
                                           {INT_MAX, 5292}, {44100, INT_MAX}, {INT_MAX, INT_MAX}};
    for (auto [rate, perTick] : timings) {
        p.SetTiming(rate, perTick);
        std::vector<float> out;
        p.TickOnly({{0x41, 2, 128, 6, 0xFF}});
        p.Render(out, 1000);
        p.Render(out, 1000, 7);
        // Reaching this line proves that Render returned; the samples only have to be finite.
        for (float v : out) ASSERT_TRUE(std::isfinite(v));
    }
}

TEST(TrackerPreview, PreviewPlaysTheWaveAtItsVolume) {
    // A preview volume scales like volume / 128. 2.5 gives the same 16256 as volume byte 254
    // rather than 20480, and -0.5 gives 0.
    const std::pair<float, float> cases[] = {{1.0f, 8192.0f}, {2.5f, 16256.0f}, {-0.5f, 0.0f}, {0.5f, 4096.0f}};
    for (auto [volume, level] : cases) {
        Rig rig;
        EXPECT_TRUE(rig.machine.PreviewWave(2, 0x41, volume));
        rig.player.PlayTick(rig.out, {});
        EXPECT_FLOAT_EQ(rig.At(100), level) << volume;
        rig.machine.StopPreview();
        std::vector<float> after;
        // After StopPreview, the very next block is silent, with no fade.
        rig.player.Render(after, 256, 256);
        for (float v : after) ASSERT_EQ(v, 0.0f);
    }
}

TEST(TrackerPreview, StopPreviewCancelsAPreviewNotYetStarted) {
    Rig rig;
    rig.machine.PreviewWave(2, 0x41, 1.0f);
    rig.machine.StopPreview();
    rig.player.PlayTick(rig.out, {});
    for (float v : rig.out) ASSERT_EQ(v, 0.0f);
}

TEST(TrackerMachines, SeveralPlaySideBySide) {
    // Two machines with different ramp settings do not share a fade length.
    Rig a, b(1, false);
    a.player.PlayTick(a.out, {{0x41, 2, 128, 0, 0}});
    b.player.PlayTick(b.out, {{0x41, 2, 128, 0, 0}});
    a.player.PlayTick(a.out, {{0x41, 3, 128, 0, 0}});
    b.player.PlayTick(b.out, {{0x41, 3, 128, 0, 0}});
    // With ramps on, a is still fading, about 8192 * 341 / 441 + 1000, roughly 7334. b, with ramps
    // off, already holds only the new note.
    EXPECT_GT(a.At(5292 + 100), 5000.0f);
    EXPECT_FLOAT_EQ(b.At(5292 + 100), 1000.0f);
}

}  // namespace

namespace {

// The host's block size changes nothing in the sound: steady tracks, sliding
// tracks, envelopes and fades mixed, rendered in blocks of 256, 100 and 7.
TEST(TrackerTiming, BlockSizeDoesNotChangeTheSound) {
    std::vector<std::vector<float>> results;
    for (int block : {256, 100, 7}) {
        Rig rig(3);
        rig.player.blockSize = block;
        rig.player.host.SetEnvelope(4, {{0, 65535}, {4000, 20000}, {8000, 0}});
        // The three tracks play a looped ramp, a voice sliding down by 3, and a wave with an
        // envelope. The later rows add a new note with vibrato, a retrig, a volume change, a new
        // note on track 1 and a note-off on the enveloped track.
        rig.player.PlayTick(rig.out, {{0x41, 1, 128, 0, 0}, {0x45, 2, 100, 1, 3}, {0x41, 4, 128, 0, 0}});
        rig.player.PlayTick(rig.out, {{0x48, 1, 128, 6, 0x35}, {0, 0, 255, 14, 2}, {0, 0, 200, 0, 0}});
        rig.player.PlayTick(rig.out, {{0, 0, 255, 0, 0}, {0x50, 3, 128, 0, 0}, {255, 0, 255, 0, 0}});
        results.push_back(rig.out);
    }
    for (size_t r = 1; r < results.size(); ++r)
        for (size_t k = 0; k < results[0].size(); ++k)
            ASSERT_NEAR(results[r][k], results[0][k], 0.05f) << "block set " << r << " sample " << k;
}

}  // namespace

namespace {

TEST(TrackerFade, NoteOffOnASilentTrackEndsTheFadeThere) {
    Rig rig;
    rig.player.SetTiming(44100, 300);
    rig.player.PlayTick(rig.out, {{0x41, 2, 128, 0, 0}}, 1);
    rig.player.PlayTick(rig.out, {{255, 0, 255, 0, 0}}, 1);
    // The note-off at sample 300 has faded only 299 of its 441 samples, about 2637 here.
    EXPECT_GT(rig.At(599), 1000.0f);  // still fading
    // A second note-off cuts the remaining fade at this tick's first sample.
    rig.player.PlayTick(rig.out, {{255, 0, 255, 0, 0}}, 1);
    for (size_t k = 600; k < rig.out.size(); ++k) ASSERT_EQ(rig.At(k), 0.0f) << k;
}

TEST(TrackerEnvelope, ASubtickAsLongAsTheRampLeavesTheSlopeUnscaled) {
    // 5292 samples in 12 subticks: 441 each, the ramp's own length.
    Rig rig;
    rig.player.host.SetEnvelope(2, {{0, 65535}, {32768, 0}});
    rig.player.PlayTick(rig.out, {{0x41, 2, 128, 0, 0}}, 12);
    rig.out.clear();
    // Clearing out makes indices count from the start of the volume-change tick.
    rig.player.PlayTick(rig.out, {{0, 0, 64, 0, 0}}, 12);
    // The ramp fills subtick 12 of the note, within one ramp step of its level;
    // the next subtick starts on its own level and slopes at the plain rate.
    EXPECT_NEAR(rig.At(440), 4096.0 * (1 - 12 / 250.0), 10.0);
    EXPECT_NEAR(rig.At(441), 4096.0 * (1 - 13 / 250.0), 1.0);
    EXPECT_NEAR(rig.At(441 + 440), 4096.0 * (1 - 14 / 250.0), 1.0);
}

}  // namespace
