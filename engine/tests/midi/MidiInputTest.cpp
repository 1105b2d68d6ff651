// The MIDI input over a fake port: note-ons to every machine, controllers
// through their bindings at the next tick, the learning hook, and bindings
// that follow opening, closing and machine removal.
#include "MidiTestSong.h"

#include <gtest/gtest.h>

namespace {

using namespace miditest;

// Channel 3, controller 7: the cell that status 0xB3 with data byte 7 reaches in the tests below;
// the other bindings leave the name empty.
constexpr MidiControllerBinding Volume3{3, 7, "Volume"};

// Each test starts with probes a and b both feeding the master and the input open on port 0,
// "Keys".
class MidiInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // KeyLog and KeyLogging are process-wide statics, so order recorded by an earlier test
        // would otherwise leak into this one.
        KeyLog().clear();
        KeyLogging() = true;
        a = t.Probe("a");
        b = t.Probe("b");
        ASSERT_TRUE(a && b);
        // Only machines that reach the master are ticked.
        ASSERT_TRUE(ConnectMachines(a, t.Master(), ConnectionPanCentre));
        ASSERT_TRUE(ConnectMachines(b, t.Master(), ConnectionPanCentre));
        ASSERT_TRUE(midi.input.Open(0)) << midi.input.LastError();
    }

    TestSong t;
    // Declared after t, so it is built after the song and destroyed before it; its destructor can
    // then detach from a song that still exists.
    FakeInput midi{&t.song};
    CHostMachine* a = nullptr;
    CHostMachine* b = nullptr;
};

// The low nibble of the status is the channel: 0x93 arrives as channel 3. KeyLog reading a, b, a,
// b shows that each message goes to every machine in song order before the next message starts.
TEST_F(MidiInputTest, NoteOnsReachEveryMachineInSongOrderWithTheMachineCurrent)
{
    midi.Send(0x93, 60, 100);
    midi.Send(0x90, 61, 0);  // velocity 0 passes unchanged
    for (CHostMachine* m : {a, b}) {
        EXPECT_EQ(TestSong::ProbeOf(m).keys, (std::vector<MidiKey>{{3, 60, 100, m}, {0, 61, 0, m}}))
            << m->GetName();
    }
    EXPECT_EQ(KeyLog(), (std::vector<std::string>{"a", "b", "a", "b"}));
}

TEST_F(MidiInputTest, OtherMessagesAreIgnored)
{
    // The binding sits on channel 3, controller 7, so any of the messages below could reach a's
    // level if it were taken as a controller.
    ASSERT_TRUE(midi.input.BindController(MidiControllerBinding{3, 7, ""}, a, ParameterGroupGlobal, 0, 0));
    struct Case {
        uint8_t status, data1, data2;
    };
    // Note-off, aftertouch, program change, channel pressure, pitch bend, clock.
    for (Case c : {Case{0x83, 60, 100}, Case{0xA3, 7, 100}, Case{0xC3, 7, 0}, Case{0xD3, 7, 0},
                   Case{0xE3, 7, 100}, Case{0xF8, 0, 0}})
        midi.Send(c.status, c.data1, c.data2);
    t.TickOnce();
    EXPECT_TRUE(TestSong::ProbeOf(a).keys.empty());
    // 255 is gLevel's no-value byte, which the plug-in holds when no new value was written at the
    // tick.
    EXPECT_EQ(TestSong::ProbeOf(a).ticks.back()[0], 255) << "no value reached the plug-in";
    EXPECT_EQ(a->GetParameterValue(ParameterGroupGlobal, 0, 0), 10) << "the default level stays";
}

// The value is min + (max - min) * value / 127 with integer division. For example, the word with
// value 1 gives 65534 * 1 / 127 = 516, and the track with value 64 gives 10 + 12160 / 127 = 10 +
// 95 = 105.
TEST_F(MidiInputTest, ABoundControllerReachesItsParameterScaledAtTheNextTick)
{
    struct Case {
        const char* what;
        int group, track, parameter, value;
        int column;  // in ProbePlugin::ticks
        int expected;
    };
    const Case cases[] = {
        {"byte 0..254, 64", ParameterGroupGlobal, 0, 0, 64, 0, 128},
        {"byte 0..254, 127", ParameterGroupGlobal, 0, 0, 127, 0, 254},
        {"byte 0..254, 0", ParameterGroupGlobal, 0, 0, 0, 0, 0},
        {"word 0..65534, 127", ParameterGroupGlobal, 0, 1, 127, 1, 0xFFFE},
        {"word 0..65534, 1", ParameterGroupGlobal, 0, 1, 1, 1, 516},
        {"track 10..200, 64", ParameterGroupTrack, 0, 0, 64, 2, 10 + 190 * 64 / 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This drops the previous case's binding, so only the current parameter is driven.
        midi.input.UnbindMachine(a);
        ASSERT_TRUE(midi.input.BindController(Volume3, a, c.group, c.track, c.parameter));
        // This tick flushes anything still pending, so that `before` counts only ticks that happen
        // after the send.
        t.TickOnce();
        size_t before = TestSong::ProbeOf(a).ticks.size();
        midi.Send(0xB3, 7, static_cast<uint8_t>(c.value));
        EXPECT_EQ(TestSong::ProbeOf(a).ticks.size(), before) << "nothing reaches the plug-in before the tick";
        t.TickOnce();
        EXPECT_EQ(TestSong::ProbeOf(a).ticks.back()[c.column], c.expected);
        EXPECT_EQ(a->GetParameterValue(c.group, c.track, c.parameter), c.expected);
    }
}

// Unlike global and track values, input values are read back straight after Send with no tick in
// between. 64 gives 16384 * 64 / 127 = 8256 for amp and 32768 * 64 / 127 = 16513 for pan. 127
// gives exactly 16384 and 32768.
TEST_F(MidiInputTest, AnInputAmpBindingScalesToUnityAndPanToFullRight)
{
    // The master's input 0 comes from a.
    ASSERT_TRUE(midi.input.BindController(MidiControllerBinding{0, 10, ""}, t.Master(), ParameterGroupInput, 0, 0));
    ASSERT_TRUE(midi.input.BindController(MidiControllerBinding{0, 11, ""}, t.Master(), ParameterGroupInput, 0, 1));
    midi.Send(0xB0, 10, 64);
    midi.Send(0xB0, 11, 64);
    EXPECT_EQ(t.Master()->GetParameterValue(ParameterGroupInput, 0, 0), 8256);
    EXPECT_EQ(t.Master()->GetParameterValue(ParameterGroupInput, 0, 1), 16513);
    midi.Send(0xB0, 10, 127);
    midi.Send(0xB0, 11, 127);
    EXPECT_EQ(t.Master()->GetParameterValue(ParameterGroupInput, 0, 0), 16384);
    EXPECT_EQ(t.Master()->GetParameterValue(ParameterGroupInput, 0, 1), 32768);
}

TEST_F(MidiInputTest, OneControllerDrivesEachOfItsBindingsOnceInBindingOrder)
{
    ASSERT_TRUE(midi.input.BindController(Volume3, b, ParameterGroupTrack, 1, 0));
    ASSERT_TRUE(midi.input.BindController(Volume3, a, ParameterGroupGlobal, 0, 0));
    // Binding the same machine and parameter again changes neither the count nor the order. The
    // first binding's place is kept.
    ASSERT_TRUE(midi.input.BindController(Volume3, b, ParameterGroupTrack, 1, 0));  // kept once
    EXPECT_EQ(midi.input.GetBindings(3, 7), (std::vector<CMidiBinding>{{b, ParameterGroupTrack, 1, 0},
                                                                       {a, ParameterGroupGlobal, 0, 0}}));
    // Track 1 has to exist before a value can land in it. Column 3 of ticks is tracks[1], and 127
    // on the range 10..200 gives 200.
    ASSERT_EQ(b->SetTrackCount(2), 2);
    midi.Send(0xB3, 7, 127);
    midi.Send(0xB2, 7, 0);  // another channel: not bound
    t.TickOnce();
    EXPECT_EQ(TestSong::ProbeOf(a).ticks.back()[0], 254);
    EXPECT_EQ(TestSong::ProbeOf(b).ticks.back()[3], 200);
    EXPECT_EQ(TestSong::ProbeOf(b).ticks.back()[0], 255) << "b's level is not bound";
}

// A cell exists for channels 0..15 and controllers 0..255. The corners 15/255 and 0/0 are
// accepted, and one step beyond either bound is refused.
TEST_F(MidiInputTest, DefinitionsOutsideTheCellsAreRefused)
{
    struct Case {
        int channel, controller;
        bool accepted;
    };
    for (Case c : {Case{-1, 7, false}, Case{16, 7, false}, Case{0, -1, false}, Case{0, 256, false},
                   Case{15, 255, true}, Case{0, 0, true}}) {
        SCOPED_TRACE(std::to_string(c.channel) + "/" + std::to_string(c.controller));
        EXPECT_EQ(midi.input.BindController(MidiControllerBinding{c.channel, c.controller, ""}, a,
                                            ParameterGroupGlobal, 0, 0),
                  c.accepted);
        // A refused definition leaves nothing behind: querying that cell gives no bindings.
        EXPECT_EQ(midi.input.GetBindings(c.channel, c.controller).size(), c.accepted ? 1u : 0u);
    }
    // A null machine is refused even for a valid cell.
    EXPECT_FALSE(midi.input.BindController(Volume3, nullptr, ParameterGroupGlobal, 0, 0));
}

// Records each hook call in the order the hook receives its arguments: controller first, then
// channel, then value.
struct Learned {
    static inline std::vector<std::vector<int>> calls;
    static void Hook(int controller, int channel, int value) { calls.push_back({controller, channel, value}); }
};

TEST_F(MidiInputTest, TheLearningHookHearsEveryControllerAndBindingsStillFire)
{
    Learned::calls.clear();
    ASSERT_TRUE(midi.input.BindController(Volume3, a, ParameterGroupGlobal, 0, 0));
    midi.input.SetLearnHook(&Learned::Hook);
    midi.Send(0xB3, 7, 100);
    midi.Send(0xBF, 120, 5);
    midi.Send(0x93, 60, 100);  // not a controller
    // Only the two controller messages reach the hook; the note-on does not. The bound controller
    // still reaches a, and 254 * 100 / 127 = 200 at the next tick.
    EXPECT_EQ(Learned::calls, (std::vector<std::vector<int>>{{7, 3, 100}, {120, 15, 5}}));
    t.TickOnce();
    EXPECT_EQ(TestSong::ProbeOf(a).ticks.back()[0], 254 * 100 / 127);

    midi.input.SetLearnHook(nullptr);
    midi.Send(0xB3, 7, 1);
    // Once the hook is cleared, later controllers are no longer recorded.
    EXPECT_EQ(Learned::calls.size(), 2u);
}

TEST_F(MidiInputTest, ReopeningOrClosingDropsEveryBindingAndTheHook)
{
    Learned::calls.clear();
    // Both passes bind and set the hook afresh, since whatever the first pass added has been
    // dropped by the time the second starts.
    for (bool reopen : {true, false}) {
        SCOPED_TRACE(reopen ? "reopen" : "close");
        ASSERT_TRUE(midi.input.BindController(Volume3, a, ParameterGroupGlobal, 0, 0));
        midi.input.SetLearnHook(&Learned::Hook);
        if (reopen) {
            ASSERT_TRUE(midi.input.Open(0));
        } else {
            midi.input.Close();
            EXPECT_FALSE(midi.input.IsOpen());
            // Binding while the input is closed is refused, so the binding made before Close
            // cannot survive through it.
            EXPECT_FALSE(midi.input.BindController(Volume3, a, ParameterGroupGlobal, 0, 0))
                << "binding while closed does nothing";
            ASSERT_TRUE(midi.input.Open(1));
        }
        EXPECT_TRUE(midi.input.GetBindings(3, 7).empty());
        midi.Send(0xB3, 7, 127);
        t.TickOnce();
        // The input is open again, yet a's level stays at its no-value byte and at the default of
        // 10, and the hook records nothing.
        EXPECT_EQ(TestSong::ProbeOf(a).ticks.back()[0], 255);
        EXPECT_EQ(a->GetParameterValue(ParameterGroupGlobal, 0, 0), 10);
        EXPECT_TRUE(Learned::calls.empty());
    }
}

TEST_F(MidiInputTest, ARemovedMachinesBindingsAreDropped)
{
    ASSERT_TRUE(midi.input.BindController(Volume3, a, ParameterGroupGlobal, 0, 0));
    ASSERT_TRUE(midi.input.BindController(Volume3, b, ParameterGroupGlobal, 0, 0));
    ASSERT_TRUE(midi.input.BindController(MidiControllerBinding{0, 1, ""}, a, ParameterGroupGlobal, 0, 1));
    // Removal clears a's bindings from every cell it was in, here 3/7 and 0/1, and leaves b's
    // binding in place.
    ASSERT_TRUE(t.Remove(a));
    EXPECT_EQ(midi.input.GetBindings(3, 7), (std::vector<CMidiBinding>{{b, ParameterGroupGlobal, 0, 0}}));
    EXPECT_TRUE(midi.input.GetBindings(0, 1).empty());
    midi.Send(0xB3, 7, 127);
    t.TickOnce();
    EXPECT_EQ(TestSong::ProbeOf(b).ticks.back()[0], 254);
}

TEST_F(MidiInputTest, AMachineGoneWithoutItsBindingsIsNeverTouched)
{
    // Bound, then removed by the song alone: its bindings go with it, and the
    // address sanitizer sees any use of the deleted machine.
    ASSERT_TRUE(midi.input.BindController(Volume3, a, ParameterGroupGlobal, 0, 0));
    ASSERT_TRUE(t.song.RemoveMachine(a));
    EXPECT_TRUE(midi.input.GetBindings(3, 7).empty());
    midi.Send(0xB3, 7, 127);
    midi.Send(0x93, 60, 100);
    // Only b receives the note, which shows the deleted machine is no longer among the recipients.
    EXPECT_EQ(TestSong::ProbeOf(b).keys.size(), 1u);
}

TEST_F(MidiInputTest, WithoutASongOnlyTheHookHearsMessages)
{
    Learned::calls.clear();
    midi.input.SetSong(nullptr);
    // Opening drops the hook, as the previous tests show, so the hook is set only after the
    // reopen.
    ASSERT_TRUE(midi.input.Open(0));
    midi.input.SetLearnHook(&Learned::Hook);
    midi.Send(0x93, 60, 100);
    midi.Send(0xB3, 7, 100);
    EXPECT_TRUE(TestSong::ProbeOf(a).keys.empty());
    // The single recorded call is the controller. The note-on goes to neither the hook nor any
    // machine.
    EXPECT_EQ(Learned::calls.size(), 1u);
}

TEST(MidiInputDevice, OpensByNumberOrNameAndFailsWithAReason)
{
    TestSong t;
    FakeInput midi{&t.song};
    // These are the fake port's default names. Each name's position is the index that Open takes.
    EXPECT_EQ(midi.input.DeviceNames(), (std::vector<std::string>{"Keys", "Pads"}));
    EXPECT_TRUE(midi.input.OpenByName("Pads"));
    // openIndex_ is the index that the fake port was last asked to open.
    EXPECT_EQ(midi.port->openIndex_, 1);
    EXPECT_EQ(midi.input.OpenDeviceName(), "Pads");
    EXPECT_TRUE(midi.input.Open(0));
    EXPECT_EQ(midi.input.OpenDeviceName(), "Keys");

    // Both -1 and one past the last port fail. Each failure leaves the input closed and sets a
    // reason.
    for (int device : {-1, 2}) {
        EXPECT_FALSE(midi.input.Open(device));
        EXPECT_FALSE(midi.input.IsOpen());
        EXPECT_FALSE(midi.input.LastError().empty());
    }
    EXPECT_FALSE(midi.input.OpenByName("Drums"));
    EXPECT_NE(midi.input.LastError().find("Drums"), std::string::npos);
    // Here the fake port fails on its own. After that, no device name is reported as open.
    midi.port->failOpen_ = true;
    EXPECT_FALSE(midi.input.Open(0));
    EXPECT_EQ(midi.input.OpenDeviceName(), "");

    // With no port at all, the input cannot open and lists no devices.
    CMidiInput none(nullptr, &t.song);
    EXPECT_FALSE(none.Open(0));
    EXPECT_TRUE(none.DeviceNames().empty());
}

}  // namespace
