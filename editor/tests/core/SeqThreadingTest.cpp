// The sequence edited through the editor's keys, clicks and commands while a
// driver thread plays it: events placed, cleared, inserted and deleted,
// tracks added, deleted and reordered, the loop and the play position moved,
// and the play line read meanwhile. Run under ThreadSanitizer.
#include "SeqTestSupport.h"

#include "core/edits/TransportEdits.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(SeqThreading, TheSequenceIsEditedWhileThePlayerPlaysIt)
{
    SeqFixture f;
    CHostMachine* probe = f.WithPatterns("Test Probe", "probe", {"00", "01"}, 2);
    CHostMachine* effect = f.WithPatterns("Test Effect", "fx", {"00"}, 3);
    ASSERT_TRUE(f.session->Machines().Connect(probe, effect, ConnectionPanCentre));
    ASSERT_TRUE(f.session->Machines().Connect(effect, f.Master(), ConnectionPanCentre));
    f.editor->AddTrack(probe);
    f.editor->AddTrack(effect);
    f.editor->SetStep(1);
    f.Edits().SetLoop(0, 8, 8);
    f.session->Transport().Play();

    DriverThread driver(f);

    std::mt19937 random(20261216);
    const char* script[] = {"'0", "'1", "'.", "'-", "',", "'_", "Space", "Ins", "Del", "Up",  "Down", "Right",
                            "Left", "^Right", "^Left", "^Down", "^Up", "^B", "^E", "PgUp"};
    const unsigned start = driver.Ticks();
    for (int step = 0; step < 3000; ++step) {
        switch (random() % 8) {
        case 0:
            f.editor->OnLButtonDown(static_cast<int>(random() % 200), seqgrid::RowY(static_cast<int>(random() % 10)));
            break;
        case 1:
            if (random() % 4 == 0) {
                f.editor->AddTrack(random() % 2 ? probe : effect);
            } else if (f.editor->TrackCount() > 1) {
                f.editor->DeleteTrack();
            }
            break;
        case 2:
            f.session->Pump();
            break;
        default:
            f.Keys(script[random() % std::size(script)]);
            break;
        }
        // The cursor stays near the loop, where the player is.
        if (f.editor->CursorPosition() > 12)
            f.Keys("PgUp");
    }
    // The player went on playing all the while.
    driver.WaitForTicks(start + 4);
    driver.Stop();
    EXPECT_GE(driver.Ticks(), start + 4);
    EXPECT_GE(f.editor->TrackCount(), 1);
    EXPECT_LT(f.editor->CursorTrack(), f.editor->TrackCount());
    EXPECT_TRUE(f.session->ClearSong());
    EXPECT_EQ(f.editor->TrackCount(), 0);
}

}  // namespace
