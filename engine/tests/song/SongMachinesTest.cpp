// Making and removing machines, clearing the song, stopping it.
#include "../support/RecordingNotify.h"
#include "pattern/Pattern.h"
#include "support/SongTestMachines.h"

#include <gtest/gtest.h>

namespace {

using songtest::TestSong;

TEST(SongMachines, NewMachineNeedsAFreshNameAndAKnownType)
{
    RecordingNotify notify;
    TestSong t({.notify = &notify});
    CHostMachine* probe = t.Probe("Lead");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(TestSong::ProbeOf(probe).inits, 1);
    EXPECT_EQ(TestSong::ProbeOf(probe).seen.size(), 1u);  // the first tick of a new machine
    EXPECT_EQ(t.song.FindMachine("lEAD"), probe);

    EXPECT_EQ(t.Probe("LEAD"), nullptr);
    EXPECT_EQ(t.Probe(""), nullptr);
    EXPECT_EQ(notify.Texts(), (std::vector<std::string>{InvalidMachineNameText, InvalidMachineNameText}));
    EXPECT_EQ(t.song.NewMachine("NoSuchType", "x"), nullptr);
    EXPECT_EQ(notify.Texts().size(), 2u);
    // One master only, always first.
    EXPECT_EQ(t.song.CreateMachine("Master", "Master2"), nullptr);
    ASSERT_EQ(t.song.Machines().size(), 2u);
    EXPECT_EQ(t.song.Machines().front()->GetType(), MachineKindMaster);
}

// A sequence editor as the editor has one: it deletes the tracks of a
// machine that goes away, if any are left.
struct SequenceEditor : CEditorNotify {
    CSong* song = nullptr;
    int tracksFound = 0;
    int deletions = 0;
    void MachineDeleted(CHostMachine& machine) override
    {
        ++deletions;
        for (int i = static_cast<int>(song->Tracks().size()) - 1; i >= 0; --i) {
            if (song->Tracks()[static_cast<size_t>(i)]->GetMachine() == &machine) {
                ++tracksFound;
                song->DeleteTrack(i);
            }
        }
    }
};

void RemoveAPlayingMachine(TestSong& t)
{
    CHostMachine* lead = t.Probe("lead");
    CHostMachine* bass = t.Probe("bass");
    CHostMachine* effect = t.Effect("fx");
    ASSERT_TRUE(ConnectMachines(lead, effect, ConnectionPanCentre));
    ASSERT_TRUE(ConnectMachines(effect, t.Master(), ConnectionPanCentre));
    ASSERT_TRUE(ConnectMachines(bass, t.Master(), ConnectionPanCentre));
    CPattern* fxPattern = effect->NewPattern("fx", 4);
    ASSERT_TRUE(lead->NewPattern("a", 4) && bass->NewPattern("b", 4) && fxPattern);
    // A connection made and removed again leaves its column detached.
    ASSERT_TRUE(ConnectMachines(bass, effect, ConnectionPanCentre));
    ASSERT_TRUE(DisconnectMachines(bass, effect));
    ASSERT_EQ(fxPattern->DetachedColumns().size(), 1u);
    ASSERT_TRUE(t.song.AddTrack(lead)->SetEvent(0, "a", true));
    ASSERT_TRUE(t.song.AddTrack(bass)->SetEvent(0, "b", true));
    ASSERT_TRUE(t.song.AddTrack(lead)->SetEvent(0, "a", false));
    t.song.Play();
    t.TickOnce();
    t.TickOnce();

    EXPECT_FALSE(t.song.RemoveMachine(t.Master()));
    EXPECT_TRUE(t.song.RemoveMachine(lead));
    EXPECT_FALSE(t.song.RemoveMachine(lead));
    ASSERT_EQ(t.song.Tracks().size(), 1u);
    EXPECT_EQ(t.song.Tracks()[0]->GetMachine(), bass);
    EXPECT_EQ(t.song.Machines().size(), 3u);
    // The effect's pattern lost the removed machine's input, and keeps no
    // column for it: a machine made later at its address finds none. The
    // column of a source still there stays, for its reconnection.
    EXPECT_EQ(effect->GetInputCount(), 0);
    EXPECT_EQ(fxPattern->GetColumnCount(ParameterGroupInput), 0);
    ASSERT_EQ(fxPattern->DetachedColumns().size(), 1u);
    EXPECT_EQ(fxPattern->DetachedColumns()[0]->source, bass);
    for (int i = 0; i < 8; ++i)
        t.TickOnce();
    EXPECT_EQ(t.song.Tracks()[0]->GetPlayState(), SeqPlayLooped);
}

TEST(SongMachines, RemovingAMachineTakesItsTracksAlongEvenWhileTheyPlay)
{
    {
        SCOPED_TRACE("no editor");
        TestSong t;
        RemoveAPlayingMachine(t);
    }
    {
        SCOPED_TRACE("with a sequence editor");
        SequenceEditor editor;
        TestSong t({.notify = &editor});
        editor.song = &t.song;
        RemoveAPlayingMachine(t);
        EXPECT_EQ(editor.deletions, 1);
        EXPECT_EQ(editor.tracksFound, 0);  // the song had taken them already
    }
}

TEST(SongMachines, NewSongLeavesTheMasterAloneWithDefaults)
{
    TestSong t;
    CHostMachine* probe = t.Probe("p");
    ASSERT_TRUE(ConnectMachines(probe, t.Master(), ConnectionPanCentre));
    ASSERT_TRUE(t.Master()->NewPattern("m", 4) && probe->NewPattern("a", 4));
    ASSERT_TRUE(t.song.AddTrack(t.Master())->SetEvent(0, "m", true));
    ASSERT_TRUE(t.song.GetWaveTable().AllocWave(3, 100, "wave"));
    t.song.loopStart = 2;
    t.song.loopEnd = 40;
    t.song.songEnd = 50;
    t.song.position = 9;
    t.song.infoText = "notes";
    t.song.Play();
    t.TickOnce();

    ASSERT_TRUE(t.song.NewSong());
    ASSERT_EQ(t.song.Machines().size(), 1u);
    EXPECT_EQ(t.Master()->GetType(), MachineKindMaster);
    EXPECT_TRUE(t.Master()->patterns.empty());
    EXPECT_EQ(t.Master()->GetInputCount(), 0);
    EXPECT_TRUE(t.song.Tracks().empty());
    EXPECT_EQ(t.song.GetWaveTable().Wave(3), nullptr);
    EXPECT_EQ(t.song.loopStart.load(), 0);
    EXPECT_EQ(t.song.loopEnd.load(), 16);
    EXPECT_EQ(t.song.songEnd.load(), 16);
    EXPECT_EQ(t.song.position.load(), 0);
    EXPECT_TRUE(t.song.infoText.empty());
    EXPECT_FALSE(t.song.IsPlaying());
    // Silent until Play, and always counted as modified.
    EXPECT_TRUE(t.song.OutputHeld());
    EXPECT_TRUE(t.song.IsModified());
    t.song.Play();
    EXPECT_FALSE(t.song.OutputHeld());
}

TEST(SongMachines, StopWithWaitingReturnsWithNoPlayerRunning)
{
    TestSong t;
    CHostMachine* probe = t.Probe("p");
    t.song.Play();
    t.song.Stop(true);
    EXPECT_FALSE(t.song.IsPlaying());
    EXPECT_TRUE(t.song.OutputHeld());
    EXPECT_EQ(TestSong::ProbeOf(probe).stops, 1);

    // A player that answered once and then stopped calling back (device
    // gone): the wait is bounded and still ends.
    t.song.Play();
    EXPECT_FALSE(t.song.PlayerOutputHeld());
    t.song.Stop(true);
    EXPECT_TRUE(t.song.OutputHeld());
    EXPECT_TRUE(t.song.PlayerOutputHeld());
    EXPECT_EQ(TestSong::ProbeOf(probe).stops, 2);
}

}  // namespace
