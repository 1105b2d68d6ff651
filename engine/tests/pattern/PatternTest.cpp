// Pattern shape, accessors, length changes and names.
#include "pattern/Pattern.h"
#include "params/ValueRow.h"
#include "support/SongTestMachines.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using songtest::TestSong;

// Each case names a machine, a parameter group and the expected parameter count, column count, row
// size in bytes and text width. The probe feeds the effect, which feeds the master, and the probe
// is set to three tracks.
TEST(Pattern, AccessorsByGroupForMasterGeneratorAndMachineWithoutGlobals)
{
    TestSong t;
    CHostMachine* probe = t.Probe("p");
    CHostMachine* effect = t.Effect("e");
    ASSERT_TRUE(ConnectMachines(probe, effect, ConnectionPanCentre));
    ASSERT_TRUE(ConnectMachines(effect, t.Master(), ConnectionPanCentre));
    // SetTrackCount returns the count it set. Three tracks give the probe's track group the three
    // columns its case expects.
    ASSERT_EQ(probe->SetTrackCount(3), 3);

    struct Case {
        CHostMachine* machine;
        int group;
        int params, columns, rowSize, width;
    } cases[] = {
        {t.Master(), ParameterGroupInput, 2, 1, 4, 10},
        {t.Master(), ParameterGroupGlobal, 0, 1, 0, 0},
        {effect, ParameterGroupInput, 1, 1, 4, 5},
        {effect, ParameterGroupGlobal, 0, 1, 0, 0},  // no globals: still one column
        {effect, ParameterGroupTrack, 0, 0, 0, 0},
        {probe, ParameterGroupInput, 1, 0, 4, 5},
        {probe, ParameterGroupGlobal, 3, 1, songtest::GlobalBytes, 4 + 3 + 5},
        {probe, ParameterGroupTrack, 1, 3, songtest::TrackBytes, 3},
    };
    // Each machine shows up in several cases. NewPattern returns null once "00" exists on that
    // machine, so later cases fall back to FindPattern and read the same pattern.
    for (const Case& c : cases) {
        CPattern* pattern = c.machine->NewPattern("00", 8);
        if (!pattern)
            pattern = c.machine->FindPattern("00");
        ASSERT_NE(pattern, nullptr);
        SCOPED_TRACE(c.machine->GetName() + " group " + std::to_string(c.group));
        EXPECT_EQ(pattern->GetParamCount(c.group), c.params);
        EXPECT_EQ(pattern->GetColumnCount(c.group), c.columns);
        EXPECT_EQ(pattern->GetRowSize(c.group), c.rowSize);
        EXPECT_EQ(pattern->GetColumnWidth(c.group), c.width);
    }

    // The master's input column shows pan at text column 5 and addresses the
    // upper half of the cell.
    CPattern* masterPattern = t.Master()->FindPattern("00");
    // In the input group, parameter 1 is pan and parameter 0 is the amp written below.
    const CParameterEntry* pan = masterPattern->GetParamDesc(ParameterGroupInput, 1);
    EXPECT_STREQ(pan->desc->name, "Pan");
    EXPECT_EQ(pan->textColumn, 5);
    EXPECT_EQ(pan->desc->maxValue, 32768);
    // Both values go into row 2 of the only input column. The expected cell 0x12342000 holds the
    // amp in its low 16 bits and the pan in its high 16 bits.
    uint16_t ampValue = 0x2000;
    uint16_t panValue = 0x1234;
    std::memcpy(masterPattern->GetValuePtr(2, ParameterGroupInput, 0, 0), &ampValue, 2);
    std::memcpy(masterPattern->GetValuePtr(2, ParameterGroupInput, 0, 1), &panValue, 2);
    EXPECT_EQ(masterPattern->InputColumns()[0]->cells[2], 0x12342000u);
    // Row 1 was never written, so it still holds the empty marker.
    EXPECT_EQ(masterPattern->InputColumns()[0]->cells[1], InputCellEmpty);

    // Fresh global and track rows are the no-value rows.
    CPattern* probePattern = probe->FindPattern("00");
    // Row 7 of each of the three global parameters is compared byte for byte with that parameter's
    // no-value bytes. The byte width comes from the parameter's type.
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(std::memcmp(probePattern->GetValuePtr(7, ParameterGroupGlobal, 0, p),
                              probePattern->GetNoValuePtr(ParameterGroupGlobal, p),
                              static_cast<size_t>(ParamByteWidth(probePattern->GetParamDesc(1, p)->desc->type))),
                  0);
    // In a new pattern, every track value starts as 255; this checks track column 2 at row 7.
    EXPECT_EQ(*probePattern->GetValuePtr(7, ParameterGroupTrack, 2, 0), 255);
}

TEST(Pattern, TrackColumnsFollowTheTrackCountKeepingTheirRows)
{
    TestSong t;
    CHostMachine* probe = t.Probe("p");
    CPattern* pattern = probe->NewPattern("a", 4);
    ASSERT_NE(pattern, nullptr);
    EXPECT_EQ(pattern->GetColumnCount(ParameterGroupTrack), 1);
    // Growing to four tracks adds columns to the existing pattern. The 42 then goes into track 1
    // at row 3.
    probe->SetTrackCount(4);
    *pattern->GetValuePtr(3, ParameterGroupTrack, 1, 0) = 42;
    EXPECT_EQ(pattern->GetColumnCount(ParameterGroupTrack), 4);
    // Shrinking to two tracks keeps columns 0 and 1, so the 42 survives.
    probe->SetTrackCount(2);
    EXPECT_EQ(pattern->GetColumnCount(ParameterGroupTrack), 2);
    EXPECT_EQ(*pattern->GetValuePtr(3, ParameterGroupTrack, 1, 0), 42);
    // A column that comes back is fresh.
    probe->SetTrackCount(3);
    EXPECT_EQ(*pattern->GetValuePtr(3, ParameterGroupTrack, 2, 0), 255);
}

TEST(Pattern, SetLengthGrowsShrinksAndRefusesCountsTheFileCannotHold)
{
    TestSong t;
    CHostMachine* source = t.Probe("src");
    CHostMachine* gone = t.Probe("gone");
    CHostMachine* effect = t.Effect("fx");
    CHostMachine* probe = t.Probe("p");
    ASSERT_TRUE(ConnectMachines(source, effect, ConnectionPanCentre));
    ASSERT_TRUE(ConnectMachines(gone, effect, ConnectionPanCentre));

    // An accepted length becomes the row count: 0 clears every row, and 65535 is the largest
    // accepted. A repeated 3 sets the same length again and is still accepted. -1 and 65536 are
    // refused and the pattern keeps its 6 rows.
    struct Case {
        int rows;
        bool accepted;
        int expectRows;
    } cases[] = {{8, true, 8}, {12, true, 12}, {3, true, 3}, {3, true, 3}, {0, true, 0},
                 {-1, false, 6}, {65536, false, 6}, {65535, true, 65535}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        // New patterns with the same names work on every pass because the end of the loop removes
        // them.
        CPattern* fx = effect->NewPattern("fx", 6);
        CPattern* gen = probe->NewPattern("g", 6);
        ASSERT_TRUE(fx && gen);
        for (int r = 0; r < 6; ++r) {
            // The values 100+r and 200+r mark each input column's rows, so the checks can tell
            // kept rows from new ones.
            fx->InputColumns()[0]->cells[static_cast<size_t>(r)] = 100u + static_cast<uint32_t>(r);
            fx->InputColumns()[1]->cells[static_cast<size_t>(r)] = 200u + static_cast<uint32_t>(r);
            *gen->GetValuePtr(r, ParameterGroupGlobal, 0, 1) = static_cast<uint8_t>(r);
            *gen->GetValuePtr(r, ParameterGroupTrack, 0, 0) = static_cast<uint8_t>(50 + r);
        }
        // The second column is detached while the length changes.
        ASSERT_TRUE(DisconnectMachines(gone, effect));
        // The effect pattern and the probe pattern must agree on whether a length is accepted.
        EXPECT_EQ(fx->SetLength(c.rows), c.accepted);
        EXPECT_EQ(gen->SetLength(c.rows), c.accepted);
        EXPECT_EQ(fx->GetRowCount(), c.expectRows);
        // Reconnecting brings back the second input column. Its cells below are checked at the new
        // length, so the length change covered it while it was detached.
        ASSERT_TRUE(ConnectMachines(gone, effect, ConnectionPanCentre));
        ASSERT_EQ(fx->InputColumns().size(), 2u);
        for (int r = 0; r < c.expectRows; ++r) {
            // Rows below the old length of 6 keep their values. Rows added by growing read empty:
            // InputCellEmpty for inputs and 255 for global and track bytes.
            bool kept = r < 6;
            uint32_t u = static_cast<uint32_t>(r);
            EXPECT_EQ(fx->InputColumns()[0]->cells[static_cast<size_t>(r)], kept ? 100u + u : InputCellEmpty);
            EXPECT_EQ(fx->InputColumns()[1]->cells[static_cast<size_t>(r)], kept ? 200u + u : InputCellEmpty);
            EXPECT_EQ(*gen->GetValuePtr(r, ParameterGroupGlobal, 0, 1), kept ? r : 255);
            EXPECT_EQ(*gen->GetValuePtr(r, ParameterGroupTrack, 0, 0), kept ? 50 + r : 255);
            // Global parameter 0 is never written, so every row reads 0.
            EXPECT_EQ(*gen->GetValuePtr(r, ParameterGroupGlobal, 0, 0), 0);  // note: empty
            // With 65535 rows, only the first 301 rows are checked.
            if (r > 300)
                break;  // the long case: the first rows say enough
        }
        ASSERT_TRUE(effect->RemovePattern(fx));
        ASSERT_TRUE(probe->RemovePattern(gen));
    }
}

// Memory made outside the song lock goes in only while it still fits: a
// draft or a track list made before the pattern's columns changed is
// refused and the pattern stays as it is.
TEST(Pattern, StaleDraftsAndTrackListsAreRefused)
{
    TestSong t;
    CHostMachine* probe = t.Probe("p");
    CHostMachine* other = t.Probe("q");
    CPattern* pattern = probe->NewPattern("a", 4);
    CPattern* foreign = other->NewPattern("a", 4);
    ASSERT_TRUE(pattern && foreign);
    *pattern->GetValuePtr(3, ParameterGroupTrack, 0, 0) = 42;

    // The draft copies the pattern, with 8 rows, while the probe still has one track.
    CPattern longer(*pattern, 8);
    auto tracks = pattern->PrepareTracks(3);
    // Changing to two tracks makes both the draft and the prepared track list out of date.
    ASSERT_EQ(probe->SetTrackCount(2), 2);
    EXPECT_FALSE(pattern->SwapCells(longer));   // one track fewer than the pattern now
    EXPECT_FALSE(pattern->SwapTracks(tracks));  // made for one track, not two
    // A draft copied from another machine's pattern is also refused.
    CPattern elsewhere(*foreign, 8);
    EXPECT_FALSE(pattern->SwapCells(elsewhere));
    // The refusals change nothing: the pattern keeps 4 rows and 2 track columns.
    EXPECT_EQ(pattern->GetRowCount(), 4);
    EXPECT_EQ(pattern->GetTrackColumnCount(), 2);

    // A fresh draft goes in, and the old rows go with the draft.
    CPattern fresh(*pattern, 8);
    // SwapCells exchanges cells. The pattern takes the draft's 8 rows, and the draft keeps the
    // pattern's old 4 rows.
    EXPECT_TRUE(pattern->SwapCells(fresh));
    EXPECT_EQ(pattern->GetRowCount(), 8);
    EXPECT_EQ(fresh.GetRowCount(), 4);
    // The 42 was copied into the draft, so it stays at row 3. New row 7 of track 1 is fresh, at
    // 255.
    EXPECT_EQ(*pattern->GetValuePtr(3, ParameterGroupTrack, 0, 0), 42);
    EXPECT_EQ(*pattern->GetValuePtr(7, ParameterGroupTrack, 1, 0), 255);
}

TEST(Pattern, RenameKeepsEventsAndRefusesNamesInUseOrReserved)
{
    TestSong t;
    CHostMachine* probe = t.Probe("p");
    CPattern* a = probe->NewPattern("a", 4);
    CPattern* b = probe->NewPattern("b", 4);
    ASSERT_TRUE(a && b);
    CSeqTrack* track = t.song.AddTrack(probe);
    // The third argument marks a loop; the event at position 3 is set as one.
    ASSERT_TRUE(track->SetEvent(0, "a", false));
    ASSERT_TRUE(track->SetEvent(3, "a", true));
    ASSERT_TRUE(track->SetEvent(5, "b", false));

    // Renaming rewrites every event in the track that names "a" and keeps each event's loop flag.
    // Events for other patterns stay as they were.
    EXPECT_TRUE(a->Rename("intro"));
    EXPECT_EQ(track->Events()[0].name, "intro");
    EXPECT_TRUE(track->Events()[3].loop);
    EXPECT_EQ(track->Events()[3].name, "intro");
    EXPECT_EQ(track->Events()[5].name, "b");
    EXPECT_EQ(probe->patterns.count("a"), 0u);
    EXPECT_EQ(probe->FindPattern("intro"), a);

    // The refused names are: one already in use, an empty name, a name starting with '<', and a
    // 256-character name. Each refusal leaves both patterns and the map size as they were.
    const std::string refusedNames[] = {"b", "", "<mix", std::string(256, 'x')};
    for (const std::string& refused : refusedNames) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(a->Rename(refused));
        EXPECT_EQ(probe->FindPattern("intro"), a);
        EXPECT_EQ(probe->FindPattern("b"), b);
        EXPECT_EQ(probe->patterns.size(), 2u);
    }
    // Renaming a pattern to its own current name is accepted.
    EXPECT_TRUE(a->Rename("intro"));
    // NewPattern refuses an existing name, a row count of 65536 (one past the largest length
    // SetLength accepts) and a name starting with '<'.
    EXPECT_FALSE(probe->NewPattern("b", 4));
    EXPECT_FALSE(probe->NewPattern("c", 65536));
    EXPECT_FALSE(probe->NewPattern("<thru>", 4));
}

}  // namespace
