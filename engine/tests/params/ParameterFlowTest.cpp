// The layout of value rows and the way a value reaches a plug-in: once, at
// the next tick, with State values kept for display and saving.
#include "ParamProbe.h"

#include "params/ParameterLayout.h"

#include <gtest/gtest.h>

using namespace testgraph;
using namespace testparams;
using Bytes = std::vector<uint8_t>;

namespace {

// Each test starts with one probe machine wired to the master, its state reset and pushed once.
// The plug-in has therefore already seen SetTrackCount and one Tick.
struct ParameterFlow : testing::Test {
    TestSong song;
    CHostMachine* machine = nullptr;
    ParamProbe* probe = nullptr;

    void SetUp() override
    {
        machine = song.Add(probeType, "probe");
        ASSERT_NE(machine, nullptr);
        ASSERT_TRUE(ConnectMachines(machine, song.master, ConnectionPanCentre));
        // The plug-in object belongs to the machine; the test only reads what it recorded.
        probe = &TestSong::Probe<ParamProbe>(machine);
        machine->ResetParameterState();
        machine->PushParameters();
    }
    // back() needs at least one recorded Tick, which SetUp's push provides.
    const Bytes& LastGlobal() const { return probe->seenGlobal.back(); }
    const Bytes& LastTracks() const { return probe->seenTracks.back(); }
};

TEST(ParameterLayout, OffsetsTextColumnsAndNoValueRows)
{
    CParameterLayout layout;
    layout.Build(nullptr, probeDesc);
    // Global offsets: Note 0, Word 1 and 2 (odd offset), State 3, Switch 4, Any 5, which totals
    // GlobalBytes 6. Track offsets restart at 0: Volume 0, Data 1 and 2.
    const int offsets[] = {0, 1, 3, 4, 5, 0, 1};
    // Each text column starts where the previous one ends. Note takes 4, Word 5, State 3, Switch 2
    // and Any 3, which ends at 17.
    const int columns[] = {0, 4, 9, 12, 14, 0, 3};
    ASSERT_EQ(layout.entries.size(), 7u);
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(layout.entries[i].offset, offsets[i]) << i;
        EXPECT_EQ(layout.entries[i].textColumn, columns[i]) << i;
    }
    EXPECT_EQ(layout.globalRowBytes, GlobalBytes);
    EXPECT_EQ(layout.trackRowBytes, TrackBytes);
    EXPECT_EQ(layout.globalTextWidth, 17);
    EXPECT_EQ(layout.trackTextWidth, 8);
    // Each byte is the parameter's noValue. Note's 0 gives 0x00, the Word's 0xFFFF gives FF FF,
    // and Any's -1 gives 0x00.
    EXPECT_EQ(layout.globalNoValueRow, (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(layout.trackNoValueRow, (Bytes{0xFF, 0xFF, 0xFF}));

    // A tracker track row: note, wave, volume, effect, data.
    const CParamDesc note{ParamTypeNote, "", "", 1, 0x9C, 0, 0, 0};
    const CParamDesc wave{ParamTypeByte, "", "", 1, 200, 0, ParamFlagWave, 0};
    const CParamDesc volume{ParamTypeByte, "", "", 0, 0xFE, 0xFF, 0, 0};
    const CParamDesc effect{ParamTypeByte, "", "", 0, 0xFF, -1, 0, 0};
    const CParamDesc* const tracker[] = {&note, &wave, &volume, &effect, &effect};
    CMachineDesc trackerDesc{1, 12, 0, 1, 16, 0, 5, tracker, 0, nullptr, "", "", "", nullptr};
    layout.Build(nullptr, trackerDesc);
    // Wave's noValue 0 and the two -1 effects also give 0x00. Only the volume's 0xFF shows.
    EXPECT_EQ(layout.trackNoValueRow, (Bytes{0x00, 0x00, 0xFF, 0x00, 0x00}));
}

TEST_F(ParameterFlow, NewMachineHearsItsTrackCountThenItsStateThenTicks)
{
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"SetTrackCount 1", "Tick"}));
    // The state defaults reach the plug-in: 10 at global offset 3 and 20 at track offset 0.
    EXPECT_EQ(LastGlobal(), (Bytes{0x00, 0xFF, 0xFF, 10, 0xFF, 0x00}));
    EXPECT_EQ(LastTracks(), (Bytes{20, 0xFF, 0xFF}));
    // The defaults are not sent again on the next tick.
    song.TickOnce();
    // A fresh tick is all no-value, the -1 parameter reading 0.
    EXPECT_EQ(LastGlobal(), (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
}

TEST_F(ParameterFlow, ValueSetBetweenTicksReachesThePluginExactlyOnce)
{
    const struct {
        const char* what;
        int parameter;
        int value;
        Bytes nextTick;      // the plug-in's global row at the next tick
        int stateAfter;      // GetParameterValue after two more ticks
    } cases[] = {
        {"word at an odd offset", 1, 0x1234, {0x00, 0x34, 0x12, 0xFF, 0xFF, 0x00}, 0x1234},
        {"state value", 2, 42, {0x00, 0xFF, 0xFF, 42, 0xFF, 0x00}, 42},
        {"the noValue itself is never sent", 2, 255, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, 255},
        {"noValue -1: 255 counts as nothing", 4, 255, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, 255},
        {"noValue -1: 7 is sent", 4, 7, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 7}, 7},
        {"note", 0, 0x41, {0x41, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}, 0x41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The value can be read back at once, before any tick.
        machine->SetParameterValue(ParameterGroupGlobal, 0, c.parameter, c.value);
        EXPECT_EQ(machine->GetParameterValue(ParameterGroupGlobal, 0, c.parameter), c.value);
        song.TickOnce();
        // The next tick carries the value. A Word 0x1234 lands little-endian as 0x34, 0x12.
        EXPECT_EQ(LastGlobal(), c.nextTick);
        song.TickOnce();
        song.TickOnce();
        EXPECT_EQ(LastGlobal(), (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
        // Two more ticks send nothing. Yet the read-back still gives the value in every case,
        // including non-State ones.
        EXPECT_EQ(machine->GetParameterValue(ParameterGroupGlobal, 0, c.parameter), c.stateAfter);
    }
    // A State value survives in the state rows and comes back with a push.
    machine->SetParameterValue(ParameterGroupGlobal, 0, 2, 99);
    song.TickOnce();
    // PushParameters sends the kept State value 99 again, even though the tick already consumed
    // it.
    machine->PushParameters();
    EXPECT_EQ(LastGlobal()[3], 99);
}

TEST_F(ParameterFlow, OutOfRangeAddressesChangeNothing)
{
    const struct {
        int group, track, parameter;
    } cases[] = {
        {3, 0, 0}, {-1, 0, 0}, {1, 0, -1}, {1, 0, 5}, {2, -1, 0}, {2, 1, 0},  // track 1 is beyond the count
        {2, 0, 2}, {2, 0, -1}, {0, 1, 0}, {0, -1, 0},
    };
    Bytes global, tracks, globalAfter, tracksAfter;
    // Snapshot of the state rows, compared after all the invalid writes.
    machine->CopyStateRows(global, tracks);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "/" << c.track << "/" << c.parameter);
        // Both the plain and the MIDI write paths are tried at each bad address.
        machine->SetParameterValue(c.group, c.track, c.parameter, 77);
        machine->SetParameterFromMidi(c.group, c.track, c.parameter, 100);
        if (!(c.group == 2 && c.track == 1)) {  // a track above the count may be read
            EXPECT_EQ(machine->GetParameterValue(c.group, c.track, c.parameter), -1);
        }
    }
    // Controller values outside 0 to 127 are ignored as well.
    machine->SetParameterFromMidi(ParameterGroupGlobal, 0, 2, 128);
    machine->SetParameterFromMidi(ParameterGroupGlobal, 0, 2, -1);
    machine->CopyStateRows(globalAfter, tracksAfter);
    EXPECT_EQ(globalAfter, global);
    EXPECT_EQ(tracksAfter, tracks);
    song.TickOnce();
    EXPECT_EQ(LastGlobal(), (Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}));
    EXPECT_EQ(song.master->GetParameterValue(ParameterGroupInput, 0, 0), ConnectionAmpUnity);
}

// The scaling is min + controller * (max - min) / 127, truncated. State byte: 64 * 254 / 127 =
// 128. Word 0..32768: 64 * 32768 / 127 = 16513. Note 1..0x9C: 0 maps to 1.
TEST_F(ParameterFlow, MidiControllerValuesAreScaledIntoTheRange)
{
    const struct {
        int group, parameter, controller, expected;
    } cases[] = {
        {1, 2, 64, 128}, {1, 2, 127, 254}, {1, 2, 0, 0},
        {0, 1, 64, 16513}, {0, 1, 127, 32768}, {0, 0, 64, 8256}, {0, 0, 127, 16384}, {0, 0, 0, 0},
        {1, 0, 0, 1}, {1, 0, 127, 0x9C},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.group << "/" << c.parameter << " <- " << c.controller);
        // Group 0 cases address the master's input parameters.
        CHostMachine* target = c.group == 0 ? song.master : machine;
        target->SetParameterFromMidi(c.group, 0, c.parameter, c.controller);
        EXPECT_EQ(target->GetParameterValue(c.group, 0, c.parameter), c.expected);
    }
}

TEST_F(ParameterFlow, TrackCountChangesReachThePluginBeforeTheRowReset)
{
    machine->SetParameterValue(ParameterGroupTrack, 0, 0, 50);
    // SetTrackCount returns the count actually in effect.
    EXPECT_EQ(machine->SetTrackCount(4), 4);
    machine->SetParameterValue(ParameterGroupTrack, 3, 0, 53);
    probe->calls.clear();
    song.TickOnce();
    // SetTrackCount reaches the plug-in before the Tick that reads four rows. Tracks 1 and 2 carry
    // no-value bytes; tracks 0 and 3 carry 50 and 53.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"SetTrackCount 4", "Tick"}));
    EXPECT_EQ(LastTracks(), (Bytes{50, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 53, 0xFF, 0xFF}));

    EXPECT_EQ(machine->SetTrackCount(2), 2);
    machine->SetParameterValue(ParameterGroupTrack, 3, 0, 99);  // track 3 is gone: ignored
    EXPECT_EQ(machine->SetTrackCount(9), 4);                    // clamped to maxTracks
    EXPECT_EQ(machine->SetTrackCount(0), 1);                    // and to minTracks
    EXPECT_EQ(machine->SetTrackCount(4), 4);
    // Shrinking hides track 3 without clearing it, so growing back shows 53 again.
    EXPECT_EQ(machine->GetParameterValue(ParameterGroupTrack, 3, 0), 53);  // kept while away
    probe->calls.clear();
    song.TickOnce();
    // The changes between ticks reach the plug-in as a single SetTrackCount with the count at tick
    // time.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"SetTrackCount 4", "Tick"}));
    song.TickOnce();
    EXPECT_EQ(probe->calls.back(), "Tick");
    // The following tick sends no SetTrackCount, leaving three calls.
    EXPECT_EQ(probe->calls.size(), 3u);
}

TEST_F(ParameterFlow, MachineWithoutTracksCopiesNoTrackRows)
{
    const CParamDesc* const globals[] = {&gState};
    CMachineDesc desc{MachineKindEffect, 12, 0, 0, 0, 1, 0, globals, 0, nullptr, "", "", "", nullptr};
    struct NoTracks : CMachinePlugin {
        uint8_t row[1] = {};
        int seen = -1;
        NoTracks() { globalValues = row; }  // trackValues stays null
        void Tick() override { seen = row[0]; }
    };
    CMachineType type{MachineKindEffect, "nt", nullptr, &desc, [] { return static_cast<CMachinePlugin*>(new NoTracks); }};
    CHostMachine* fx = song.Add(type, "nt");
    ASSERT_NE(fx, nullptr);
    ASSERT_TRUE(ConnectMachines(fx, song.master, ConnectionPanCentre));
    fx->ResetParameterState();
    fx->PushParameters();
    // The pushed State default 10 reaches the single global byte.
    EXPECT_EQ(TestSong::Probe<NoTracks>(fx).seen, 10);
    // maxTracks is 0, so any request clamps to 0.
    EXPECT_EQ(fx->SetTrackCount(3), 0);
    fx->SetParameterValue(ParameterGroupTrack, 0, 0, 1);
    song.TickOnce();
    // The track write changed nothing, and the tick shows the State noValue 255.
    EXPECT_EQ(TestSong::Probe<NoTracks>(fx).seen, 255);
}

}  // namespace
