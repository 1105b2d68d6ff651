// A new song saved at once, byte for byte, and the encodings whose bytes
// are fixed: sequence position widths, the loop bit, input entries of an
// effect, disabled envelopes.
#include "support/SongFileTestKit.h"

#include "pattern/Pattern.h"

#include <gtest/gtest.h>

using namespace sftest;

namespace {

// Builds the sections a fresh song is expected to save as: Master alone with no data, attributes
// or tracks, and every other section empty. WAVE is appended only when the saved format carries
// samples.
std::vector<std::pair<std::string, Bytes>> NewSongSections(bool withWaves)
{
    ByteBuilder mach;
    mach.U16(1).Name("Master").U8(0).F32(0.0f).F32(0.0f).U32(0)  // no data
        .U16(0)                                                  // no attributes
        .U16(0).U16(0x7D).U8(4)                                  // volume 0, 125 BPM, 4 TPB
        .U16(0);                                                 // no tracks
    std::vector<std::pair<std::string, Bytes>> sections = {
        {"MACH", mach.bytes},
        {"CONN", ByteBuilder().U16(0).bytes},
        {"WAVT", ByteBuilder().U16(0).bytes},
        {"PATT", ByteBuilder().U16(0).U16(0).bytes},
        {"SEQU", ByteBuilder().U32(16).U32(0).U32(16).U16(0).bytes},
        {"BLAH", ByteBuilder().U32(0).bytes},
    };
    if (withWaves)
        sections.push_back({"WAVE", ByteBuilder().U16(0).bytes});
    return sections;
}

TEST(GoldenSong, NewSongSavedAtOnceGivesTheExactBytes)
{
    struct Case {
        const char* name;
        bool withWaves;
        size_t size;
    };
    // The upper-case ".QSN" gives the layout without WAVE. ".qsn.bak", whose last extension is
    // ".bak", keeps the WAVE section like ".qsx".
    for (const Case& c : {Case{"new.qsx", true, 439}, Case{"new.QSN", false, 437}, Case{"new.qsn.bak", true, 439}}) {
        SCOPED_TRACE(c.name);
        Song s;
        RecordingUi ui;
        TempDir dir;
        ASSERT_TRUE(SaveSongDocument(s.song, dir.File(c.name), ui));
        const Bytes expected = Container(NewSongSections(c.withWaves));
        // The size is checked first, so a change in the builder shows up apart from a change in
        // the saved bytes.
        ASSERT_EQ(expected.size(), c.size);
        EXPECT_EQ(ReadFile(dir.File(c.name)), expected);
        EXPECT_TRUE(ui.messages.empty());
        // A save with nothing to report shows no message and leaves the wait-cursor count back at
        // zero.
        EXPECT_EQ(ui.waitCursor, 0);
    }
}

TEST(GoldenSong, OpeningStartsFromAFreshSongAndShowsItsProgress)
{
    TempDir dir;
    WriteFile(dir.File("Tune.qsx"), Container(NewSongSections(true)));
    Song s;
    // Leftovers from an earlier song: a machine, a wave, a loop end and info text. Each must be
    // gone once the file is opened.
    ASSERT_NE(s.song.NewMachine("Synth", "From the song before"), nullptr);
    s.song.GetWaveTable().AllocWave(3, 10, "old");
    s.song.loopEnd.store(99);
    s.song.infoText = "old";
    RecordingUi ui;
    ASSERT_TRUE(OpenSongDocument(s.song, dir.File("Tune.qsx"), ui));
    EXPECT_EQ(ui.title, "Tune");
    // The progress window names the song, steps through the sections in load order and is closed
    // at the end.
    EXPECT_EQ(ui.progress, (std::vector<std::string>{"open:Opening Tune", "Loading Machines...", "Loading Waves...",
                                                     "Loading Patterns...", "Loading Sequence...", "close"}));
    // The loop end comes from the file's SEQU header, not from the 99 set before the open.
    EXPECT_EQ(s.song.loopEnd.load(), 16);
    EXPECT_EQ(s.song.infoText, "");
    EXPECT_EQ(s.song.Machines().size(), 1u);
    EXPECT_EQ(s.song.GetWaveTable().Wave(3), nullptr);
    ASSERT_TRUE(SaveSongDocument(s.song, dir.File("again.qsx"), ui));
    // Saving the loaded song again must reproduce the file exactly.
    EXPECT_EQ(ReadFile(dir.File("again.qsx")), ReadFile(dir.File("Tune.qsx")));
}

// The bytes of one sequence track: the song's only track, after the
// header of loop and end positions and the track count.
Bytes TrackBytes(const Bytes& file)
{
    const Bytes sequ = SectionOf(file, "SEQU");
    // 14 is three 32-bit positions plus the 16-bit track count.
    return Bytes(sequ.begin() + 14, sequ.end());
}

TEST(GoldenSong, SequenceEventsTakeTheNarrowestPositionAndTheirLoopBit)
{
    struct Case {
        int position;  // of the last event
        unsigned width;
    };
    // Positions on each side of a width boundary: 255 and 65535 are the largest that fit in 1 and
    // 2 bytes, and 256 and 65536 are the first that need the next width. No 3-byte width occurs.
    for (const Case& c : {Case{255, 1}, Case{256, 2}, Case{65535, 2}, Case{65536, 4}}) {
        SCOPED_TRACE(c.position);
        Song s;
        CHostMachine* synth = s.song.NewMachine("Synth", "Lead");
        ASSERT_NE(synth, nullptr);
        for (const char* name : {"c", "a", "b"})
            ASSERT_NE(synth->NewPattern(name, 4), nullptr);
        CSeqTrack* track = s.song.AddTrack(synth);
        ASSERT_TRUE(track->SetEvent(0, "c", true));           // third in name order, looped
        ASSERT_TRUE(track->SetEvent(1, SeqBreakText, true));  // specials carry no loop bit
        ASSERT_TRUE(track->SetEvent(c.position, "a", false));
        RecordingUi ui;
        TempDir dir;
        ASSERT_TRUE(SaveSongDocument(s.song, dir.File("s.qsx"), ui));
        ByteBuilder expected;
        // The 32-bit count 3 matches the three events set. The width that follows is one value for
        // the whole track, chosen by its last event.
        expected.U16(1).U32(3).U8(c.width).U8(1);
        // Writes a position little-endian in exactly width bytes, then the event's value byte. For
        // 65536 at width 4 that is 00 00 01 00.
        auto event = [&](uint32_t position, unsigned value) {
            for (unsigned b = 0; b < c.width; ++b)
                expected.U8(position >> (8 * b) & 0xFF);
            expected.U8(value);
        };
        event(0, 0x92);
        event(1, 0x01);
        event(static_cast<uint32_t>(c.position), 0x10);
        EXPECT_EQ(TrackBytes(ReadFile(dir.File("s.qsx"))), expected.bytes);
    }
}

TEST(GoldenSong, EffectWritesOneInputEntryPerInputEvenWhenEmpty)
{
    Song s;
    CHostMachine* a = s.song.NewMachine("Synth", "A");
    CHostMachine* b = s.song.NewMachine("Synth", "B");
    CHostMachine* echo = s.song.NewMachine("Echo", "E");
    ASSERT_TRUE(ConnectMachines(a, echo, ConnectionPanCentre));
    ASSERT_TRUE(ConnectMachines(b, echo, ConnectionPanCentre));
    ASSERT_TRUE(ConnectMachines(echo, s.Master(), ConnectionPanCentre));
    ASSERT_NE(echo->NewPattern("p", 2), nullptr);
    RecordingUi ui;
    TempDir dir;
    ASSERT_TRUE(SaveSongDocument(s.song, dir.File("e.qsx"), ui));
    const Bytes patt = SectionOf(ReadFile(dir.File("e.qsx")), "PATT");
    // Master block, two synth blocks (no patterns, one track each), then the effect's.
    ByteBuilder expected;
    // Pattern count and track count per machine, in machine order: (0,0) for Master, (0,1) for
    // each synth, then (1,0) for the echo.
    expected.U16(0).U16(0).U16(0).U16(1).U16(0).U16(1);
    expected.U16(1).U16(0).Name("p").U16(2);
    // One entry per input, keyed by the source's machine index (A is 1, B is 2). Each holds one
    // 32-bit cell per row of the 2-row pattern, all 0xFFFFFFFF since nothing was entered.
    for (unsigned source : {1u, 2u})
        expected.U16(source).U32(0xFFFFFFFF).U32(0xFFFFFFFF);
    expected.U8(0xFF).U8(0xFF);  // the Mix column: no value in either row
    EXPECT_EQ(patt, expected.bytes);
}

TEST(GoldenSong, WaveHeaderFlagsEnvelopesAndLayers)
{
    Song s;
    CWaveTable& table = s.song.GetWaveTable();
    ASSERT_TRUE(table.AllocWave(4, 3, "kick"));
    CWave& wave = *table.Wave(4);
    wave.fileName = "/w/kick.wav";
    ASSERT_TRUE(wave.EnsureEnvelopes(2));
    // The sustain flag is OR'ed into a point's y here but is written apart: the expected bytes
    // show y 0xFFFF followed by a flag byte of 1, and the first point with a flag byte of 0.
    ASSERT_TRUE(wave.SetEnvelopePoints(0, {{0, 0}, {100, 0xFFFF | EnvelopePointSustain}}));
    // Envelope 1 is enabled but has no points, so its count field is a plain 0. The disabled
    // envelope 0 writes 0x8002.
    wave.Envelope(1)->enabled = 1;
    wave.flags = WaveFlagLoop;
    wave.volume = 0.5f;
    wave.Layer(0)->samples[1] = -2;
    RecordingUi ui;
    TempDir dir;
    ASSERT_TRUE(SaveSongDocument(s.song, dir.File("w.qsx"), ui));
    const Bytes file = ReadFile(dir.File("w.qsx"));
    ByteBuilder wavt;
    wavt.U16(1).U16(4).Name("/w/kick.wav").Name("kick").F32(0.5f).U8(0x81).U16(2);
    wavt.U16(2000).U16(3000).U16(60000).U16(10000).U8(10).U8(0x15).U16(0x8002);  // disabled, 2 points
    wavt.U16(0).U16(0).U8(0).U16(100).U16(0xFFFF).U8(1);
    wavt.U16(2000).U16(3000).U16(60000).U16(10000).U8(10).U8(0x15).U16(0);
    wavt.U8(1).U32(3).U32(0).U32(3).U32(44100).U8(0x41);
    EXPECT_EQ(SectionOf(file, "WAVT"), wavt.bytes);
    // In WAVE, 6 is the byte length of the 3 samples at 2 bytes each. 0xFFFE is -2 as a 16-bit
    // two's-complement value, between two zero samples.
    EXPECT_EQ(SectionOf(file, "WAVE"), ByteBuilder().U16(1).U16(4).U8(0).U32(6).U16(0).U16(0xFFFE).U16(0).bytes);
}

}  // namespace
