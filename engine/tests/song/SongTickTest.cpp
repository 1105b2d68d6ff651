// The song's tick: which positions play with loop start, loop end and song end.
#include "pattern/Pattern.h"
#include "params/ValueRow.h"
#include "support/SongTestMachines.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using songtest::TestSong;

constexpr int Positions = 20;

// A generator whose track names, at every position p, a one-row pattern
// carrying p in its Word parameter: what the machine gets is the position played.
class SongTick : public ::testing::Test {
protected:
    void SetUp() override
    {
        probe = t.Probe("p");
        ASSERT_TRUE(ConnectMachines(probe, t.Master(), ConnectionPanCentre));
        CSeqTrack* track = t.song.AddTrack(probe);
        for (int p = 0; p < Positions; ++p) {
            std::string name = "at" + std::to_string(p);
            CPattern* pattern = probe->NewPattern(name, 1);
            ASSERT_NE(pattern, nullptr);
            WriteRowWord(pattern->GetValuePtr(0, ParameterGroupGlobal, 0, 2), p);
            ASSERT_TRUE(track->SetEvent(p, name.c_str(), false));
        }
    }

    std::vector<int> Play(int ticks)
    {
        TestSong::ProbeOf(probe).seen.clear();
        t.song.Play();
        for (int i = 0; i < ticks; ++i)
            t.TickOnce();
        std::vector<int> played;
        for (const auto& row : TestSong::ProbeOf(probe).seen)
            played.push_back(ReadRowWord(row.data() + 2));
        return played;
    }

    TestSong t;
    CHostMachine* probe = nullptr;
};

std::vector<int> Range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}

std::vector<int> Join(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(SongTick, PositionsPlayedWithLoopAndSongEnd)
{
    struct Case {
        int loopStart, loopEnd, songEnd, start;
        std::vector<int> played;
        unsigned loopStartTick;  // the tick count when loopStart last played
    } cases[] = {
        {0, 16, 16, 0, Join(Range(0, 15), {0, 1}), 17},
        {4, 8, 16, 0, {4, 5, 6, 7, 4, 5}, 5},
        {0, 16, 8, 0, Join(Range(0, 8), {0, 1}), 10},
        // Past the song end the position returns to 0 even when the loop
        // starts later; the loop start applies from the next tick.
        {4, 16, 8, 9, {0, 4, 5}, 2},
        {3, 6, 16, 10, {0, 3, 4, 5, 3}, 5},
        // A loop start typed below 0 never reaches the tracks.
        {-5, 8, 16, 0, Join(Range(0, 7), {0, 1}), 0},
        {0, 4, 2, 3, {0, 1, 2, 0}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.loopStart << ".." << c.loopEnd << " end " << c.songEnd << " from "
                                          << c.start);
        t.song.loopStart = c.loopStart;
        t.song.loopEnd = c.loopEnd;
        t.song.songEnd = c.songEnd;
        t.song.position = c.start;
        t.song.loopStartTick = 0;
        t.song.tickCounter = 0;
        EXPECT_EQ(Play(static_cast<int>(c.played.size())), c.played);
        EXPECT_EQ(t.song.loopStartTick.load(), c.loopStartTick);
    }
}

TEST_F(SongTick, ALoopEndingAtTheLargestPositionWrapsToItsStart)
{
    t.song.loopStart = 2;
    t.song.loopEnd = INT_MAX;
    t.song.songEnd = INT_MAX;
    t.song.position = INT_MAX;
    Play(1);
    EXPECT_EQ(t.song.position.load(), 2);
    EXPECT_EQ(Play(2), (std::vector<int>{2, 3}));
}

TEST_F(SongTick, StoppedSongKeepsItsPositionButStillHandsOverValues)
{
    t.song.position = 7;
    t.song.Stop(false);
    TestSong::ProbeOf(probe).seen.clear();
    probe->SetParameterValue(ParameterGroupGlobal, 0, 0, 0x41);
    t.TickOnce();
    t.TickOnce();
    EXPECT_EQ(t.song.position.load(), 7);
    const auto& seen = TestSong::ProbeOf(probe).seen;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0][0], 0x41);  // the value set by hand, once
    EXPECT_EQ(seen[1][0], 0);
    EXPECT_EQ(ReadRowWord(seen[0].data() + 2), 0xFFFF);  // no pattern row
}

}  // namespace
