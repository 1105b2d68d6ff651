// The player's callback driven directly: frame counts, tick boundaries,
// tempo from the master's row and from the editor, the output hold and the
// song lock's time-out.
#include "../support/RecordingNotify.h"
#include "driverhost/DriverCallbacks.h"
#include "support/PlayerRig.h"

#include <gtest/gtest.h>

#include <climits>
#include <thread>

#include <xmmintrin.h>

using namespace playertest;

namespace {

TEST(PlayerCallback, AnswersAtMost256FramesAndSilenceWithoutMaster)
{
    PlayerSong song;
    ASSERT_TRUE(ConnectMachines(song.AddGenerator(1000.0f), song.master, ConnectionPanCentre));
    CPlayer player(song, song);
    int n = 1000;
    float* out = song.Callback(player, n);
    EXPECT_EQ(n, 256);
    EXPECT_EQ(out[0], 1000.0f);
    EXPECT_EQ(out[511], 1000.0f);
    n = -5;
    song.Callback(player, n);
    EXPECT_EQ(n, 0);

    struct NoSong : CSongGraph, IPlayerSong {
        int ticks = 0;
        void Tick() override { ++ticks; }
        bool OutputHeld() const override { return false; }
        void AcknowledgeHold() override {}
    } empty;
    CPlayer idle(empty, empty);
    n = 300;
    out = idle.AudioCallback(&n);
    EXPECT_EQ(n, 256);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(empty.ticks, 0);
}

struct TempoCase {
    int sps, bpm, tpb, samplesPerTick;
};

// Ticks come exactly every samplesPerTick samples; each render lies inside
// its tick, posInTick tells where, and the renders of a tick add up to it.
TEST(PlayerCallback, SplitsBlocksAtTickBoundaries)
{
    const TempoCase cases[] = {
        {44100, 125, 4, 5292},
        {32000, 25, 5, 15359},  // 15360 exactly: the factor 1/60 is rounded
        {48000, 0x200, 0x20, 175},
        {8000, 0x10, 1, 30000},
        {44100, 300, 7, 1260},
    };
    for (const TempoCase& c : cases) {
        SCOPED_TRACE(c.samplesPerTick);
        PlayerSong song(c.sps);
        CHostMachine* g = song.AddGenerator();
        ASSERT_TRUE(ConnectMachines(g, song.master, ConnectionPanCentre));
        Recorder recorder;
        PlayerSong::Generator(g).recorder = &recorder;
        song.master->SetParameterValue(ParameterGroupGlobal, 0, 1, c.bpm);
        song.master->SetParameterValue(ParameterGroupGlobal, 0, 2, c.tpb);
        CPlayer player(song, song);
        const int total = c.samplesPerTick * 5 / 2;
        int done = 0;
        while (done < total) {
            int n = 256;
            song.Callback(player, n);
            done += n;
        }
        EXPECT_EQ(song.Timing().samplesPerTick, c.samplesPerTick);
        EXPECT_FLOAT_EQ(song.Timing().ticksPerSecond, static_cast<float>(double(c.sps) / c.samplesPerTick));
        int expectedPos = 0;
        int ticks = 0;
        int sample = 0;
        for (const Event& e : recorder.events) {
            if (e.what == 'T') {
                EXPECT_EQ(e.posInTick, 0);
                EXPECT_EQ(sample, ticks * c.samplesPerTick);
                ++ticks;
                expectedPos = 0;
                continue;
            }
            EXPECT_EQ(e.posInTick, expectedPos);
            EXPECT_LE(e.posInTick + e.n, c.samplesPerTick);
            expectedPos += e.n;
            sample += e.n;
        }
        const int expectedTicks = (done + c.samplesPerTick - 1) / c.samplesPerTick;
        EXPECT_EQ(ticks, expectedTicks);
        EXPECT_EQ(song.songTicks, expectedTicks);
        EXPECT_EQ(sample, done);
    }
}

TEST(PlayerCallback, TheCallbackThatReachesTheTickEndSplitsIt)
{
    PlayerSong song;
    CHostMachine* g = song.AddGenerator();
    ASSERT_TRUE(ConnectMachines(g, song.master, ConnectionPanCentre));
    Recorder recorder;
    PlayerSong::Generator(g).recorder = &recorder;
    CPlayer player(song, song);
    for (int i = 0; i < 20; ++i) {
        int n = 256;
        song.Callback(player, n);
    }
    EXPECT_EQ(song.songTicks, 1);  // 20 * 256 = 5120 of 5292
    recorder.events.clear();
    int n = 256;
    song.Callback(player, n);
    EXPECT_EQ(recorder.events, (std::vector<Event>{{'R', 5120, 172}, {'T', 0, 0}, {'R', 0, 84}}));
}

// BPM 0 and 0xFFFE from a pattern or a song file divide by zero or make a
// tick of no samples; the master keeps them in its ranges.
TEST(PlayerCallback, TempoOutsideTheMastersRangesIsClamped)
{
    const struct {
        int bpm, tpb, expectBpm, expectTpb;
    } cases[] = {
        {0, 4, 0x10, 4}, {0xFFFE, 4, 0x200, 4}, {0xFFFE, 0xFE, 0x200, 0x20}, {125, 0, 125, 1}, {0, 0, 0x10, 1},
    };
    for (const auto& c : cases) {
        PlayerSong song(44100);
        ASSERT_TRUE(ConnectMachines(song.AddGenerator(), song.master, ConnectionPanCentre));
        song.master->SetParameterValue(ParameterGroupGlobal, 0, 1, c.bpm);
        song.master->SetParameterValue(ParameterGroupGlobal, 0, 2, c.tpb);
        CPlayer player(song, song);
        for (int i = 0; i < 40; ++i) {
            int n = 256;
            song.Callback(player, n);
        }
        EXPECT_EQ(song.Timing().beatsPerMinute, c.expectBpm);
        EXPECT_EQ(song.Timing().ticksPerBeat, c.expectTpb);
        EXPECT_EQ(song.Timing().samplesPerTick, ComputeSamplesPerTick(44100, c.expectBpm, c.expectTpb));
        EXPECT_EQ(song.GetPlayback().posts.bpm.load(), c.expectBpm);
    }
    EXPECT_EQ(ComputeSamplesPerTick(0, 125, 4), 1);
    EXPECT_EQ(ComputeSamplesPerTick(-44100, 125, 4), 1);
    EXPECT_EQ(ComputeSamplesPerTick(INT_MAX, 0x10, 1), INT_MAX);
}

// An edit of the tempo in the editor lands at the next tick: the tick in
// progress keeps its length and position.
TEST(PlayerCallback, EditorTempoReachesThePlayerAtItsNextTick)
{
    PlayerSong song;
    CHostMachine* g = song.AddGenerator();
    ASSERT_TRUE(ConnectMachines(g, song.master, ConnectionPanCentre));
    Recorder recorder;
    PlayerSong::Generator(g).recorder = &recorder;
    CPlayer player(song, song);
    int n = 256;
    song.Callback(player, n);
    song.GetPlayback().timing.RequestTempo(250, 8);  // 1323 samples per tick
    for (int i = 0; i < 40; ++i) {
        n = 256;
        song.Callback(player, n);
    }
    std::vector<int> tickStarts;
    int sample = 0;
    for (const Event& e : recorder.events) {
        if (e.what == 'T')
            tickStarts.push_back(sample);
        else
            sample += e.n;
    }
    ASSERT_GE(tickStarts.size(), 4u);
    EXPECT_EQ(tickStarts[0], 0);
    EXPECT_EQ(tickStarts[1], 5292);
    EXPECT_EQ(tickStarts[2], 5292 + 1323);
    EXPECT_EQ(tickStarts[3], 5292 + 2 * 1323);
    EXPECT_EQ(song.Timing().beatsPerMinute, 250);
    EXPECT_EQ(song.Timing().ticksPerBeat, 8);
}

// A driver rate changes at the next block, in the middle of a tick: the tick
// in progress gets the new rate's length. A hostile rate (INT_MAX gives a
// tick of 257,698,037 samples) set back leaves no long tick behind, and
// rates of 0 or 1 give a tick per sample, never a tick that does not end.
TEST(PlayerCallback, ADriverRateChangeCutsTheTickInProgress)
{
    const struct {
        int rate;
        int blocks;            // at that rate, after one block at 44100
        int ticksDuring;       // ticks started in those blocks
        int secondTickAt;      // the first tick at 44100 again after the first
    } cases[] = {
        {INT_MAX, 10, 0, 5292},  // 2816 played: the tick runs on to 5292
        {INT_MAX, 30, 0, 7936},  // 7936 played: it ends at the next block
        {1, 2, 512, 256 + 512},
        {0, 2, 512, 256 + 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        PlayerSong song;
        CHostMachine* g = song.AddGenerator();
        ASSERT_TRUE(ConnectMachines(g, song.master, ConnectionPanCentre));
        Recorder recorder;
        PlayerSong::Generator(g).recorder = &recorder;
        CPlayer player(song, song);
        auto play = [&](int blocks) {
            for (int i = 0; i < blocks; ++i) {
                int n = 256;
                song.Callback(player, n);
                ASSERT_EQ(n, 256);
            }
        };
        play(1);
        song.GetPlayback().timing.SetDriverSampleRate(c.rate);
        play(c.blocks);
        EXPECT_EQ(song.Timing().samplesPerTick, ComputeSamplesPerTick(c.rate, 125, 4));
        EXPECT_EQ(song.songTicks, 1 + c.ticksDuring);
        song.GetPlayback().timing.SetDriverSampleRate(44100);
        play(60);
        EXPECT_EQ(song.Timing().samplesPerTick, 5292);
        EXPECT_EQ(song.Timing().samplesPerSecond, 44100);

        std::vector<int> tickStarts;
        int sample = 0;
        for (const Event& e : recorder.events) {
            if (e.what == 'T')
                tickStarts.push_back(sample);
            else
                sample += e.n;
        }
        // Past the ticks of the hostile rate, 44100 ticks every 5292 samples.
        const size_t second = 1 + static_cast<size_t>(c.ticksDuring);
        ASSERT_GE(tickStarts.size(), second + 3);
        EXPECT_EQ(tickStarts[0], 0);
        EXPECT_EQ(tickStarts[second], c.secondTickAt);
        for (size_t t = second + 1; t < tickStarts.size(); ++t)
            EXPECT_EQ(tickStarts[t] - tickStarts[t - 1], 5292);
    }
}

// A reset song's master hands its state to the player from the
// user-interface thread: the tempo changes at the player's next tick, not
// under a block in progress.
TEST(PlayerCallback, MasterPushOutsideThePlayerWaitsForTheNextTick)
{
    PlayerSong song;
    ASSERT_TRUE(ConnectMachines(song.AddGenerator(), song.master, ConnectionPanCentre));
    CPlayer player(song, song);
    int n = 100;
    song.Callback(player, n);
    ASSERT_EQ(song.Timing().posInTick, 100);
    song.master->SetParameterValue(ParameterGroupGlobal, 0, 1, 250);
    song.master->SetParameterValue(ParameterGroupGlobal, 0, 0, 0x2000);
    song.master->PushParameters();
    EXPECT_EQ(song.Timing().beatsPerMinute, 125);
    EXPECT_EQ(song.Timing().posInTick, 100);
    EXPECT_FLOAT_EQ(song.GetPlayback().masterAmp.load(), 0.01f);
    for (int i = 0; i < 21; ++i) {
        n = 256;
        song.Callback(player, n);
    }
    EXPECT_EQ(song.Timing().beatsPerMinute, 250);
    EXPECT_EQ(song.Timing().samplesPerTick, 2646);
}

TEST(PlayerCallback, HeldOutputIsSilentUnrenderedAndAcknowledged)
{
    PlayerSong song;
    CHostMachine* g = song.AddGenerator();
    ASSERT_TRUE(ConnectMachines(g, song.master, ConnectionPanCentre));
    CPlayer player(song, song);
    int n = 256;
    song.Callback(player, n);
    const int renders = PlayerSong::Generator(g).renders;
    const int ticks = song.songTicks;

    song.held = true;
    for (int i = 0; i < 50; ++i) {
        n = 256;
        float* out = song.Callback(player, n);
        ASSERT_EQ(n, 256);
        for (int s = 0; s < 2 * n; ++s)
            ASSERT_EQ(out[s], 0.0f);
    }
    EXPECT_TRUE(song.acknowledged.load());
    EXPECT_EQ(PlayerSong::Generator(g).renders, renders);
    EXPECT_EQ(song.songTicks, ticks);

    song.held = false;
    n = 256;
    EXPECT_EQ(song.Callback(player, n)[0], 1000.0f);
}

// Another thread keeps the song lock past the time-out: the player returns
// silence without ticking and tells the user once, through a posted message.
TEST(PlayerCallback, LockTimeOutGivesSilenceAndOneMessage)
{
    RecordingNotify notify;
    PlayerSong song(44100, {.notify = &notify});
    CHostMachine* g = song.AddGenerator();
    ASSERT_TRUE(ConnectMachines(g, song.master, ConnectionPanCentre));
    CPlayer player(song, song);
    // The song's own lock, with a time-out short enough for a test.
    CSongGraphPlayerLock lock(song);
    player.SetLock(&lock, std::chrono::milliseconds(20));

    {
        const SongLockKeeper editor(song);
        for (int i = 0; i < 3; ++i) {
            int n = 256;
            float* out = song.Callback(player, n);
            EXPECT_EQ(out[0], 0.0f);
            EXPECT_EQ(out[511], 0.0f);
        }
        EXPECT_EQ(song.songTicks, 0);
        EXPECT_EQ(PlayerSong::Generator(g).renders, 0);
    }
    EXPECT_EQ(notify.Texts(), std::vector<std::string>{"Mutex lock timeout in player thread"});

    int n = 256;
    EXPECT_EQ(song.Callback(player, n)[0], 1000.0f);
    EXPECT_EQ(song.songTicks, 1);
}

// Reverb tails decay into denormals, which cost the processor dearly: the
// driver's thread flushes them to zero from its first callback on.
TEST(PlayerCallback, TheDriversThreadFlushesDenormals)
{
    PlayerSong song;
    CPlayer player(song, song);
    unsigned before = 0;
    unsigned after = 0;
    std::thread driver([&] {
        _mm_setcsr(_mm_getcsr() & ~0x8040u);  // a thread starts with its creator's modes
        before = _mm_getcsr();
        int n = 16;
        player.AudioCallback(&n);
        after = _mm_getcsr();
    });
    driver.join();
    EXPECT_EQ(before & 0x8040u, 0u);
    EXPECT_EQ(after & 0x8040u, 0x8040u);
}

TEST(PlayerCallback, BlocksGoToTheSinkAndThroughTheDriversCallback)
{
    PlayerSong song;
    ASSERT_TRUE(ConnectMachines(song.AddGenerator(3.0f), song.master, ConnectionPanCentre));
    struct Sink : IPlayerBlockSink {
        int frames = 0;
        float first = 0.0f;
        void WriteBlock(const float* stereo, int n) noexcept override
        {
            frames += n;
            first = stereo[0];
        }
    } sink;
    {
        CPlayer player(song, song);
        player.SetBlockSink(&sink);
        SetDriverPlayer(&player);
        int n = 100;
        EXPECT_EQ(DriverAudioCallback(&n)[0], 3.0f);
        EXPECT_EQ(sink.frames, 100);
        EXPECT_EQ(sink.first, 3.0f);

        // The silence of a hold (File New, File Open) and of a song whose
        // master is being replaced is recorded as well: a recording keeps
        // the time they took.
        song.held = true;
        n = 60;
        EXPECT_EQ(DriverAudioCallback(&n)[0], 0.0f);
        EXPECT_EQ(sink.frames, 160);
        EXPECT_EQ(sink.first, 0.0f);
        song.held = false;
        song.masterExists.store(false);
        n = 40;
        DriverAudioCallback(&n);
        EXPECT_EQ(sink.frames, 200);
        song.masterExists.store(true);
        n = 10;
        EXPECT_EQ(DriverAudioCallback(&n)[0], 3.0f);
        EXPECT_EQ(sink.frames, 210);
        EXPECT_EQ(sink.first, 3.0f);
        // As the driver host does when it goes.
        ClearDriverCallbacks(&player, nullptr);
    }
    int n = 999;  // no player: silence, nothing read
    EXPECT_EQ(DriverAudioCallback(&n)[0], 0.0f);
    EXPECT_EQ(n, 256);
}

}  // namespace
