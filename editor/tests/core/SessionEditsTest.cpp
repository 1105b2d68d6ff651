// The edit operations of the song session, each seen from the song, from
// the plug-in at the player's next tick, and from the change stream.
#include "SessionTestSupport.h"

#include <graph/MasterMachine.h>
#include <midi/MidiInput.h>
#include <player/Playback.h>
#include <songfile/SongFileUi.h>

#include <platform/FakeMidi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <unistd.h>

namespace {

using K = ChangeKind;

// Used where a kind may be told more than once, such as the two renames below.
long Count(const std::vector<ChangeKind>& kinds, ChangeKind kind) { return std::count(kinds.begin(), kinds.end(), kind); }

bool Has(const std::vector<ChangeKind>& kinds, ChangeKind kind)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

TEST(SessionMachines, AddedMachinesArePlacedNamedAndTold)
{
    SessionFixture f;
    CHostMachine* probe = f.Add("Test Probe", "Probe", 0.5f, -0.25f);
    ASSERT_NE(probe, nullptr);
    EXPECT_FLOAT_EQ(probe->x, 0.5f);
    EXPECT_FLOAT_EQ(probe->y, -0.25f);
    // A new machine is told as a rename and then as an addition, and the last change points at it.
    EXPECT_EQ(f.Kinds(), (std::vector<K>{K::MachineRenamed, K::MachineAdded}));
    EXPECT_EQ(f.changes.back().machine, probe);

    // A taken name, in any letter case, makes nothing and says why.
    f.ClearChanges();
    EXPECT_EQ(f.Add("Test Probe", "probe"), nullptr);
    // An empty name is refused the same way, with the same message.
    EXPECT_EQ(f.Add("Test Probe", ""), nullptr);
    EXPECT_TRUE(f.changes.empty());
    EXPECT_EQ(f.messages.texts, (std::vector<std::string>{"Invalid name", "Invalid name"}));
}

TEST(SessionMachines, RenameRefusesEmptyTakenAndMasterNames)
{
    SessionFixture f;
    CHostMachine* a = f.Add("Test Probe", "A");
    CHostMachine* b = f.Add("Test Effect", "B");
    f.ClearChanges();
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {{"", false}, {"b", false}, {"B", false}, {"Master", false}, {"A", true}, {"a", true}, {"Lead", true}};
    for (const Case& c : cases) {
        f.messages.texts.clear();
        EXPECT_EQ(f.session->Machines().RenameMachine(a, c.name), c.accepted) << c.name;
        // A refusal posts exactly one message; an accepted name posts none.
        EXPECT_EQ(f.messages.texts.size(), c.accepted ? 0u : 1u) << c.name;
    }
    EXPECT_EQ(a->GetName(), "Lead");
    EXPECT_EQ(b->GetName(), "B");
    // The master keeps its name.
    EXPECT_FALSE(f.session->Machines().RenameMachine(f.Master(), "Main"));
    EXPECT_EQ(f.Master()->GetName(), "Master");
    // "A" -> "a" -> "Lead": two renames told ("A" to itself changes nothing).
    EXPECT_EQ(Count(f.Kinds(), K::MachineRenamed), 2);
}

TEST(SessionMachines, RemovalIsToldWhileTheMachineStillExists)
{
    SessionFixture f;
    CHostMachine* probe = f.Add("Test Probe", "Probe");
    ASSERT_TRUE(f.session->Machines().Connect(probe, f.Master(), ConnectionPanCentre));
    std::string nameSeen;
    // Reading the name while MachineRemoving is handled shows the machine object is still alive
    // when the change is told.
    int id = f.session->Changes().Subscribe([&](const SongChange& change) {
        if (change.kind == K::MachineRemoving)
            nameSeen = change.machine->GetName();
    });
    EXPECT_FALSE(f.session->Machines().RemoveMachine(f.Master()));
    EXPECT_TRUE(f.session->Machines().RemoveMachine(probe));
    EXPECT_EQ(nameSeen, "Probe");
    EXPECT_EQ(f.Song().Machines().size(), 1u);
    // The probe's connection into the master goes with it.
    EXPECT_EQ(f.Master()->GetInputCount(), 0);
    // Not in the song any more: every edit leaves it alone.
    EXPECT_FALSE(f.session->Machines().RemoveMachine(probe));
    f.session->Changes().Unsubscribe(id);
}

TEST(SessionMachines, ConnectionsAmpPanMuteAndSolo)
{
    SessionFixture f;
    CHostMachine* probe = f.Add("Test Probe", "Probe");
    CHostMachine* effect = f.Add("Test Effect", "Effect");
    CMachineEdits& edits = f.session->Machines();
    f.ClearChanges();
    ASSERT_TRUE(edits.Connect(probe, effect, ConnectionPanCentre));
    ASSERT_TRUE(edits.Connect(effect, f.Master(), ConnectionPanCentre));
    EXPECT_FALSE(edits.Connect(f.Master(), probe, ConnectionPanCentre));  // the master has no outputs
    EXPECT_FALSE(edits.Connect(effect, probe, ConnectionPanCentre));      // a loop... probe has no inputs
    // Each accepted connection tells a layout change before the connection itself; the two refused
    // ones tell nothing.
    EXPECT_EQ(f.Kinds(), (std::vector<K>{K::ParameterLayoutChanged, K::ConnectionChanged, K::ParameterLayoutChanged,
                                         K::ConnectionChanged}));
    // The connection's change names the source as machine and the target as other.
    EXPECT_EQ(f.changes[1].machine, probe);
    EXPECT_EQ(f.changes[1].other, effect);

    // The probe's connection is the effect's only input, so it is the first.
    CMachineConnection& connection = **effect->FirstInput();
    struct {
        int set, ampSeen, panSeen;
    } cases[] = {{-5, 0, 0}, {8192, 8192, 8192}, {16384, 16384, 16384}, {40000, 16384, 32768}};
    for (const auto& c : cases) {
        edits.SetAmp(connection, c.set);
        edits.SetPan(connection, c.set);
        EXPECT_EQ(connection.amp.load(), c.ampSeen);
        EXPECT_EQ(connection.pan.load(), c.panSeen);
    }

    edits.SetMute(probe, true);
    EXPECT_TRUE(probe->IsUserMuted());
    EXPECT_FALSE(edits.SetSolo(effect));  // only generators
    EXPECT_TRUE(edits.SetSolo(probe));
    EXPECT_EQ(f.Song().GetSoloMachine(), probe);
    // Unmuting everything also clears the solo.
    edits.UnmuteAll();
    EXPECT_FALSE(probe->IsUserMuted());
    EXPECT_EQ(f.Song().GetSoloMachine(), nullptr);

    f.ClearChanges();
    ASSERT_TRUE(edits.Disconnect(probe, effect));
    // The pair is no longer connected, so a second disconnect fails.
    EXPECT_FALSE(edits.Disconnect(probe, effect));
    EXPECT_EQ(f.Kinds(), (std::vector<K>{K::ParameterLayoutChanged, K::ConnectionChanged}));
}

TEST(SessionParameters, AValueReachesThePlugInAtTheNextTick)
{
    SessionFixture f;
    CHostMachine* probe = f.Add("Test Probe", "Probe");
    // Only machines that feed the master are ticked.
    ASSERT_TRUE(f.session->Machines().Connect(probe, f.Master(), ConnectionPanCentre));
    f.session->Transport().Play();
    // One tick first, so the value set next is applied at a later tick than the edit.
    f.RenderTick();
    f.ClearChanges();
    f.session->Parameters().SetValue(probe, ParameterGroupGlobal, 0, 1, 0x33);
    ASSERT_EQ(f.Kinds(), std::vector<K>{K::ParameterChanged});
    EXPECT_EQ(f.changes[0].c, 1);
    EXPECT_EQ(f.changes[0].d, 0x33);
    // The edit is told at once, but the plug-in sees it only when the player next ticks.
    EXPECT_NE(ProbeOf("Test Probe").level, 0x33);
    f.RenderTick();
    EXPECT_EQ(ProbeOf("Test Probe").level, 0x33);
    EXPECT_EQ(probe->GetParameterValue(ParameterGroupGlobal, 0, 1), 0x33);

    // A track value, and the track count, which rebuilds rows.
    EXPECT_EQ(f.session->Parameters().SetTrackCount(probe, 3), 3);
    // 99 is cut down to 4 for this machine.
    EXPECT_EQ(f.session->Parameters().SetTrackCount(probe, 99), 4);
    EXPECT_TRUE(Has(f.Kinds(), K::ParameterLayoutChanged));
    // A track group value reaches the plug-in as its volume.
    f.session->Parameters().SetValue(probe, ParameterGroupTrack, 0, 0, 0x21);
    f.RenderTick();
    EXPECT_EQ(ProbeOf("Test Probe").volume, 0x21);
}

TEST(SessionParameters, AttributesAreKeptInRangeAndAppliedOnce)
{
    SessionFixture f;
    CHostMachine* probe = f.Add("Test Probe", "Probe");
    // Counting from here, each SetAttributes must apply exactly once.
    int applied = ProbeOf("Test Probe").applyCount;
    struct {
        std::vector<int> values;
        int gain;
        int mode;
    } cases[] = {{{70, 2}, 70, 2}, {{101, 4}, 50, 0}, {{-1, 3}, 50, 3}, {{}, 50, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(f.session->Machines().SetAttributes(probe, c.values));
        EXPECT_EQ(ProbeOf("Test Probe").applyCount, ++applied);
        EXPECT_EQ(ProbeOf("Test Probe").gain, c.gain);
        EXPECT_EQ(probe->GetPlugin()->attributeValues[1], c.mode);
    }
    // A command reaches the plug-in without waiting for a tick.
    f.session->Machines().RunCommand(probe, 1);
    EXPECT_EQ(ProbeOf("Test Probe").lastCommand, 1);
}

TEST(SessionTransport, TempoAndVolumeHaveOneChannelAndNoEcho)
{
    SessionFixture f;
    CTransportEdits& transport = f.session->Transport();
    // The tick and pump first let the player's first tempo report pass before the count starts.
    f.RenderTick();
    f.session->Pump();
    f.ClearChanges();

    transport.SetTempo(130, -1);
    transport.SetTempo(130, -1);  // nothing new
    // 9999 beats per minute and 40 ticks per beat are brought down to the master's maxima.
    transport.SetTempo(9999, 40);  // brought into the master's ranges
    ASSERT_EQ(f.Kinds(), (std::vector<K>{K::Tempo, K::Tempo}));
    EXPECT_EQ(f.changes[1].a, MaxBeatsPerMinute);
    EXPECT_EQ(f.changes[1].b, MaxTicksPerBeat);
    f.RenderTick();
    EXPECT_EQ(f.session->Playback().timing.info.beatsPerMinute, MaxBeatsPerMinute);
    EXPECT_EQ(f.session->Playback().timing.info.ticksPerBeat, MaxTicksPerBeat);
    // The master's global parameter 1 holds the beats per minute.
    EXPECT_EQ(f.Master()->GetParameterValue(ParameterGroupGlobal, 0, 1), MaxBeatsPerMinute);

    // The player's confirmation is no news; nor is a stale one of an older
    // edit that the player applied after the user set a newer value.
    f.ClearChanges();
    // Trace: 140 is told; the tick applies it; 150 is told; the pump sees the player confirm 140,
    // older than the current edit, and tells nothing; the next tick and pump confirm 150, again
    // nothing.
    f.session->Pump();
    transport.SetTempo(140, 4);
    f.RenderTick();
    transport.SetTempo(150, 4);
    f.session->Pump();
    f.RenderTick();
    f.session->Pump();
    int tempoChanges = static_cast<int>(Count(f.Kinds(), K::Tempo));
    EXPECT_EQ(tempoChanges, 2);  // the two edits, nothing from the player
    EXPECT_EQ(f.session->KnownBpm(), 150);

    // A tempo that comes from elsewhere (here the master's parameter set as
    // a pattern or the Parameters dialog would) is news.
    f.ClearChanges();
    // 0x60 is set on the master's tempo parameter, bypassing the transport.
    f.session->Parameters().SetValue(f.Master(), ParameterGroupGlobal, 0, 1, 0x60);
    f.RenderTick();
    f.session->Pump();
    auto tempo = std::find_if(f.changes.begin(), f.changes.end(), [](auto& c) { return c.kind == K::Tempo; });
    ASSERT_NE(tempo, f.changes.end());
    EXPECT_EQ(tempo->a, 0x60);

    // Master volume: the edit, then the player's gain at the next tick.
    f.ClearChanges();
    // 16 * 512 = 8192.
    transport.SetMasterVolume(16 * 512);
    EXPECT_EQ(f.Kinds(), std::vector<K>{K::MasterVolume});
    f.RenderTick();
    // The player takes the gain converted from the volume at its next tick.
    EXPECT_FLOAT_EQ(f.session->Playback().masterAmp.load(), MasterVolumeToAmp(16 * 512));
    f.ClearChanges();
    f.session->Pump();
    // The player's confirmation of the volume is not told again.
    EXPECT_FALSE(Has(f.Kinds(), K::MasterVolume));
}

TEST(SessionTransport, PumpTellsPositionPlayStatePeaksAndTheValueRefresh)
{
    SessionFixture f;
    CHostMachine* probe = f.Add("Test Probe", "Probe");
    ASSERT_TRUE(f.session->Machines().Connect(probe, f.Master(), ConnectionPanCentre));
    f.session->Transport().Play();
    // 40 callbacks of 256 frames give the player time to move, refresh values and meter the probe.
    for (int i = 0; i < 40; ++i)
        f.Render();
    f.ClearChanges();
    f.session->Pump();
    std::vector<K> kinds = f.Kinds();
    EXPECT_TRUE(Has(kinds, K::PlayPosition));
    EXPECT_TRUE(Has(kinds, K::ParameterValues));
    auto peaks = std::find_if(f.changes.begin(), f.changes.end(), [](auto& c) { return c.kind == K::Peaks; });
    ASSERT_NE(peaks, f.changes.end());
    EXPECT_GT(peaks->a, 0);
    // Pausing tells the play state at once, with 0 for not playing.
    f.session->Transport().Pause();
    EXPECT_EQ(f.changes.back().kind, K::PlayState);
    EXPECT_EQ(f.changes.back().a, 0);
}

// Given to save and load with nothing of CSongFileUi overridden.
struct QuietUi : CSongFileUi {};

TEST(SessionSong, ClearAndLoadTellEveryViewAndForgetEditorState)
{
    SessionFixture f;
    CHostMachine* probe = f.Add("Test Probe", "Probe", 0.25f, 0.5f);
    CHostMachine* effect = f.Add("Test Effect", "Effect");
    ASSERT_TRUE(f.session->Machines().Connect(probe, effect, ConnectionPanCentre));
    ASSERT_TRUE(f.session->Machines().Connect(effect, f.Master(), ConnectionPanCentre));
    f.session->Transport().SetTempo(140, 6);
    // Creates editor state for the probe so the clear can be seen to forget it.
    f.session->EditorStates().Of(probe);
    // The process id keeps runs at the same time from sharing a file.
    std::string path = std::filesystem::temp_directory_path() / ("session-test-" + std::to_string(getpid()) + ".qsn");
    QuietUi ui;
    ASSERT_TRUE(f.session->SaveSong(path, ui));

    f.ClearChanges();
    ASSERT_TRUE(f.session->ClearSong());
    EXPECT_EQ(f.Song().Machines().size(), 1u);
    // The probe and the effect are removed; the master stays.
    EXPECT_EQ(Count(f.Kinds(), K::MachineRemoving), 2);
    EXPECT_TRUE(Has(f.Kinds(), K::SongCleared));
    EXPECT_EQ(f.session->EditorStates().Find(probe), nullptr);
    EXPECT_EQ(f.session->KnownBpm(), DefaultBeatsPerMinute);

    f.ClearChanges();
    ASSERT_TRUE(f.session->LoadSong(path, ui));
    EXPECT_EQ(f.Kinds().back(), K::SongLoaded);
    // The master and the two saved machines, with the saved tempo below.
    ASSERT_EQ(f.Song().Machines().size(), 3u);
    EXPECT_EQ(f.session->KnownBpm(), 140);
    EXPECT_EQ(f.session->KnownTpb(), 6);
    CHostMachine* loaded = f.Song().FindMachine("Probe");
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->x, 0.25f);
    std::filesystem::remove(path);
}

TEST(SessionMidi, ControllersMovedForLearningArriveOnTheStream)
{
    SessionFixture f;
    platform::FakeMidiIn* fake = f.OpenFakeMidiInput();
    ASSERT_NE(fake, nullptr);
    // 0xB3 is a MIDI control change on zero-based channel 3, for controller 7 with value 100.
    ASSERT_TRUE(fake->Deliver(0xB3, 7, 100));
    // The input is handled on another thread; this waits for it before draining.
    ASSERT_TRUE(f.session->MidiInput()->WaitUntilHandled(std::chrono::seconds(10)));
    f.ClearChanges();
    // Cleared first, so only what the drain delivers is checked.
    f.session->Changes().Drain();
    ASSERT_EQ(f.Kinds(), std::vector<K>{K::MidiController});
    // The controller is told in a, the channel in b and the value in c.
    EXPECT_EQ(f.changes[0].a, 7);
    EXPECT_EQ(f.changes[0].b, 3);
    EXPECT_EQ(f.changes[0].c, 100);
}

}  // namespace
