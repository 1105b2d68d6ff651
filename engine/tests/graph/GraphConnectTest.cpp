// Making and removing connections: refused connections leave the graph as it
// was, the loop check, machine removal and plug-in destruction.
#include "../support/RecordingNotify.h"
#include "support/TestMachines.h"

#include <gtest/gtest.h>

#include <thread>

using namespace testgraph;

namespace {

using Snapshot = std::vector<std::vector<const CMachineConnection*>>;

// Lists each machine's inputs, then its outputs, as connection pointers. Equal snapshots mean no
// connection was added, removed or reordered.
Snapshot TakeSnapshot(CSongGraph& song)
{
    Snapshot s;
    for (CHostMachine* m : song.Machines()) {
        s.emplace_back(m->FirstInput(), m->InputsEnd());
        s.emplace_back(m->FirstOutput(), m->OutputsEnd());
    }
    return s;
}

// g -> a -> b -> master, g2 -> master.
TEST(GraphConnect, RefusedConnectionsLeaveTheGraphUnchanged)
{
    RecordingNotify notify;
    // RecordingNotify collects the texts the song reports, and these are checked after the refused
    // cases.
    TestSong song({.notify = &notify});
    CHostMachine* g = song.Add(song.types.generator, "g");
    CHostMachine* g2 = song.Add(song.types.generator, "g2");
    CHostMachine* a = song.Add(song.types.gain, "a");
    CHostMachine* b = song.Add(song.types.gain, "b");
    for (auto [s, d] : {std::pair{g, a}, {a, b}, {b, song.master}, {g2, song.master}})
        ASSERT_TRUE(ConnectMachines(s, d, ConnectionPanCentre));
    const struct {
        const char* what;
        CHostMachine* source;
        CHostMachine* destination;
    } cases[] = {
        {"to itself", a, a},
        {"a second time", g, a},
        {"into a generator", a, g2},
        {"out of the master", song.master, a},
        {"closing a loop", b, a},
        {"no machine", nullptr, a},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Snapshot before = TakeSnapshot(song);
        // ConnectMachinesOrTell also reports each refusal through notify, so the six cases give
        // six copies of the failure text.
        EXPECT_FALSE(ConnectMachinesOrTell(c.source, c.destination, ConnectionPanCentre));
        EXPECT_EQ(TakeSnapshot(song), before);
    }
    EXPECT_EQ(notify.Texts(), std::vector<std::string>(std::size(cases), ConnectMachinesFailedText));
    // The graph still plays as before.
    song.TickOnce();
    auto out = song.RenderBlock();
    // The master's first input is b: g's 1000 is halved by a and again by b, giving 250. Its
    // second input is g2, straight in at 1000.
    EXPECT_FLOAT_EQ(out[0].mono, 250.0f);
    EXPECT_FLOAT_EQ(out[1].mono, 1000.0f);
}

// Each effect reaches the master, so every new output of g adds one more path from g to the
// master. 101 such paths are accepted; the 102nd is refused and leaves no input on its target.
TEST(GraphConnect, LoopCheckAllowsAHundredAndOnePathsToOneMachine)
{
    TestSong song;
    CHostMachine* g = song.Add(song.types.generator, "g");
    std::vector<CHostMachine*> effects;
    for (int i = 0; i < 102; ++i) {
        effects.push_back(song.Add(song.types.gain, "fx" + std::to_string(i)));
        ASSERT_TRUE(ConnectMachines(effects.back(), song.master, ConnectionPanCentre));
    }
    for (int i = 0; i < 101; ++i)
        ASSERT_TRUE(ConnectMachines(g, effects[i], ConnectionPanCentre)) << i;
    EXPECT_FALSE(ConnectMachines(g, effects[101], ConnectionPanCentre));
    EXPECT_EQ(g->GetOutputCount(), 101);
    EXPECT_EQ(effects[101]->GetInputCount(), 0);
}

TEST(GraphConnect, DisconnectRemovesOnlyThatConnection)
{
    TestSong song;
    CHostMachine* g = song.Add(song.types.generator, "g");
    CHostMachine* a = song.Add(song.types.gain, "a");
    // The pan given here lands in parameter 1 of a's input 0, and the amp starts at unity in
    // parameter 0.
    ASSERT_TRUE(ConnectMachines(g, a, 1234));
    ASSERT_TRUE(ConnectMachines(a, song.master, ConnectionPanCentre));
    EXPECT_EQ(a->GetParameterValue(ParameterGroupInput, 0, 0), ConnectionAmpUnity);
    EXPECT_EQ(a->GetParameterValue(ParameterGroupInput, 0, 1), 1234);
    // The wrong direction is refused, and so is a pair with no connection between them.
    EXPECT_FALSE(DisconnectMachines(a, g));
    EXPECT_FALSE(DisconnectMachines(g, song.master));
    ASSERT_TRUE(DisconnectMachines(g, a));
    EXPECT_FALSE(g->HasOutputTo(a));
    EXPECT_FALSE(a->HasInputFrom(g));
    EXPECT_TRUE(a->HasOutputTo(song.master));
    EXPECT_FALSE(DisconnectMachines(g, a));
}

TEST(GraphConnect, RemovingAMachineDisconnectsItAndDeletesItsPlugin)
{
    TestSong song;
    CHostMachine* g = song.Add(song.types.generator, "g");
    CHostMachine* a = song.Add(song.types.gain, "a");
    CHostMachine* b = song.Add(song.types.gain, "b");
    for (auto [s, d] : {std::pair{g, a}, {g, b}, {a, song.master}, {b, song.master}})
        ASSERT_TRUE(ConnectMachines(s, d, ConnectionPanCentre));
    // The destroyed count is shared by every probe, so the test compares against its value from
    // before the removal.
    int destroyed = ProbeBase::destroyed;
    song.Remove(a);
    EXPECT_EQ(ProbeBase::destroyed, destroyed + 1);
    EXPECT_EQ(g->GetOutputCount(), 1);
    EXPECT_EQ(song.master->GetInputCount(), 1);
    // Only b reaches the master now: 1000 halved by b is 500, and g renders once although it fed
    // two effects before.
    song.TickOnce();
    auto out = song.RenderBlock();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FLOAT_EQ(out[0].mono, 500.0f);
    EXPECT_EQ(TestSong::Probe<ConstantGenerator>(g).renders, 1);
}

TEST(GraphConnect, UnusableTypesMakeNoMachine)
{
    TestSong song;
    CParamDesc byteParam{ParamTypeByte, "p", "p", 0, 10, 255, 0, 0};
    const CParamDesc* params[] = {&byteParam, nullptr};
    // The host refuses three descriptions: track limits reversed, two global parameters with only
    // one descriptor before the null end, and one parameter while the generator gives no global
    // row.
    CMachineDesc tracksReversed = PlainDesc(MachineKindGenerator);
    tracksReversed.minTracks = 4;
    tracksReversed.maxTracks = 2;
    CMachineDesc missingDescriptor = PlainDesc(MachineKindGenerator);
    missingDescriptor.numGlobalParameters = 2;
    missingDescriptor.parameters = params;
    CMachineDesc noValueArea = PlainDesc(MachineKindGenerator);
    noValueArea.numGlobalParameters = 1;  // the test generator gives no global row
    noValueArea.parameters = params;
    for (CMachineDesc* desc : {&tracksReversed, &missingDescriptor, &noValueArea}) {
        CMachineType type{MachineKindGenerator, "bad", nullptr, desc, &Create<ConstantGenerator>};
        EXPECT_EQ(CreateHostMachine(song, type), nullptr);
    }
    // A factory that returns no plug-in also makes no machine.
    CMachineType noObject{MachineKindGenerator, "none", nullptr, &song.types.generatorDesc,
                          [] { return static_cast<CMachinePlugin*>(nullptr); }};
    EXPECT_EQ(CreateHostMachine(song, noObject), nullptr);

    // A generator that claims stereo output is still a mono source.
    CMachineDesc stereoGenerator = PlainDesc(MachineKindGenerator, MachineFlagStereoOutput);
    CMachineType type{MachineKindGenerator, "sg", nullptr, &stereoGenerator, &Create<ConstantGenerator>};
    CHostMachine* g = song.Add(type, "sg");
    ASSERT_NE(g, nullptr);
    EXPECT_FALSE(g->IsStereoSource());
}

TEST(SongLock, NestsOnItsThreadAndTimesOutElsewhere)
{
    RecordingNotify notify;
    TestSong song({.notify = &notify});
    // Three nested locks and two unlocks leave one hold on this thread. Another thread's Lock
    // therefore fails after its timeout, and that timeout is the only text notify receives.
    ASSERT_TRUE(song.Lock());
    ASSERT_TRUE(song.Lock());
    ASSERT_TRUE(song.Lock());
    song.Unlock();
    song.Unlock();
    bool other = true;
    std::thread([&] { other = song.Lock(); }).join();  // still held once: times out
    EXPECT_FALSE(other);
    song.Unlock();
    song.Unlock();  // not held any more: does nothing
    std::thread([&] {
        other = song.Lock();
        if (other)
            song.Unlock();
    }).join();
    EXPECT_TRUE(other);
    EXPECT_EQ(notify.Texts(), std::vector<std::string>{"Mutex lock timeout in editor thread"});
}

}  // namespace
