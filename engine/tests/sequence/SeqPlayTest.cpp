// Sequence tracks playing their patterns into machines as the song ticks.
#include "pattern/Pattern.h"
#include "sequence/SeqTrack.h"
#include "support/SongTestMachines.h"

#include <gtest/gtest.h>

namespace {

using songtest::TestSong;

// One event to place on the track; text is a pattern name or a special such as <break>, <mute> or
// <thru>.
struct Event {
    int position;
    const char* text;
    bool loop;
};

// One playing case. notes has one entry per tick, taken from the first global value of the row the
// probe saw. states has one digit of GetSequenceState per tick; in the cases below, 1 follows a
// mute and 2 a thru.
struct PlayCase {
    const char* what;
    std::vector<Event> events;
    std::vector<int> notes;   // the global note the machine gets at each tick
    std::string states;       // the machine's sequence state after each tick
    int finalPlayState;
};

// A generator playing "four" (notes 0x11..0x14 in rows 0..3) into the master.
class SeqPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        probe = t.Probe("p");
        ASSERT_TRUE(ConnectMachines(probe, t.Master(), ConnectionPanCentre));
        four = probe->NewPattern("four", 4);
        ASSERT_NE(four, nullptr);
        for (int r = 0; r < 4; ++r)
            *four->GetValuePtr(r, ParameterGroupGlobal, 0, 0) = static_cast<uint8_t>(0x11 + r);
        track = t.song.AddTrack(probe);
        ASSERT_NE(track, nullptr);
    }

    TestSong t;
    CHostMachine* probe = nullptr;
    CPattern* four = nullptr;
    CSeqTrack* track = nullptr;
};

TEST_F(SeqPlay, PatternsBreaksMutesAndPassThrough)
{
    // Tick k plays position k - 1. In the looped case, four restarts at tick 5 and the event at 6
    // starts it once more, giving 0x11 and 0x12 at ticks 7 and 8 and ending in SeqPlayOnce. In the
    // mute case, the mute at 2 gives state 1 and silence from tick 3 until the pattern at 5 plays
    // at tick 6, which also returns the state to 0. In the last case, thru at 1 sets state 2 from
    // tick 2, and the break at 3 resets it at tick 4.
    const PlayCase cases[] = {
        {"once plays its rows and then leaves the machine alone", {{0, "four", false}},
         {0x11, 0x12, 0x13, 0x14, 0, 0, 0, 0}, "00000000", SeqPlayIdle},
        {"looped repeats until the next event", {{0, "four", true}, {6, "four", false}},
         {0x11, 0x12, 0x13, 0x14, 0x11, 0x12, 0x11, 0x12}, "00000000", SeqPlayOnce},
        {"break stops the pattern", {{0, "four", true}, {2, "<break>", false}}, {0x11, 0x12, 0, 0, 0, 0, 0, 0},
         "00000000", SeqPlayIdle},
        {"mute holds until the next pattern", {{0, "four", true}, {2, "<mute>", false}, {5, "four", false}},
         {0x11, 0x12, 0, 0, 0, 0x11, 0x12, 0x13}, "00111000", SeqPlayOnce},
        {"thru, then break back to normal", {{1, "<thru>", false}, {3, "<break>", false}}, {0, 0, 0, 0, 0, 0, 0, 0},
         "02200000", SeqPlayIdle},
    };
    for (const PlayCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Deleting and re-adding the track drops the previous case's events; stopping and
        // rewinding makes each case play from position 0.
        ASSERT_TRUE(t.song.DeleteTrack(0));
        track = t.song.AddTrack(probe);
        for (const Event& e : c.events)
            ASSERT_TRUE(track->SetEvent(e.position, e.text, e.loop));
        t.song.Stop(false);
        t.song.position = 0;
        t.song.Play();
        // Clears what earlier cases delivered, so seen holds exactly one row per tick of this
        // case, with 0 where no pattern row played.
        TestSong::ProbeOf(probe).seen.clear();
        std::string states;
        for (size_t i = 0; i < c.notes.size(); ++i) {
            t.TickOnce();
            states += static_cast<char>('0' + probe->GetSequenceState());
        }
        std::vector<int> notes;
        for (const auto& row : TestSong::ProbeOf(probe).seen)
            notes.push_back(row[0]);
        EXPECT_EQ(notes, c.notes);
        EXPECT_EQ(states, c.states);
        EXPECT_EQ(track->GetPlayState(), c.finalPlayState);
        // Reset so that a mute or thru left by this case does not carry into the next one.
        probe->SetSequenceState(SequenceStateNormal);
    }
}

TEST_F(SeqPlay, StateValuesOfARowStayAndTheRowStartIsRecorded)
{
    *four->GetValuePtr(1, ParameterGroupGlobal, 0, 1) = 77;  // State "Level"
    *four->GetValuePtr(2, ParameterGroupTrack, 0, 0) = 33;   // State "Volume"
    ASSERT_TRUE(track->SetEvent(0, "four", true));
    t.song.Play();
    // Six ticks of the looped pattern play rows 0, 1, 2, 3, 0, 1. The state values written in the
    // first pass are still held afterwards.
    for (int i = 0; i < 6; ++i)
        t.TickOnce();
    EXPECT_EQ(probe->GetParameterValue(ParameterGroupGlobal, 0, 1), 77);
    EXPECT_EQ(probe->GetParameterValue(ParameterGroupTrack, 0, 0), 33);
    // Row 0 played at ticks 1 and 5.
    EXPECT_EQ(track->GetStartTick(), 5u);
    // Row 1 played at tick 6, so 2 is the row to come.
    EXPECT_EQ(track->GetRow(), 2);
    EXPECT_EQ(four->playingTrack.load(), track);
    // The pattern editor reads the mark: it goes with the track.
    ASSERT_TRUE(t.song.DeleteTrack(0));
    EXPECT_EQ(four->playingTrack.load(), nullptr);
}

TEST_F(SeqPlay, InputCellsSetAmpOnEffectsAndAmpAndPanOnTheMaster)
{
    CHostMachine* effect = t.Effect("fx");
    ASSERT_TRUE(DisconnectMachines(probe, t.Master()));
    ASSERT_TRUE(ConnectMachines(probe, effect, ConnectionPanCentre));
    ASSERT_TRUE(ConnectMachines(effect, t.Master(), ConnectionPanCentre));
    CPattern* fx = effect->NewPattern("fx", 2);
    CPattern* mix = t.Master()->NewPattern("mix", 2);
    ASSERT_TRUE(fx && mix);
    // 0x12342000 holds pan 0x1234 in the high half and amp 0x2000 in the low half. The effect's
    // input takes only the amp and keeps its centre pan, while the master's input takes both.
    fx->InputColumns()[0]->cells[0] = 0x12342000u;
    mix->InputColumns()[0]->cells[0] = 0x12342000u;
    mix->InputColumns()[0]->cells[1] = 0x1000FFFFu;  // pan only
    ASSERT_TRUE(t.song.AddTrack(effect)->SetEvent(0, "fx", false));
    ASSERT_TRUE(t.song.AddTrack(t.Master())->SetEvent(0, "mix", false));
    t.song.Play();
    t.TickOnce();
    CMachineConnection* intoEffect = *effect->FirstInput();
    CMachineConnection* intoMaster = *t.Master()->FirstInput();
    EXPECT_EQ(intoEffect->amp.load(), 0x2000);
    EXPECT_EQ(intoEffect->pan.load(), ConnectionPanCentre);
    EXPECT_EQ(intoMaster->amp.load(), 0x2000);
    EXPECT_EQ(intoMaster->pan.load(), 0x1234);
    // The second master cell, 0x1000FFFF, sets pan to 0x1000; its amp half FFFF leaves amp at
    // 0x2000.
    t.TickOnce();
    EXPECT_EQ(intoMaster->amp.load(), 0x2000);
    EXPECT_EQ(intoMaster->pan.load(), 0x1000);
}

TEST_F(SeqPlay, SwappedTracksWriteIntoTheirMachineInTheirNewOrder)
{
    // Two tracks of one machine write the same note: the later one wins.
    CPattern* low = probe->NewPattern("low", 4);
    ASSERT_NE(low, nullptr);
    for (int r = 0; r < 4; ++r)
        *low->GetValuePtr(r, ParameterGroupGlobal, 0, 0) = 0x21;
    ASSERT_TRUE(track->SetEvent(0, "four", true));
    CSeqTrack* second = t.song.AddTrack(probe);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(second->SetEvent(0, "low", true));
    t.song.Play();
    t.TickOnce();
    // At tick 1 both tracks write row 0, and the probe keeps 0x21 from low, the later track.
    EXPECT_EQ(TestSong::ProbeOf(probe).LastNote(), 0x21);

    ASSERT_TRUE(t.song.SwapTracks(0, 1));
    EXPECT_EQ(t.song.Tracks()[0].get(), second);
    EXPECT_EQ(t.song.Tracks()[1].get(), track);
    t.TickOnce();
    EXPECT_EQ(TestSong::ProbeOf(probe).LastNote(), 0x12) << "row 1 of four, now written last";
    // Each track goes on with its own pattern and row.
    EXPECT_EQ(track->GetRow(), 2);
    EXPECT_EQ(second->GetCurrentPattern(), low);

    // With two tracks, index 2 and negative indexes are out of range and refused.
    for (auto [a, b] : {std::pair{0, 2}, {-1, 0}, {1, -1}, {2, 2}})
        EXPECT_FALSE(t.song.SwapTracks(a, b)) << a << " " << b;
    EXPECT_TRUE(t.song.SwapTracks(1, 1)) << "a track swapped with itself stays";
    EXPECT_EQ(t.song.Tracks()[1].get(), track);
}

TEST_F(SeqPlay, RemovingAPlayingPatternLeavesTheTrackIdleAndItsEventsEmpty)
{
    // Both tracks play four when it is removed. Each goes idle and loses its current pattern, and
    // every event naming four becomes empty while the track keeps its 9 positions. With the event
    // at 8 emptied as well, ten more ticks deliver only note 0.
    ASSERT_TRUE(track->SetEvent(0, "four", true));
    ASSERT_TRUE(track->SetEvent(8, "four", false));
    CSeqTrack* other = t.song.AddTrack(probe);
    ASSERT_TRUE(other->SetEvent(0, "four", true));
    t.song.Play();
    t.TickOnce();
    t.TickOnce();
    ASSERT_EQ(track->GetCurrentPattern(), four);
    ASSERT_TRUE(probe->RemovePattern(four));
    for (CSeqTrack* each : {track, other}) {
        EXPECT_EQ(each->GetPlayState(), SeqPlayIdle);
        EXPECT_EQ(each->GetCurrentPattern(), nullptr);
        EXPECT_EQ(each->GetEvent(0), nullptr);
    }
    EXPECT_EQ(track->GetEventCount(), 9);
    EXPECT_EQ(track->GetEvent(8), nullptr);
    for (int i = 0; i < 10; ++i)
        t.TickOnce();
    EXPECT_EQ(TestSong::ProbeOf(probe).LastNote(), 0);
}

}  // namespace
