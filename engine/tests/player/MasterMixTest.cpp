// The master's mixing law on a constant generator: amp, pan, master volume,
// stereo sources, peaks.
#include "support/PlayerRig.h"

#include "osc/LevelConversions.h"
#include "wave/Wave.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace playertest;

namespace {

// Left and right samples of one output frame.
struct Mixed {
    float left, right;
};

// One 256-frame callback of the song; the first frame.
Mixed Play(PlayerSong& song, CPlayer& player)
{
    // n is in and out: the number of frames asked for and the number given. Callback returns
    // interleaved stereo.
    int n = 256;
    float* out = song.Callback(player, n);
    // Every frame of a constant input is the same.
    EXPECT_EQ(out[0], out[2 * 255]);
    EXPECT_EQ(out[1], out[2 * 255 + 1]);
    return {out[0], out[1]};
}

// Amp 16384 is unity. Pan is linear: only the side away from the pan is scaled, down to zero at
// the end. For amp 8192 and pan 8192: left is 1000 * 0.5 = 500, and right is 500 * (8192 / 16384)
// = 250.
TEST(MasterMix, MonoInputFollowsAmpAndPan)
{
    const struct {
        int amp, pan;
        Mixed expected;
    } cases[] = {
        {16384, 0, {1000, 0}},        {16384, 8192, {1000, 500}},  {16384, 16384, {1000, 1000}},
        {16384, 24576, {500, 1000}},  {16384, 32768, {0, 1000}},   {8192, 16384, {500, 500}},
        {32768, 16384, {2000, 2000}}, {8192, 8192, {500, 250}},    {0, 16384, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "amp " << c.amp << " pan " << c.pan);
        PlayerSong song;
        CHostMachine* g = song.AddGenerator(1000.0f);
        ASSERT_TRUE(ConnectMachines(g, song.master, c.pan));
        // Master input parameter 0 is the amp for this input.
        song.master->SetParameterValue(ParameterGroupInput, 0, 0, c.amp);
        CPlayer player(song, song);
        Mixed m = Play(song, player);
        EXPECT_FLOAT_EQ(m.left, c.expected.left);
        EXPECT_FLOAT_EQ(m.right, c.expected.right);
        // A silent input is not even rendered.
        EXPECT_EQ(PlayerSong::Generator(g).renders, c.amp == 0 ? 0 : 1);
    }
}

// The three inputs give (1000, 0) at pan 0, (0, 300) at the right and (-50, -50) at the centre.
// They sum to (950, 250).
TEST(MasterMix, InputsAddUp)
{
    PlayerSong song;
    ASSERT_TRUE(ConnectMachines(song.AddGenerator(1000.0f), song.master, 0));
    ASSERT_TRUE(ConnectMachines(song.AddGenerator(300.0f), song.master, ConnectionPanRight));
    ASSERT_TRUE(ConnectMachines(song.AddGenerator(-50.0f), song.master, ConnectionPanCentre));
    CPlayer player(song, song);
    Mixed m = Play(song, player);
    EXPECT_FLOAT_EQ(m.left, 950.0f);
    EXPECT_FLOAT_EQ(m.right, 250.0f);
}

// Each 0x1000 of master volume is -20 dB: 0x1000 is a gain of 0.1 and 0x3000 is 0.001. 0x4000 is
// exact silence. Before the gain, pan 8192 gives (1000, 500).
TEST(MasterMix, MasterVolumeScalesAndSilencesButKeepsTicking)
{
    const struct {
        int volume;
        float gain;
    } cases[] = {{0, 1.0f}, {0x1000, 0.1f}, {0x2000, 0.01f}, {0x3000, 0.001f}, {0x4000, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        PlayerSong song;
        CHostMachine* g = song.AddGenerator(1000.0f);
        ASSERT_TRUE(ConnectMachines(g, song.master, 8192));
        song.master->SetParameterValue(ParameterGroupGlobal, 0, 0, c.volume);
        CPlayer player(song, song);
        Mixed m = Play(song, player);
        EXPECT_NEAR(m.left, 1000.0f * c.gain, 1e-3);
        EXPECT_NEAR(m.right, 500.0f * c.gain, 1e-3);
        // The player publishes the volume shifted right by 4, so 0x1000 appears as 0x100.
        EXPECT_EQ(song.GetPlayback().posts.volume.load(), c.volume >> 4);
        // The song ticks once even when silent. Rendering is skipped only at 0x4000.
        EXPECT_EQ(PlayerSong::Generator(g).ticks, 1);
        EXPECT_EQ(PlayerSong::Generator(g).renders, c.volume == 0x4000 ? 0 : 1);
    }
}

// Each pan scales one side of the stereo source. At pan 8192, right is -2000 * 0.5 = -1000. At pan
// 24576, left is 1000 * 0.5 = 500.
TEST(MasterMix, StereoSourceSidesFollowPan)
{
    // The stereo effect gives left = input, right = -2 * input.
    const struct {
        int pan;
        Mixed expected;
    } cases[] = {{0, {1000, 0}}, {8192, {1000, -1000}}, {16384, {1000, -2000}}, {24576, {500, -2000}},
                 {32768, {0, -2000}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pan);
        PlayerSong song;
        CHostMachine* g = song.AddGenerator(1000.0f);
        CHostMachine* st = song.Add(song.stereoType);
        ASSERT_TRUE(ConnectMachines(g, st, ConnectionPanCentre));
        ASSERT_TRUE(ConnectMachines(st, song.master, c.pan));
        CPlayer player(song, song);
        Mixed m = Play(song, player);
        EXPECT_FLOAT_EQ(m.left, c.expected.left);
        EXPECT_FLOAT_EQ(m.right, c.expected.right);
    }
}

// Absolute values are truncated to integers. -1234.9 at pan 8192 gives 1234 on the left and
// 617.45, stored as 617, on the right.
TEST(MasterMix, PeaksHoldTheLargestSampleUntilTaken)
{
    PlayerSong song;
    CHostMachine* g = song.AddGenerator(-1234.9f);
    ASSERT_TRUE(ConnectMachines(g, song.master, 8192));
    CPlayer player(song, song);
    CPlayerPosts& posts = song.GetPlayback().posts;
    // Both peaks start from zero, so only this test's blocks set them.
    posts.peakLeft = 0;
    posts.peakRight = 0;
    Play(song, player);
    PlayerSong::Generator(g).value = 10.0f;
    Play(song, player);
    // The block at 10 came after a block at 1234.9 with no Take in between, so the peak still
    // holds 1234. Take returns the held value and leaves 0, so the next block's peak is 10.
    EXPECT_EQ(CPlayerPosts::Take(posts.peakLeft, 0), 1234);
    EXPECT_EQ(CPlayerPosts::Take(posts.peakRight, 0), 617);
    Play(song, player);
    EXPECT_EQ(posts.peakLeft.load(), 10);
    EXPECT_EQ(posts.peakRight.load(), 5);
    // Blocks of any length, shorter than the measure's lanes or not a
    // multiple of them.
    for (int frames : {1, 3, 13}) {
        SCOPED_TRACE(frames);
        CPlayerPosts::Take(posts.peakLeft, 0);
        CPlayerPosts::Take(posts.peakRight, 0);
        // Each block length gets its own level, 100 times frames. This shows each short block
        // measured every frame.
        PlayerSong::Generator(g).value = static_cast<float>(100 * frames);
        song.Callback(player, frames);
        EXPECT_EQ(posts.peakLeft.load(), 100 * frames);
        EXPECT_EQ(posts.peakRight.load(), 50 * frames);
    }
    // A NaN sample drives the left peak to INT_MAX.
    PlayerSong::Generator(g).value = std::nanf("");
    int n = 256;
    song.Callback(player, n);
    EXPECT_EQ(posts.peakLeft.load(), INT_MAX);
}

// The analysis ring gets a mono input's own signal (before amp and pan),
// zeros when it delivers nothing, and the master's left channel when the
// master is analysed.
TEST(MasterMix, AnalysisGetsTheInputOrTheMastersLeftChannel)
{
    // Sink stores the first sample of each fed block, or 0 when it gets null samples, and counts
    // the frames it was fed.
    struct Sink : CAnalysisSink {
        std::vector<float> firsts;
        int frames = 0;
        void Feed(const float* samples, int n) override
        {
            firsts.push_back(samples ? samples[0] : 0.0f);
            frames += n;
        }
    } sink;
    PlayerSong song;
    CHostMachine* g = song.AddGenerator(1000.0f);
    ASSERT_TRUE(ConnectMachines(g, song.master, 8192));
    // Amp 8192 halves the mix, yet the sink sees 1000, so analysis takes the input before amp.
    song.master->SetParameterValue(ParameterGroupInput, 0, 0, 8192);
    CPlayer player(song, song);
    song.SetAnalysedMachine(g, &sink);
    Play(song, player);
    // With amp 0 the input is not rendered, and the sink's first sample for that block is 0.
    song.master->SetParameterValue(ParameterGroupInput, 0, 0, 0);
    Play(song, player);
    // With the master analysed, the sink gets the master's left channel. At amp 16384 and pan
    // 8192, that is 1000.
    song.SetAnalysedMachine(song.master, &sink);
    song.master->SetParameterValue(ParameterGroupInput, 0, 0, 16384);
    Play(song, player);
    EXPECT_EQ(sink.firsts, (std::vector<float>{1000.0f, 0.0f, 1000.0f}));
    EXPECT_EQ(sink.frames, 3 * 256);
    // Clearing the analysed machine keeps the song from feeding the stack sink after the test.
    song.SetAnalysedMachine(nullptr, nullptr);
}

// The preview voice is added to the master's mix at the master gain.
TEST(MasterMix, WavePreviewPlaysOnTheMasterOutput)
{
    // Lock always succeeds, so the wave can be edited without a song lock.
    struct NoLock final : ISongLock {
        bool Lock() override { return true; }
        void Unlock() override {}
    } lock;
    CWave wave(lock);
    auto samples = std::make_unique<int16_t[]>(1000);
    for (int i = 0; i < 1000; ++i)
        samples[static_cast<size_t>(i)] = 400;
    ASSERT_TRUE(wave.AddLayer(0x41, std::move(samples), 1000, 44100));
    PlayerSong song;
    ASSERT_TRUE(ConnectMachines(song.AddGenerator(1000.0f), song.master, 0));
    // 0x1000 gives a master gain of 0.1.
    song.master->SetParameterValue(ParameterGroupGlobal, 0, 0, 0x1000);  // -20 dB
    CPlayer player(song, song);
    EXPECT_TRUE(g_StartPlayWave(song.GetPlayback(), &wave));
    Mixed m = Play(song, player);
    // The generator at pan 0 gives (100, 0) after the 0.1 gain. Each preview sample of 400 adds 40
    // to both sides.
    EXPECT_FLOAT_EQ(m.left, 140.0f);
    EXPECT_FLOAT_EQ(m.right, 40.0f);
    song.GetPlayback().preview.Stop();
    m = Play(song, player);
    // After Stop, the right side held only the preview, so it falls to 0.
    EXPECT_FLOAT_EQ(m.right, 0.0f);
}

TEST(LevelConversions, DecibelsAndAmplitudes)
{
    const struct {
        double amp, dB;
    } cases[] = {{1.0, 0.0}, {0.1, -20.0}, {0.01, -40.0}, {0.0001, -80.0}, {10.0, 20.0}, {2.0, 6.0205999132796239}};
    for (const auto& c : cases) {
        EXPECT_NEAR(AmpToDB(c.amp), c.dB, 1e-9) << c.amp;
        EXPECT_NEAR(DBToAmp(c.dB), c.amp, 1e-12 * c.amp + 1e-15) << c.dB;
    }
    // Zero amplitude gives negative infinity, not a finite floor.
    EXPECT_EQ(AmpToDB(0.0), -INFINITY);
    EXPECT_EQ(MasterVolumeToAmp(0x4000), 0.0f);
    EXPECT_FLOAT_EQ(MasterVolumeToAmp(0x2000), 0.01f);
    EXPECT_FLOAT_EQ(MasterVolumeToAmp(0), 1.0f);
}

TEST(MasterMachine, DescribesItsThreeParameters)
{
    const CMachineDesc& d = MasterMachineDescription();
    EXPECT_EQ(d.type, MachineKindMaster);
    EXPECT_EQ(d.version, 12);
    EXPECT_STREQ(d.name, "Master");
    EXPECT_STREQ(d.shortName, "Master");
    ASSERT_EQ(d.numGlobalParameters, 3);
    EXPECT_EQ(d.numTrackParameters, 0);
    const struct {
        int type;
        const char *name, *description;
        int min, max, noValue, flags, defaultValue;
    } expected[] = {
        {ParamTypeWord, "Volume", "Master Volume (0=0 dB, 4000=-80 dB)", 0, 0x4000, 0xFFFF, ParamFlagState, 0},
        {ParamTypeWord, "BPM", "Beats Per Minute (10-200 hex)", 0x10, 0x200, 0xFFFF, ParamFlagState, 0x7D},
        {ParamTypeByte, "TPB", "Ticks Per Beat (1-20 hex)", 1, 0x20, 0xFF, ParamFlagState, 4},
    };
    // Each of the three global parameters is compared field by field with its expected row.
    for (int i = 0; i < 3; ++i) {
        const CParamDesc& p = *d.parameters[i];
        EXPECT_EQ(p.type, expected[i].type);
        EXPECT_STREQ(p.name, expected[i].name);
        EXPECT_STREQ(p.description, expected[i].description);
        EXPECT_EQ(p.minValue, expected[i].min);
        EXPECT_EQ(p.maxValue, expected[i].max);
        EXPECT_EQ(p.noValue, expected[i].noValue);
        EXPECT_EQ(p.flags, expected[i].flags);
        EXPECT_EQ(p.defaultValue, expected[i].defaultValue);
    }
    // A new master's state holds the defaults: 0 dB, 125 BPM, 4 TPB.
    PlayerSong song;
    EXPECT_EQ(song.master->GetParameterValue(ParameterGroupGlobal, 0, 0), 0);
    EXPECT_EQ(song.master->GetParameterValue(ParameterGroupGlobal, 0, 1), 125);
    EXPECT_EQ(song.master->GetParameterValue(ParameterGroupGlobal, 0, 2), 4);
    // The master's global row is MasterValueBytes long.
    EXPECT_EQ(song.master->GetLayout().globalRowBytes, MasterValueBytes);
}

}  // namespace
