// Envelope edits from the user-interface thread while the player renders a
// tracker that reads the same envelope on its own thread.
#include "SessionTestSupport.h"

#include "core/edits/EnvelopeEdits.h"
#include "core/envelope/AdsrBuilder.h"

#include <gtest/gtest.h>

TEST(EnvelopeThreading, PointsAndTheEnabledFlagChangeWhileATrackerPlays)
{
    SessionFixture f;
    CEnvelopeEdits& edits = f.session->Envelopes();
    CHostMachine* tracker = f.Add("Vantrel Tracker", "Tracker");
    ASSERT_TRUE(tracker);
    ASSERT_TRUE(f.session->Machines().Connect(tracker, f.Master(), 16384));
    ASSERT_TRUE(f.Song().GetWaveTable().AllocWave(0, 4410, "w"));
    ASSERT_TRUE(edits.SetPoints(0, 0, {{0, 65535}, {65535, 0}}));

    DriverThread player(f);
    for (int i = 0; i < 300; ++i) {
        std::vector<CEnvelopePoint> points = {{0, 65535}, {static_cast<uint32_t>(100 + i), 30000}, {65535, 0}};
        if (i % 3 == 0)
            points.resize(static_cast<size_t>(2 + i % 7), {65535, 0});
        ASSERT_TRUE(edits.SetPoints(0, 0, points));
        edits.SetEnabled(0, 0, i % 2 == 0);
        edits.SetAdsr(0, 0, AdsrSettings{});
        if (i % 50 == 0)
            tracker->GetPlugin()->PreviewWave(1, 0x41, 1.0f);
        edits.PreviewPosition(tracker, 0);
    }
    // The player went on beside the edits.
    EXPECT_TRUE(player.WaitForBlocks(4));
}

TEST(EnvelopeThreading, EditsMeetAWaveThatAPluginReplacesOnItsOwnThread)
{
    SessionFixture f;
    CEnvelopeEdits& edits = f.session->Envelopes();
    CWaveTable& table = f.Song().GetWaveTable();
    ASSERT_TRUE(table.AllocWave(0, 400, "w"));
    constexpr int Fills = 300;
    std::atomic<int> filled{0};
    // As a plug-in's AllocWave runs on the MIDI or the timer thread: each
    // fill frees the wave the edits may be looking at.
    std::thread plugin([&] {
        for (int i = 0; i < Fills; ++i) {
            table.AllocWave(0, 400, "made");
            filled.fetch_add(1);
        }
    });
    while (filled.load() < Fills) {
        edits.SetPoints(0, 0, {{0, 65535}, {65535, 0}});
        edits.SetEnabled(0, 0, true);
        edits.SetAdsr(0, 0, AdsrSettings{});
        // What the envelope panel reads.
        if (edits.HasWave(0))
            edits.EnvelopeCopy(0, 0);
    }
    plugin.join();
    f.session->Changes().Drain();
    ASSERT_TRUE(edits.SetPoints(0, 0, {{0, 65535}, {65535, 0}}));
    EXPECT_TRUE(edits.SetEnabled(0, 0, true));
}
