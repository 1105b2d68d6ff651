// The envelope edits over a session: records made on demand, the enabled
// flag and the ADSR settings, what the preview machine tells, and the
// changes they publish.
#include "SessionTestSupport.h"

#include "core/edits/EnvelopeEdits.h"
#include "core/envelope/AdsrBuilder.h"

#include <wave/WaveEnvelope.h>

#include <gtest/gtest.h>

namespace {

// Keeps only the EnvelopeChanged entries of the recorded changes, in order. Each call scans the
// whole list again, so every count below covers all changes published so far.
std::vector<SongChange> EnvelopeChanges(const SessionFixture& f)
{
    std::vector<SongChange> found;
    for (const SongChange& c : f.changes)
        if (c.kind == ChangeKind::EnvelopeChanged)
            found.push_back(c);
    return found;
}

}  // namespace

TEST(EnvelopeEdits, PointsMakeTheRecordsUpToTheirEnvelope)
{
    SessionFixture f;
    CEnvelopeEdits& edits = f.session->Envelopes();
    std::vector<CEnvelopePoint> points = {{0, 65535}, {1000, 20000 | EnvelopePointSustain}, {65535, 0}};
    // Wave 4 is not allocated yet and -1 is no wave. After the allocation an envelope index of -1
    // fails too, and none of the three calls publishes a change.
    EXPECT_FALSE(edits.SetPoints(4, 0, points));  // no wave
    EXPECT_FALSE(edits.SetPoints(-1, 0, points));
    ASSERT_TRUE(f.Song().GetWaveTable().AllocWave(4, 100, "w"));
    EXPECT_FALSE(edits.SetPoints(4, -1, points));
    EXPECT_TRUE(EnvelopeChanges(f).empty());

    // Setting envelope 2 makes records 0 to 2. All three start disabled, with flags 21 and
    // resolution 10, and only the last one gets the points, sustain mark included.
    ASSERT_TRUE(edits.SetPoints(4, 2, points));
    CWave* wave = edits.WaveOf(4);
    ASSERT_EQ(wave->EnvelopeCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const CWaveEnvelope& e = *wave->Envelope(i);
        EXPECT_FALSE(EnvelopeEnabled(e)) << i;
        EXPECT_EQ(e.adsrFlags, 21);
        EXPECT_EQ(e.resolution, 10);
    }
    EXPECT_TRUE(wave->Envelope(0)->points.empty());
    ASSERT_EQ(wave->Envelope(2)->points.size(), 3u);
    EXPECT_EQ(wave->Envelope(2)->points[1].y, 20000u | EnvelopePointSustain);
    ASSERT_EQ(EnvelopeChanges(f).size(), 1u);
    // One change for the call: a is 5 for wave 4, one above the index given, and b is the envelope
    // index.
    EXPECT_EQ(EnvelopeChanges(f)[0].a, 5);
    EXPECT_EQ(EnvelopeChanges(f)[0].b, 2);

    // More points than a song file keeps are refused.
    EXPECT_FALSE(edits.SetPoints(4, 2, std::vector<CEnvelopePoint>(40000)));
    EXPECT_EQ(wave->Envelope(2)->points.size(), 3u);
}

TEST(EnvelopeEdits, EnabledFlagAndAdsrSettingsNeedTheEnvelope)
{
    SessionFixture f;
    CEnvelopeEdits& edits = f.session->Envelopes();
    ASSERT_TRUE(f.Song().GetWaveTable().AllocWave(0, 100, "w"));
    // The packed flags are the attack curve, plus four times the release curve, plus 16 for a
    // linear decay and 32 for sustain on, so 2 + 12 + 32 here.
    AdsrSettings settings{4, 8, 12, 16, 3, 2, 3, false, true};
    EXPECT_FALSE(edits.SetEnabled(0, 0, true));
    EXPECT_FALSE(edits.SetAdsr(0, 0, settings));
    EXPECT_TRUE(EnvelopeChanges(f).empty());

    // The wave alone is not enough for SetEnabled and SetAdsr. An empty point list still makes the
    // envelope record they need.
    ASSERT_TRUE(edits.SetPoints(0, 0, {}));
    EXPECT_TRUE(edits.SetEnabled(0, 0, true));
    EXPECT_TRUE(EnvelopeEnabled(*edits.EnvelopeOf(0, 0)));
    EXPECT_TRUE(edits.SetAdsr(0, 0, settings));
    const CWaveEnvelope& e = *edits.EnvelopeOf(0, 0);
    EXPECT_EQ((std::vector<int>{e.attack, e.decay, e.sustain, e.release, e.resolution, e.adsrFlags}),
              (std::vector<int>{4, 8, 12, 16, 3, 2 + 12 + 32}));
    // SetPoints, SetEnabled and SetAdsr publish one change each.
    EXPECT_EQ(EnvelopeChanges(f).size(), 3u);
}

TEST(EnvelopeEdits, ThePreviewMachineNamesItsEnvelopesAndTellsItsPosition)
{
    SessionFixture f;
    CEnvelopeEdits& edits = f.session->Envelopes();
    CHostMachine* tracker = f.Add("Vantrel Tracker", "Tracker");
    CHostMachine* probe = f.Add("Test Probe", "Probe");
    ASSERT_TRUE(tracker && probe);
    ASSERT_TRUE(f.session->Machines().Connect(tracker, f.Master(), 16384));
    EXPECT_EQ(edits.EnvelopeNames(tracker), std::vector<std::string>{"Amplitude"});
    EXPECT_TRUE(edits.EnvelopeNames(probe).empty());
    EXPECT_TRUE(edits.EnvelopeNames(nullptr).empty());
    EXPECT_EQ(edits.PreviewPosition(tracker, 0), -1);

    CWaveTable& waves = f.Song().GetWaveTable();
    ASSERT_TRUE(waves.AllocWave(0, 44100, "w"));
    ASSERT_TRUE(edits.SetPoints(0, 0, {{0, 65535}, {65535, 65535}}));
    ASSERT_TRUE(edits.SetEnabled(0, 0, true));
    tracker->GetPlugin()->PreviewWave(1, 0x41, 1.0f);
    // Four rendered ticks move the preview into the enabled envelope. Index 1 gives -1 because the
    // tracker names only one envelope.
    for (int i = 0; i < 4; ++i)
        f.RenderTick();
    int position = edits.PreviewPosition(tracker, 0);
    EXPECT_GT(position, 0);
    EXPECT_LE(position, 65535);
    EXPECT_EQ(edits.PreviewPosition(tracker, 1), -1);

    // After removal the same pointer gives -1 and no names, like a machine without envelopes.
    ASSERT_TRUE(f.session->Machines().RemoveMachine(tracker));
    EXPECT_EQ(edits.PreviewPosition(tracker, 0), -1);
    EXPECT_TRUE(edits.EnvelopeNames(tracker).empty());
}
