// The song loader fuzzer's seeds are songs this code writes: a new song,
// and a song with a machine, a pattern, a track and a wave. The committed
// seeds must match what the writer gives today; QUOM_UPDATE_SONG_SEEDS=1
// writes them afresh.
#include "support/SongFileTestKit.h"

#include "pattern/Pattern.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace sftest;

namespace {

Bytes Saved(CSong& song)
{
    TempDir dir;
    RecordingUi ui;
    EXPECT_TRUE(SaveSongDocument(song, dir.File("seed.qsx"), ui));
    return ReadFile(dir.File("seed.qsx"));
}

Bytes NewSongSeed()
{
    Song s;
    return Saved(s.song);
}

Bytes MachineAndWaveSeed()
{
    Song s;
    CHostMachine* synth = s.song.NewMachine("Synth", "Lead");
    CHostMachine* echo = s.song.NewMachine("Echo", "Echo");
    ConnectMachines(synth, echo, ConnectionPanCentre);
    ConnectMachines(echo, s.Master(), ConnectionPanCentre);
    static_cast<SynthPlugin*>(synth->GetPlugin())->blob = {1, 2, 3};
    synth->SetTrackCount(2);
    CPattern* pattern = synth->NewPattern("00", 4);
    echo->NewPattern("e", 2);
    *pattern->GetValuePtr(0, ParameterGroupGlobal, 0, 0) = 0x41;
    CSeqTrack* track = s.song.AddTrack(synth);
    track->SetEvent(0, "00", true);
    track->SetEvent(4, SeqBreakText, false);
    s.song.GetWaveTable().AllocWave(0, 8, "wave");
    s.song.GetWaveTable().Wave(0)->EnsureEnvelopes(1);
    s.song.GetWaveTable().Wave(0)->SetEnvelopePoints(0, {{0, 0}, {1, 2 | EnvelopePointSustain}});
    s.song.infoText = "seed";
    return Saved(s.song);
}

TEST(SongLoaderSeeds, CommittedSeedsAreWhatTheWriterGives)
{
    const std::string dir = SONG_SEEDS_DIR;
    const bool update = std::getenv("QUOM_UPDATE_SONG_SEEDS") != nullptr;
    struct Seed {
        const char* name;
        Bytes bytes;
    };
    for (const Seed& seed : {Seed{"new-song.qsx", NewSongSeed()}, Seed{"machine-and-wave.qsx", MachineAndWaveSeed()}}) {
        SCOPED_TRACE(seed.name);
        if (update)
            WriteFile(dir + "/" + seed.name, seed.bytes);
        EXPECT_EQ(ReadFile(dir + "/" + seed.name), seed.bytes);
        Song s;
        RecordingUi ui;
        EXPECT_TRUE(LoadBytes(s.song, seed.bytes, ui));
    }
}

}  // namespace
