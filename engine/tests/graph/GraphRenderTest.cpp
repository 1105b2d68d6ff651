// Ticking and rendering a graph of test machines: the mixing law, the
// channel a stereo source gives a mono input, mute, solo, pass-through and
// the output cache of a machine with several outputs.
#include "support/TestMachines.h"

#include <gtest/gtest.h>

#include <thread>

using namespace testgraph;

namespace {

// One gain effect is fed by g1 (1000) and optionally by g2 (2000); the effect's output is its
// input halved.
struct MixCase {
    const char* what;
    int amp1;
    int amp2;          // -1: no second generator
    float expected;    // what the gain effect receives
    // The cases expect mode 3 exactly when the effect's output sounds, and mode 2 when its only
    // input is silent.
    int expectedMode;
};

TEST(GraphRender, InputsAreMixedWithTheirAmp)
{
    // Amps scale the input by amp/16384. Half gives 1000 × 8192/16384 = 500, and two inputs give
    // 1000 + 2000 × 4096/16384 = 1500.
    const MixCase cases[] = {
        {"unity", 16384, -1, 1000.0f, 3},
        {"half", 8192, -1, 500.0f, 3},
        {"silent connection", 0, -1, 0.0f, 2},
        {"two inputs add", 16384, 4096, 1000.0f + 0.25f * 2000.0f, 3},
        {"first silent, second sounds", 0, 16384, 2000.0f, 3},
    };
    for (const MixCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestSong song;
        CHostMachine* g1 = song.Add(song.types.generator, "g1");
        CHostMachine* fx = song.Add(song.types.gain, "fx");
        ASSERT_TRUE(ConnectMachines(g1, fx, ConnectionPanCentre));
        // Parameter 0 of input 0 is the amp of the connection from g1; g2's connection is input 1.
        fx->SetParameterValue(ParameterGroupInput, 0, 0, c.amp1);
        if (c.amp2 >= 0) {
            CHostMachine* g2 = song.Add(song.types.generator, "g2");
            TestSong::Probe<ConstantGenerator>(g2).value = 2000.0f;
            ASSERT_TRUE(ConnectMachines(g2, fx, ConnectionPanCentre));
            fx->SetParameterValue(ParameterGroupInput, 1, 0, c.amp2);
        }
        ASSERT_TRUE(ConnectMachines(fx, song.master, ConnectionPanCentre));
        song.TickOnce();
        auto out = song.RenderBlock();
        auto& probe = TestSong::Probe<GainEffect>(fx);
        EXPECT_EQ(probe.lastMode, c.expectedMode);
        EXPECT_FLOAT_EQ(probe.lastInput, c.expected);
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].sounded, c.expectedMode == 3);
        if (out[0].sounded) {
            EXPECT_FLOAT_EQ(out[0].mono, c.expected * 0.5f);
        }
        // The effect sees itself as the current machine while it renders.
        EXPECT_EQ(probe.currentAtRender, fx);
    }
}

// The stereo effect turns g's 1000 into left 1000 and right -2000. A mono input gets the left
// channel for any pan up to 32767, and the right channel only at 32768.
TEST(GraphRender, StereoSourceFeedsRightChannelOnlyAtFullRightPan)
{
    const struct {
        int pan;
        float expected;
    } cases[] = {{0, 1000.0f}, {16384, 1000.0f}, {32767, 1000.0f}, {32768, -2000.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pan);
        TestSong song;
        CHostMachine* g = song.Add(song.types.generator, "g");
        CHostMachine* st = song.Add(song.types.stereo, "st");
        CHostMachine* fx = song.Add(song.types.gain, "fx");
        ASSERT_TRUE(ConnectMachines(g, st, ConnectionPanCentre));
        ASSERT_TRUE(ConnectMachines(st, fx, c.pan));
        ASSERT_TRUE(ConnectMachines(fx, song.master, ConnectionPanCentre));
        song.TickOnce();
        song.RenderBlock();
        EXPECT_FLOAT_EQ(TestSong::Probe<GainEffect>(fx).lastInput, c.expected);
    }
}

TEST(GraphRender, StereoSourceIntoTheMasterDeliversBothChannels)
{
    TestSong song;
    CHostMachine* g = song.Add(song.types.generator, "g");
    CHostMachine* st = song.Add(song.types.stereo, "st");
    ASSERT_TRUE(ConnectMachines(g, st, ConnectionPanCentre));
    ASSERT_TRUE(ConnectMachines(st, song.master, ConnectionPanCentre));
    song.TickOnce();
    auto out = song.RenderBlock();
    // Connected straight to the master, st's left 1000 and right -2000 reach it unmixed.
    ASSERT_TRUE(out[0].sounded);
    EXPECT_FLOAT_EQ(out[0].left, 1000.0f);
    EXPECT_FLOAT_EQ(out[0].right, -2000.0f);
}

// g1 and g2 into a gain effect, a tail effect fed by g1, both into the master.
TEST(GraphRender, MuteSoloAndPassThrough)
{
    // g1 gives 1000 and g2 gives 2000, so the gain effect hears 3000 with both. The tail adds 7 to
    // g1's 1000, so it still gives 7 when g1 is silent.
    enum Setup { None, MuteG1, SequenceMuteG1, SoloG2, SoloG1, ThruGain, ThruTailMutedInput, MuteGain };
    const struct {
        const char* what;
        Setup setup;
        float gainInput;     // what the gain effect hears (0: no valid input)
        bool gainSounds;
        float tailOut;       // first sample the tail delivers (0: silent)
    } cases[] = {
        {"all sound", None, 3000.0f, true, 1007.0f},
        {"user mute silences g1 everywhere", MuteG1, 2000.0f, true, 7.0f},
        {"sequence mute silences g1 everywhere", SequenceMuteG1, 2000.0f, true, 7.0f},
        {"solo g2 silences g1, not effects", SoloG2, 2000.0f, true, 7.0f},
        {"solo g1 silences g2", SoloG1, 1000.0f, true, 1007.0f},
        {"pass-through with input still renders", ThruGain, 3000.0f, true, 1007.0f},
        {"pass-through without input is silent", ThruTailMutedInput, 3000.0f, true, 0.0f},
        {"muted effect", MuteGain, 0.0f, false, 1007.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestSong song;
        CHostMachine* g1 = song.Add(song.types.generator, "g1");
        CHostMachine* g2 = song.Add(song.types.generator, "g2");
        TestSong::Probe<ConstantGenerator>(g2).value = 2000.0f;
        CHostMachine* gain = song.Add(song.types.gain, "gain");
        CHostMachine* tail = song.Add(song.types.tail, "tail");
        ASSERT_TRUE(ConnectMachines(g1, gain, ConnectionPanCentre));
        ASSERT_TRUE(ConnectMachines(g2, gain, ConnectionPanCentre));
        ASSERT_TRUE(ConnectMachines(g1, tail, ConnectionPanCentre));
        ASSERT_TRUE(ConnectMachines(gain, song.master, ConnectionPanCentre));
        ASSERT_TRUE(ConnectMachines(tail, song.master, ConnectionPanCentre));
        switch (c.setup) {
        case MuteG1: g1->SetUserMute(true); break;
        case SequenceMuteG1: g1->SetSequenceState(SequenceStateMuted); break;
        // SetSoloMachine returns whether the solo took, and only generators can be soloed.
        case SoloG2: ASSERT_TRUE(song.SetSoloMachine(g2)); break;
        case SoloG1: ASSERT_TRUE(song.SetSoloMachine(g1)); break;
        case ThruGain: gain->SetSequenceState(SequenceStateThru); break;
        case ThruTailMutedInput:
            // A pass-through tail whose only input has amp 0 has nothing left to pass, so it gives
            // nothing, not even its 7.
            tail->SetSequenceState(SequenceStateThru);
            tail->SetParameterValue(ParameterGroupInput, 0, 0, 0);
            break;
        case MuteGain: gain->SetUserMute(true); break;
        case None: break;
        }
        song.TickOnce();
        auto out = song.RenderBlock();
        // lastInput stays 0 when the gain effect got no valid input, as in the muted case.
        EXPECT_FLOAT_EQ(TestSong::Probe<GainEffect>(gain).lastInput, c.gainInput);
        EXPECT_EQ(out[0].sounded, c.gainSounds);
        // out[0] is the gain path and out[1] the tail path, in the order they were connected to
        // the master.
        EXPECT_EQ(out[1].sounded, c.tailOut != 0.0f);
        if (out[1].sounded) {
            EXPECT_FLOAT_EQ(out[1].mono, c.tailOut);
        }
    }
}

// Only g2 reaches the master, so soloing g1 makes the block silent. Removing g1 ends the solo, and
// g2 sounds again on the next block with no new tick.
TEST(GraphRender, OnlyGeneratorsCanBeSoloedAndTheSoloEndsWithTheMachine)
{
    TestSong song;
    CHostMachine* g1 = song.Add(song.types.generator, "g1");
    CHostMachine* g2 = song.Add(song.types.generator, "g2");
    CHostMachine* fx = song.Add(song.types.gain, "fx");
    EXPECT_FALSE(song.SetSoloMachine(fx));
    EXPECT_FALSE(song.SetSoloMachine(song.master));
    ASSERT_TRUE(ConnectMachines(g2, song.master, ConnectionPanCentre));
    ASSERT_TRUE(song.SetSoloMachine(g1));
    song.TickOnce();
    EXPECT_FALSE(song.RenderBlock()[0].sounded);
    song.Remove(g1);
    EXPECT_EQ(song.GetSoloMachine(), nullptr);
    EXPECT_TRUE(song.RenderBlock()[0].sounded);
}

// g feeds st and a; st feeds a, b and the master. Each machine with several outputs must still
// render once per block, so the render counts equal the block number.
TEST(GraphRender, MachineWithSeveralOutputsRendersOncePerBlock)
{
    TestSong song;
    CHostMachine* g = song.Add(song.types.generator, "g");
    CHostMachine* st = song.Add(song.types.stereo, "st");
    CHostMachine* a = song.Add(song.types.gain, "a");
    CHostMachine* b = song.Add(song.types.gain, "b");
    ASSERT_TRUE(ConnectMachines(g, st, ConnectionPanCentre));
    ASSERT_TRUE(ConnectMachines(st, a, 0));
    ASSERT_TRUE(ConnectMachines(st, b, ConnectionPanRight));
    ASSERT_TRUE(ConnectMachines(st, song.master, ConnectionPanCentre));
    ASSERT_TRUE(ConnectMachines(a, song.master, ConnectionPanCentre));
    ASSERT_TRUE(ConnectMachines(b, song.master, ConnectionPanCentre));
    ASSERT_TRUE(ConnectMachines(g, a, ConnectionPanCentre));  // g now has two outputs too
    song.TickOnce();
    for (int block = 1; block <= 3; ++block) {
        auto out = song.RenderBlock();
        EXPECT_EQ(TestSong::Probe<ConstantGenerator>(g).renders, block);
        EXPECT_EQ(TestSong::Probe<StereoEffect>(st).renders, block);
        // st turns g's 1000 into left 1000 and right -2000. a hears the left channel at pan 0 plus
        // g, and b hears the right channel at full right pan.
        EXPECT_FLOAT_EQ(out[0].left, 1000.0f);
        EXPECT_FLOAT_EQ(out[0].right, -2000.0f);
        EXPECT_FLOAT_EQ(TestSong::Probe<GainEffect>(a).lastInput, 2000.0f);   // left + g
        EXPECT_FLOAT_EQ(TestSong::Probe<GainEffect>(b).lastInput, -2000.0f);  // right
    }
    // Back to one output each: rendering goes straight through again.
    ASSERT_TRUE(DisconnectMachines(g, a));
    ASSERT_TRUE(DisconnectMachines(st, a));
    ASSERT_TRUE(DisconnectMachines(st, b));
    // One more block renders g a fourth time, and st still delivers the same right channel.
    auto out = song.RenderBlock();
    EXPECT_FLOAT_EQ(out[0].right, -2000.0f);
    EXPECT_EQ(TestSong::Probe<ConstantGenerator>(g).renders, 4);
}

// loose hangs off g but never reaches the master, so it is not walked. g ticks before a and b,
// which depend on it, and only once although both reach it.
TEST(GraphRender, EveryReachableMachineTicksOncePerTickInputsFirst)
{
    TestSong song;
    CHostMachine* g = song.Add(song.types.generator, "g");
    CHostMachine* a = song.Add(song.types.gain, "a");
    CHostMachine* b = song.Add(song.types.gain, "b");
    CHostMachine* loose = song.Add(song.types.gain, "loose");
    for (auto [s, d] : {std::pair{g, a}, {g, b}, {a, song.master}, {b, song.master}, {g, loose}})
        ASSERT_TRUE(ConnectMachines(s, d, ConnectionPanCentre));
    TestSong::Probe<ProbeBase>(g).label = "g";
    TestSong::Probe<ProbeBase>(a).label = "a";
    TestSong::Probe<ProbeBase>(b).label = "b";
    TestSong::Probe<ProbeBase>(loose).label = "loose";
    CallLog().clear();
    song.TickOnce();
    song.master->TickTree();  // a second walk in the same tick does nothing
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"g", "a", "b"}));
    // currentAtTick shows that each machine is current while it ticks.
    EXPECT_EQ(TestSong::Probe<ProbeBase>(a).currentAtTick, a);
    song.TickOnce();
    EXPECT_EQ(TestSong::Probe<ProbeBase>(g).ticks, 2);
    EXPECT_EQ(TestSong::Probe<ProbeBase>(loose).ticks, 0);
}

// Rendering leaves this thread's current machine at g, the machine it rendered. A new thread
// starts with none, so each thread keeps its own.
TEST(GraphRender, CurrentMachineBelongsToEachThread)
{
    TestSong song;
    CHostMachine* g = song.Add(song.types.generator, "g");
    ASSERT_TRUE(ConnectMachines(g, song.master, ConnectionPanCentre));
    song.TickOnce();
    song.RenderBlock();
    EXPECT_EQ(GetCurrentMachine(), g);
    CHostMachine* seenElsewhere = g;
    std::thread([&] { seenElsewhere = GetCurrentMachine(); }).join();
    EXPECT_EQ(seenElsewhere, nullptr);
}

}  // namespace
