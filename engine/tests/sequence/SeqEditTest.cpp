// Sequence edits at the edges: position 0, the upper bound, negative
// positions and positions past the end of the events.
#include "sequence/SeqTrack.h"
#include "support/SongTestMachines.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using songtest::TestSong;

// One edit applied to a fresh track. accepted is the expected return of edit, and filled lists the
// positions holding a non-empty event, so a moved or cleared event shows as a changed position.
struct EditCase {
    const char* what;
    std::function<bool(CSeqTrack&)> edit;
    bool accepted;
    int size;                 // event count afterwards
    std::vector<int> filled;  // positions that hold an event afterwards
};

// Clearing does not shorten the track in these cases: clearing past the end or clearing the last
// event keeps 6 events. Unknown pattern or special names are refused and leave the track
// unchanged.
TEST(SeqEdit, EditsAtTheEdges)
{
    // Every case starts from a track with "a" at 2 and "b" (looped) at 5.
    const int last = MaxSequencePosition - 1;
    // The base track has 6 events (positions 0 to 5), so position 6 is the end, and inserting or
    // deleting there is refused. Setting an event beyond the end grows the track, to 101 events
    // for position 100. InsertRows(0, Max - 5) would reach 6 + Max - 5 = Max + 1 events and is
    // refused. InsertRows(3, Max - 6) reaches exactly Max and moves b to 5 + Max - 6 = last.
    // DeleteRows(3, 1000) is cut at the end, leaving 3 events.
    const EditCase cases[] = {
        {"event at 0", [](CSeqTrack& t) { return t.SetEvent(0, "a", false); }, true, 6, {0, 2, 5}},
        {"event at 100 on a short track", [](CSeqTrack& t) { return t.SetEvent(100, "a", false); }, true, 101,
         {2, 5, 100}},
        {"event at the last position", [=](CSeqTrack& t) { return t.SetEvent(last, "<mute>", false); }, true,
         MaxSequencePosition, {2, 5, last}},
        {"event past the last position", [=](CSeqTrack& t) { return t.SetEvent(last + 1, "a", false); }, false, 6,
         {2, 5}},
        {"negative position", [](CSeqTrack& t) { return t.SetEvent(-1, "a", false); }, false, 6, {2, 5}},
        {"clearing past the end", [](CSeqTrack& t) { return t.SetEvent(50, nullptr, false); }, true, 6, {2, 5}},
        {"clearing the last event keeps the length", [](CSeqTrack& t) { return t.SetEvent(5, "", false); }, true, 6,
         {2}},
        {"unknown pattern", [](CSeqTrack& t) { return t.SetEvent(1, "zz", false); }, false, 6, {2, 5}},
        {"unknown special", [](CSeqTrack& t) { return t.SetEvent(1, "<mix>", false); }, false, 6, {2, 5}},
        {"insert at the end", [](CSeqTrack& t) { return t.InsertRows(6, 3); }, false, 6, {2, 5}},
        {"insert at the last event moves it", [](CSeqTrack& t) { return t.InsertRows(5, 3); }, true, 9, {2, 8}},
        {"insert at 0", [](CSeqTrack& t) { return t.InsertRows(0, 1); }, true, 7, {3, 6}},
        {"insert at a negative position", [](CSeqTrack& t) { return t.InsertRows(-1, 1); }, false, 6, {2, 5}},
        {"insert a negative count", [](CSeqTrack& t) { return t.InsertRows(1, -4); }, false, 6, {2, 5}},
        {"insert past the upper bound", [](CSeqTrack& t) { return t.InsertRows(0, MaxSequencePosition - 5); }, false,
         6, {2, 5}},
        {"insert up to the upper bound", [](CSeqTrack& t) { return t.InsertRows(3, MaxSequencePosition - 6); }, true,
         MaxSequencePosition, {2, last}},
        {"delete past the end stops at the end", [](CSeqTrack& t) { return t.DeleteRows(3, 1000); }, true, 3, {2}},
        {"delete at 0", [](CSeqTrack& t) { return t.DeleteRows(0, 2); }, true, 4, {0, 3}},
        {"delete at the end", [](CSeqTrack& t) { return t.DeleteRows(6, 1); }, false, 6, {2, 5}},
        {"delete at a negative position", [](CSeqTrack& t) { return t.DeleteRows(-2, 3); }, false, 6, {2, 5}},
    };

    TestSong t;
    CHostMachine* probe = t.Probe("p");
    ASSERT_TRUE(probe->NewPattern("a", 4) && probe->NewPattern("b", 4));
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new track for each case, so every edit starts from the same two events.
        CSeqTrack track(probe);
        ASSERT_TRUE(track.SetEvent(2, "a", false));
        ASSERT_TRUE(track.SetEvent(5, "b", true));
        EXPECT_EQ(c.edit(track), c.accepted);
        EXPECT_EQ(track.GetEventCount(), c.size);
        std::vector<int> filled;
        // Reads Events() by index up to GetEventCount, which relies on the two agreeing.
        for (int p = 0; p < track.GetEventCount(); ++p) {
            if (!track.Events()[static_cast<size_t>(p)].IsEmpty())
                filled.push_back(p);
        }
        EXPECT_EQ(filled, c.filled);
    }
}

// InsertRows(1, 2) moves a from 1 to 3 and <thru> from 2 to 4. DeleteRows(0, 3) then drops
// positions 0 to 2, bringing them to 0 and 1. Both times they keep their name and loop flag, and
// <thru> is stored under SeqThruText.
TEST(SeqEdit, MovedEventsKeepTheirNamesAndLoopFlags)
{
    TestSong t;
    CHostMachine* probe = t.Probe("p");
    ASSERT_TRUE(probe->NewPattern("a", 4));
    CSeqTrack track(probe);
    ASSERT_TRUE(track.SetEvent(1, "a", true));
    ASSERT_TRUE(track.SetEvent(2, "<thru>", false));
    ASSERT_TRUE(track.InsertRows(1, 2));
    ASSERT_NE(track.GetEvent(3), nullptr);
    EXPECT_EQ(track.GetEvent(3)->name, "a");
    EXPECT_TRUE(track.GetEvent(3)->loop);
    EXPECT_EQ(track.GetEvent(4)->name, SeqThruText);
    ASSERT_TRUE(track.DeleteRows(0, 3));
    EXPECT_EQ(track.GetEvent(0)->name, "a");
    EXPECT_EQ(track.GetEvent(1)->name, SeqThruText);
}

}  // namespace
