// Three patterns arranged on two tracks with the sequence editor's keys and
// played by the player, tick by tick as a driver thread would run it: the
// machines get the rows in order, the loop repeats and the song end wraps.
#include "SeqTestSupport.h"

#include "core/edits/TransportEdits.h"

#include <gtest/gtest.h>

namespace {

constexpr int Global = ParameterGroupGlobal;
// The State byte each test machine reports as its level.
constexpr int ProbeLevel = 1;  // "Test Probe": Level
constexpr int WordsLevel = 2;  // "Test Words": Mode

struct ArrangeCase {
    const char* what;
    const char* loopKeys;  // typed with the cursor at 8 on track 1
    std::vector<int> setLoop;  // or set by the edits afterwards
    std::vector<int> probe;    // the probe's level after each tick
    std::vector<int> words;    // the other machine's, from the third tick on
};

TEST(SeqArrangement, ThreePatternsOnTwoTracksPlayTheirRowsInOrder)
{
    const ArrangeCase cases[] = {
        {"the loop from 0 to the song end at 8", "^E ^E", {},
         {1, 2, 3, 4, 11, 12, 12, 12, 1, 2, 3, 4, 11, 12, 12, 12},
         {21, 22, 23, 24, 21, 22, 23, 24, 21, 22, 23, 24, 21, 22}},
        // The song starts at the loop start: "c" at 2 never plays, "c" at
        // 6 does and goes on across the loop.
        {"the loop from 4 to 8", "^E ^E Up Up ^B", {}, {11, 12, 12, 12, 11, 12, 12, 12, 11, 12},
         {21, 22, 23, 24, 21, 22, 23, 24}},
        // Past the song end the song starts again from 0.
        {"the song end before the loop end", "", {0, 16, 6}, {1, 2, 3, 4, 11, 12, 12, 1, 2, 3, 4, 11, 12, 12},
         {21, 22, 23, 24, 21, 22, 23, 21, 22, 23, 24, 21}},
    };
    for (const ArrangeCase& c : cases) {
        SCOPED_TRACE(c.what);
        SeqFixture f;
        CHostMachine* probe = f.WithPatterns("Test Probe", "probe", {"a", "b"});
        CHostMachine* words = f.WithPatterns("Test Words", "words", {"c"});
        ASSERT_TRUE(f.session->Machines().Connect(probe, f.Master(), ConnectionPanCentre));
        ASSERT_TRUE(f.session->Machines().Connect(words, f.Master(), ConnectionPanCentre));
        // "a": levels 1..4, "b": 11, 12, "c": 21..24, one row each.
        CPatternEdits& cells = f.session->Patterns();
        for (int r = 0; r < 4; ++r) {
            ASSERT_TRUE(cells.SetValue(probe->patterns.at("a"), r, Global, 0, ProbeLevel, 1 + r));
            ASSERT_TRUE(cells.SetValue(words->patterns.at("c"), r, Global, 0, WordsLevel, 21 + r));
        }
        ASSERT_TRUE(cells.SetValue(probe->patterns.at("b"), 0, Global, 0, ProbeLevel, 11));
        ASSERT_TRUE(cells.SetValue(probe->patterns.at("b"), 1, Global, 0, ProbeLevel, 12));

        // Step 2: "a" at 0, "b" at 4 on the probe's track; "c" at 2 and 6.
        f.editor->AddTrack(probe);
        f.editor->AddTrack(words);
        f.editor->SetStep(2);
        f.Keys("'0 Down '1 PgUp Right Down '0 Down '0");
        ASSERT_EQ(f.Events(0), "0:a 4:b");
        ASSERT_EQ(f.Events(1), "2:c 6:c");
        ASSERT_EQ(f.editor->CursorPosition(), 8);
        f.Keys(c.loopKeys);
        if (!c.setLoop.empty())
            f.Edits().SetLoop(c.setLoop[0], c.setLoop[1], c.setLoop[2]);

        f.session->Transport().Play();
        std::vector<int> probeLevels;
        std::vector<int> wordsLevels;
        for (size_t tick = 0; tick < c.probe.size(); ++tick) {
            f.RenderTick();
            probeLevels.push_back(ProbeOf("Test Probe").level);
            if (tick >= 2 && wordsLevels.size() < c.words.size())
                wordsLevels.push_back(ProbeOf("Test Words").level);
        }
        EXPECT_EQ(probeLevels, c.probe);
        EXPECT_EQ(wordsLevels, c.words);
    }
}

}  // namespace
