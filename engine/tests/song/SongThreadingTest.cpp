// Editor-side edits under the song lock while a player thread ticks the song
// and renders through the graph, and a third thread sets values by hand.
// Run under the thread checker: no race, no deadlock, every edit applied.
#include "pattern/Pattern.h"
#include "support/PlayerThread.h"
#include "support/SongTestMachines.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using songtest::PlayerThread;
using songtest::TestSong;

TEST(SongThreading, EditsUnderTheLockWhileThePlayerTicksAndRenders)
{
    TestSong t;
    CHostMachine* keep = t.Probe("keep");
    CHostMachine* fx = t.Effect("fx");
    ASSERT_TRUE(ConnectMachines(keep, fx, ConnectionPanCentre));
    ASSERT_TRUE(ConnectMachines(fx, t.Master(), ConnectionPanCentre));
    CPattern* k = keep->NewPattern("k", 8);
    ASSERT_NE(k, nullptr);
    // The player hands these rows to keep while byHand sets the same parameter without the lock,
    // so both paths write one value at the same time.
    for (int r = 0; r < 8; ++r)
        *k->GetValuePtr(r, ParameterGroupGlobal, 0, 1) = static_cast<uint8_t>(r);  // State "Level"
    ASSERT_TRUE(t.song.AddTrack(keep)->SetEvent(0, "k", true));
    t.song.Play();

    PlayerThread player(t.song);
    std::atomic<bool> done{false};
    // Cycles v through 0 to 199 until done is set, racing the player's ticks.
    std::thread byHand([&] {
        for (int v = 0; !done; v = (v + 1) % 200)
            keep->SetParameterValue(ParameterGroupGlobal, 0, 1, v);
    });
    player.WaitForTicks(10);

    std::vector<CHostMachine*> dynamic;
    // A fixed seed gives the same edits on each run, so a step number reported by the trace can be
    // replayed.
    std::mt19937 random(2024);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    int named = 0;
    int edits = 0;
    for (int step = 0; step < 1500; ++step) {
        SCOPED_TRACE("step " + std::to_string(step));
        ASSERT_TRUE(t.song.Lock());
        // keep is always a candidate, so some is never null even with no dynamic machine. Cases 2
        // and 7 pass keep over, keeping its link to fx and its pattern k.
        std::vector<CHostMachine*> players = dynamic;
        players.push_back(keep);
        CHostMachine* some = players[pick(players.size())];
        switch (pick(8)) {
        case 0: {  // a new machine with a pattern, connected
            // named only grows, so each machine name made here and each pattern name made in the
            // default case is new.
            CHostMachine* machine = t.Probe("d" + std::to_string(named++));
            ASSERT_NE(machine, nullptr);
            ASSERT_NE(machine->NewPattern("a", 1 + static_cast<int>(pick(8))), nullptr);
            EXPECT_TRUE(ConnectMachines(machine, pick(2) ? fx : t.Master(), ConnectionPanCentre));
            dynamic.push_back(machine);
            break;
        }
        case 1:  // a machine removed, with its tracks
            if (!dynamic.empty()) {
                size_t i = pick(dynamic.size());
                EXPECT_TRUE(t.song.RemoveMachine(dynamic[i]));
                // dynamic must drop the removed machine so no later step picks a machine that is
                // no longer in the song.
                dynamic.erase(dynamic.begin() + static_cast<long>(i));
            }
            break;
        case 2:  // connect or disconnect
            if (some != keep) {
                if (some->HasOutputTo(fx))
                    EXPECT_TRUE(DisconnectMachines(some, fx));
                else
                    EXPECT_TRUE(ConnectMachines(some, fx, ConnectionPanCentre));
            }
            break;
        case 3: {  // a new track playing one of the machine's patterns
            CSeqTrack* track = t.song.AddTrack(some);
            ASSERT_NE(track, nullptr);
            if (!some->patterns.empty()) {
                EXPECT_TRUE(track->SetEvent(static_cast<int>(pick(16)), some->patterns.begin()->first.c_str(),
                                            pick(2) != 0));
            }
            break;
        }
        case 4: {  // events set, cleared, inserted and deleted
            if (t.song.Tracks().empty())
                break;
            CSeqTrack& track = *t.song.Tracks()[pick(t.song.Tracks().size())];
            const auto& patterns = track.GetMachine()->patterns;
            int position = static_cast<int>(pick(16));
            if (!patterns.empty()) {
                EXPECT_TRUE(track.SetEvent(position, patterns.begin()->first.c_str(), pick(2) != 0));
            }
            EXPECT_TRUE(track.SetEvent(static_cast<int>(pick(16)), pick(2) ? SeqMuteText : SeqBreakText, false));
            EXPECT_TRUE(track.InsertRows(static_cast<int>(pick(static_cast<size_t>(track.GetEventCount()))), 2));
            EXPECT_TRUE(track.DeleteRows(static_cast<int>(pick(static_cast<size_t>(track.GetEventCount()))), 2));
            EXPECT_TRUE(track.SetEvent(static_cast<int>(pick(16)), nullptr, false));
            break;
        }
        case 5:  // a pattern resized
            for (auto& [name, pattern] : some->patterns)
                EXPECT_TRUE(pattern->SetLength(static_cast<int>(pick(12))));
            break;
        case 6:  // the first and the last track swapped, then a track deleted
            if (!t.song.Tracks().empty()) {
                // Swap and delete happen in one locked step, so the player never sees the order in
                // between.
                EXPECT_TRUE(t.song.SwapTracks(0, static_cast<int>(t.song.Tracks().size()) - 1));
                EXPECT_TRUE(t.song.DeleteTrack(static_cast<int>(pick(t.song.Tracks().size()))));
            }
            break;
        default:  // a pattern made or removed
            if (some == keep)
                break;
            if (some->patterns.size() > 1)
                EXPECT_TRUE(some->RemovePattern(std::prev(some->patterns.end())->second));
            else
                EXPECT_NE(some->NewPattern("p" + std::to_string(named++), 4), nullptr);
            break;
        }
        ++edits;
        t.song.Unlock();
        // Every eighth step waits for one more player callback, so the player gets the lock
        // between edits and is not starved by this loop.
        if (step % 8 == 0)
            player.WaitForCallbacks(1);
    }
    done = true;
    byHand.join();
    // The count shows every step got past its ASSERTs, any of which would have ended the test
    // early.
    EXPECT_EQ(edits, 1500);

    // What the edits left is whole.
    ASSERT_TRUE(t.song.Lock());
    // Under the lock: removed machines must have taken their tracks along, and removed patterns
    // their events, so no track or event refers to something gone.
    for (const auto& track : t.song.Tracks()) {
        CHostMachine* machine = track->GetMachine();
        EXPECT_NE(std::find(t.song.Machines().begin(), t.song.Machines().end(), machine), t.song.Machines().end());
        for (const SeqEvent& event : track->Events())
            EXPECT_TRUE(event.IsEmpty() || event.IsSpecial() || machine->patterns.count(event.name) == 1);
    }
    // Connects, disconnects and removals must have kept each pattern's input columns equal in
    // number to its machine's inputs.
    for (CHostMachine* machine : t.song.Machines()) {
        for (const auto& [name, pattern] : machine->patterns)
            EXPECT_EQ(pattern->GetColumnCount(ParameterGroupInput), machine->GetInputCount());
    }
    t.song.Unlock();
    // With the lock given back, five more ticks show that no edit left the player stuck.
    unsigned ticked = player.Ticks();
    player.WaitForTicks(ticked + 5);
}

}  // namespace
