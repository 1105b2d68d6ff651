// Pattern cells typed, shifted and written in blocks (the block operations
// and the clipboard) on the user-interface thread while a driver thread
// plays the very rows that change, and the play line read meanwhile; and
// the pattern's memory swapped under the player (lengths, tracks, input
// columns, large pastes): run under ThreadSanitizer.
#include "PatternTestSupport.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <random>
#include <string>
#include <thread>

namespace {

TEST(PatternThreading, CellsAreWrittenWhileThePlayerReadsThem)
{
    PatternFixture f;
    CMachineEdits& machines = f.session->Machines();
    CHostMachine* words = f.Add("Test Words", "Words");
    CHostMachine* tracker = f.Add("Vantrel Tracker", "Lead");
    CHostMachine* effect = f.Add("Test Effect", "Echo");
    ASSERT_TRUE(machines.Connect(words, effect, ConnectionPanCentre));
    ASSERT_TRUE(machines.Connect(effect, f.Master(), ConnectionPanCentre));
    ASSERT_TRUE(machines.Connect(tracker, f.Master(), ConnectionPanCentre));
    f.session->Parameters().SetTrackCount(words, 3);
    // Every machine plays a looped 4-row pattern: the rows change while
    // they are played, on every tick.
    std::vector<CPattern*> patterns;
    for (CHostMachine* machine : {words, tracker, effect, f.Master()}) {
        CPattern* pattern = f.Edits().NewPattern(machine, "00", 4);
        ASSERT_NE(pattern, nullptr);
        ASSERT_TRUE(f.Song().AddTrack(machine)->SetEvent(0, "00", true));
        patterns.push_back(pattern);
    }
    f.frame->ChooseMachine(f.frame->List(PatternFrameList::Machines).FindExact("Words"));
    f.editor.SetPattern("00");
    f.session->Transport().Play();

    DriverThread driver(f);

    std::mt19937 random(20260116);
    const char* keys = "zsxdqi12af0.";
    const unsigned start = driver.Ticks();
    for (int step = 0; step < 4000; ++step) {
        CPattern* pattern = patterns[random() % patterns.size()];
        int group = static_cast<int>(random() % 3);
        int columns = pattern->GetColumnCount(group);
        int params = pattern->GetParamCount(group);
        int row = static_cast<int>(random() % 4);
        switch (random() % 7) {
        case 0:
        case 1:
            if (columns > 0 && params > 0)
                f.Edits().SetValue(pattern, row, group, static_cast<int>(random() % columns),
                                   static_cast<int>(random() % params), static_cast<int>(random() % 0x10000));
            break;
        case 2:
            if (columns > 0)
                f.Edits().InsertRow(pattern, group, static_cast<int>(random() % columns), row);
            break;
        case 3:
            if (columns > 0)
                f.Edits().DeleteRow(pattern, group, static_cast<int>(random() % columns), row);
            break;
        case 4: {
            // The editor types into its pattern and moves about.
            char c = keys[random() % 12];
            int key = vkey::IsDigit(c) || (c >= 'a' && c <= 'z') ? std::toupper(c) : vkey::Other;
            f.editor.OnKey(PatternFixture::KeyOf(key, false, false, c));
            f.Press(random() % 2 ? vkey::Right : vkey::Up);
            break;
        }
        case 5:
            // Marks, values over the block, and the clipboard.
            switch (random() % 8) {
            case 0: f.Press('B', true, false); break;
            case 1: f.Press('E', true, false); break;
            case 2: f.Press('R', true, false); break;
            case 3: f.Press('I', true, false); break;
            case 4: f.Press(vkey::KeypadPlus, false, true); break;
            case 5: f.editor.Copy(); break;
            case 6: f.editor.Cut(); break;
            default: f.editor.Paste(); break;
            }
            break;
        default:
            f.session->Pump();
            f.editor.UpdatePlayLine();
            break;
        }
        if (step % 500 == 0)
            f.frame->NextMachine();
    }
    // The player went on playing all the while.
    driver.WaitForTicks(start + 4);
    driver.Stop();
    EXPECT_GE(driver.Ticks(), start + 4);
    f.session->Pump();
    EXPECT_TRUE(f.session->ClearSong());
    EXPECT_EQ(f.editor.Pattern(), nullptr);
}

// Every structural edit swaps memory made outside the song lock into the
// pattern the player is playing and frees the old memory after the lock:
// the player must never read either half-made or freed rows, and each edit
// keeps the values that stay.
TEST(PatternThreading, StructuralEditsSwapMemoryUnderThePlayer)
{
    PatternFixture f;
    CMachineEdits& machines = f.session->Machines();
    CHostMachine* words = f.Add("Test Words", "Words");
    CHostMachine* probe = f.Add("Test Probe", "Probe");
    CHostMachine* effect = f.Add("Test Effect", "Echo");
    ASSERT_TRUE(machines.Connect(words, effect, ConnectionPanCentre));
    ASSERT_TRUE(machines.Connect(effect, f.Master(), ConnectionPanCentre));
    CPattern* played = f.Edits().NewPattern(words, "00", 16);
    CPattern* mixed = f.Edits().NewPattern(effect, "00", 16);
    ASSERT_TRUE(played && mixed);
    ASSERT_TRUE(f.Song().AddTrack(words)->SetEvent(0, "00", true));
    ASSERT_TRUE(f.Song().AddTrack(effect)->SetEvent(0, "00", true));
    // Marks in the first row, which every length keeps.
    const int trackParam = played->GetParamCount(ParameterGroupTrack) - 1;
    ASSERT_TRUE(f.Edits().SetValue(played, 0, ParameterGroupTrack, 0, trackParam, 0x21));
    ASSERT_TRUE(f.Edits().SetValue(mixed, 0, ParameterGroupInput, 0, 0, 0x2000));
    f.session->Transport().Play();

    DriverThread driver(f);
    std::mt19937 random(20261216);
    const int lengths[] = {1, 4, 16, 700};
    for (int step = 0; step < 200; ++step) {
        switch (random() % 5) {
        case 0:
            ASSERT_TRUE(f.Edits().SetPatternLength(played, lengths[random() % 4]));
            ASSERT_TRUE(f.Edits().SetPatternLength(mixed, lengths[random() % 4]));
            break;
        case 1:
            f.session->Parameters().SetTrackCount(words, 1 + static_cast<int>(random() % 4));
            break;
        case 2:
            // A new column, or the detached one back.
            if (probe->HasOutputTo(effect))
                ASSERT_TRUE(machines.Disconnect(probe, effect));
            else
                ASSERT_TRUE(machines.Connect(probe, effect, ConnectionPanCentre));
            break;
        case 3: {
            // Larger than a block written under the lock: it goes in by a copy.
            std::vector<PatternCellWrite> cells;
            for (int r = 1; r < played->GetRowCount(); ++r)
                for (int t = 0; t < played->GetTrackColumnCount(); ++t)
                    for (int repeat = 0; repeat < 2; ++repeat)
                        cells.push_back({r, ParameterGroupTrack, t, trackParam, static_cast<int>(random() % 0x80)});
            ASSERT_TRUE(f.Edits().SetValues(played, cells, true));
            break;
        }
        default: {
            CPattern* copy = f.Edits().NewPatternCopy(played, "copy");
            ASSERT_NE(copy, nullptr);
            ASSERT_TRUE(f.Edits().RemovePattern(copy));
            break;
        }
        }
        EXPECT_EQ(f.Edits().Value(*played, 0, ParameterGroupTrack, 0, trackParam), 0x21);
        EXPECT_EQ(f.Edits().Value(*mixed, 0, ParameterGroupInput, 0, 0), 0x2000);
        // The player takes part between the edits.
        ASSERT_TRUE(driver.WaitForBlocks(1));
        if (step % 20 == 0)
            f.session->Pump();
    }
    driver.Stop();
    f.session->Pump();
    EXPECT_TRUE(f.session->ClearSong());
}

// A paste takes effect at one tick: the player plays the pasted block whole
// or not at all. Two 64-row patterns hold all of one value set each (Level,
// Wide and the first track's Volume of one number); pasted in turn over the
// played pattern, whose every row is played in turn, no tick may hand the
// machine values of both.
TEST(PatternThreading, APasteReachesThePlayerWholeAtOneTick)
{
    PatternFixture f;
    CHostMachine* probe = f.Show("Test Probe", "Probe");
    ASSERT_TRUE(f.session->Machines().Connect(probe, f.Master(), ConnectionPanCentre));
    f.session->Parameters().SetTrackCount(probe, 4);
    constexpr int Rows = 64;
    constexpr int LevelParam = 1, WideParam = 2, VolumeParam = 0;
    const auto fill = [&](const std::string& name, int value) {
        ASSERT_NE(f.NewPattern(name, Rows), nullptr);
        for (int row = 0; row < Rows; ++row) {
            f.SetCell(row, ParameterGroupGlobal, 0, LevelParam, value);
            f.SetCell(row, ParameterGroupGlobal, 0, WideParam, value * 0x101);
            for (int track = 0; track < 4; ++track)
                f.SetCell(row, ParameterGroupTrack, track, VolumeParam, value);
        }
    };
    constexpr int A = 0x11, B = 0x22;
    fill("a", A);
    fill("b", B);
    ASSERT_NE(f.NewPattern("00", Rows), nullptr);
    ASSERT_TRUE(f.Song().AddTrack(probe)->SetEvent(0, "00", true));
    // Copies all of a pattern (every group, every row) and pastes it at row
    // 0 of the played one.
    const auto pasteFrom = [&](const std::string& name) {
        f.editor.SetPattern(name);
        f.Press('U', true, false);
        f.MoveTo(0, ParameterGroupGlobal, 0, 0, 0);
        f.Press('B', true, false);
        f.Press('B', true, false);
        f.Press('B', true, false);
        f.Press(vkey::Down, Rows - 1);
        f.Press('E', true, false);
        f.editor.Copy();
        f.editor.SetPattern("00");
        f.MoveTo(0, ParameterGroupGlobal, 0, 0, 0);
        return f.editor.Clipboard().mode == 4 && f.editor.Clipboard().rows == Rows && f.editor.Paste();
    };
    ASSERT_TRUE(pasteFrom("a"));
    f.session->Transport().Play();

    // The driver's thread: blocks of 64 frames, far shorter than a tick, so
    // that what the machine received at its last tick is read after each.
    std::atomic<bool> stop{false};
    std::atomic<int> ticks{0}, mixed{0}, seenA{0}, seenB{0};
    std::string firstMixed;
    std::thread driver([&] {
        unsigned tick = f.Song().tickCounter;
        while (!stop.load()) {
            f.Render(64);
            if (f.Song().tickCounter == tick)
                continue;
            tick = f.Song().tickCounter;
            const TestMachineProbe got = ProbeOf("Test Probe");
            const bool whole = got.level == got.volume && got.wide == got.level * 0x101;
            if (!whole && mixed.fetch_add(1) == 0)
                firstMixed = std::to_string(got.level) + " " + std::to_string(got.wide) + " " + std::to_string(got.volume);
            seenA.fetch_add(got.level == A);
            seenB.fetch_add(got.level == B);
            ticks.fetch_add(1);
        }
    });
    int paste = 0;
    for (; paste < 200 && mixed.load() == 0; ++paste) {
        const bool pasted = pasteFrom(paste % 2 == 0 ? "b" : "a");
        EXPECT_TRUE(pasted) << paste;
        if (!pasted)
            break;
    }
    // The pastes went on while the player ticked, and both blocks were heard.
    // On a loaded machine the driver's thread may not have run while they
    // did: the pastes go on in turn until it has heard both.
    const bool heard = WaitUntil([&] {
        if (ticks.load() > 20 && seenA.load() > 0 && seenB.load() > 0)
            return true;
        if (mixed.load() == 0 && !pasteFrom(paste++ % 2 == 0 ? "b" : "a"))
            ADD_FAILURE() << "paste " << paste << " failed";
        return false;
    });
    stop.store(true);
    driver.join();
    EXPECT_TRUE(heard) << ticks.load() << " ticks, " << seenA.load() << " of a, " << seenB.load() << " of b";
    EXPECT_EQ(mixed.load(), 0) << "a tick got level, wide and volume " << firstMixed;
    EXPECT_TRUE(f.session->ClearSong());
}

}  // namespace
