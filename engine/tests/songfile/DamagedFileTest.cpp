// Damaged song files: every field that bounds something, patched one at a
// time into a small valid file, either fails the load cleanly with a
// message or loads with the repair its case checks (a value brought into
// its range, a track count lowered to the type's maximum); every section
// cut short at every length and seeded byte flips never read or write out
// of bounds, and the song left behind can be saved again.
#include "support/SmallSongFile.h"

#include "pattern/Pattern.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

using namespace sftest;

namespace {

// Saving must still work after any load, whole or partial.
void ExpectSaves(CSong& song)
{
    // A fresh temporary folder for each save, so no earlier file is in the way; a failure prints
    // the first UI message, or nothing when there is none.
    TempDir dir;
    RecordingUi ui;
    EXPECT_TRUE(SaveSongDocument(song, dir.File("again.qsx"), ui)) << (ui.messages.empty() ? "" : ui.messages[0]);
}

TEST(DamagedSongFile, TheValidSmallFileLoads)
{
    Song s;
    RecordingUi ui;
    // The undamaged baseline that each case patches; if it failed, every damage case below would
    // test a file that was already broken.
    ASSERT_TRUE(LoadBytes(s.song, Parts().File(), ui)) << ui.messages[0];
    CHostMachine* synth = s.song.Machines()[1];
    EXPECT_EQ(static_cast<SynthPlugin*>(synth->GetPlugin())->blob, (std::vector<uint8_t>{7, 8}));
    EXPECT_TRUE(static_cast<SynthPlugin*>(synth->GetPlugin())->readsPastBlockIgnored);
    EXPECT_EQ(static_cast<SynthPlugin*>(synth->GetPlugin())->attributes[1], -40);
    EXPECT_EQ(s.song.Tracks()[0]->GetEvent(3)->name, "p");
    EXPECT_EQ(s.song.GetWaveTable().Wave(0)->Layer(0)->samples[2], 3);
    EXPECT_EQ(s.song.infoText, "hi");
}

// One damage to the small file. damage edits one section of a Parts; loads says whether LoadBytes
// must succeed; check inspects the song afterwards, whether the load failed or not; message is the
// text the single failure message must start with, and an empty message skips the message checks.
struct DamageCase {
    const char* name;
    std::function<void(Parts&)> damage;
    bool loads;                                  // false: the load fails with a message
    std::function<void(CSong&)> check = nullptr;  // what a repaired load gives
    const char* message = "The song file is damaged";
};

const DamageCase damageCases[] = {
    // MACH
    {"machine count past the entries", [](Parts& p) { p.mach[0] = 3; }, false},
    {"machine name without its 0 byte",
     [](Parts& p) { p.mach = ByteBuilder().U16(1).Raw(Bytes(300, 'M')).bytes; }, false},
    {"name ends at the section's end", [](Parts& p) { p.mach = ByteBuilder().U16(1).U8('M').U8('a').bytes; }, false},
    {"first entry not the master",
     [](Parts& p) { p.mach = ByteBuilder().U16(1).Raw(SynthEntry()).bytes; }, false},
    {"a second master",
     [](Parts& p) { p.mach = ByteBuilder().U16(2).Raw(MasterEntry()).Raw(MasterEntry()).bytes; }, false},
    {"a generator of type master in other letters",
     [](Parts& p) { p.mach = ByteBuilder().U16(2).Raw(MasterEntry()).Raw(SynthEntry("master")).bytes; }, false},
    {"a kind that does not exist",
     [](Parts& p) { p.mach = ByteBuilder().U16(2).Raw(MasterEntry()).Raw(SynthEntry("Synth", 1, 7)).bytes; }, false},
    {"data size past the section",
     [](Parts& p) {
         Bytes e = SynthEntry();
         e[2 + 1 + 6 + 8 + 3] = 0x7F;  // the top byte of the data size
         p.mach = ByteBuilder().U16(2).Raw(MasterEntry()).Raw(e).bytes;
     },
     false},
    {"track rows missing: the machine of the incomplete entry goes",
     [](Parts& p) {
         // The third entry, a synth with two tracks, loses its last byte. The load fails, yet the
         // check still runs and expects the master and the first synth to stay.
         Bytes e = SynthEntry("Synth", 2);
         e.resize(e.size() - 1);
         p.mach = ByteBuilder().U16(3).Raw(MasterEntry()).Raw(SynthEntry()).Raw(e).bytes;
     },
     false, [](CSong& song) { EXPECT_EQ(song.Machines().size(), 2u); }},
    {"track count above the type's maximum is brought down",
     [](Parts& p) { p.mach = ByteBuilder().U16(2).Raw(MasterEntry()).Raw(SynthEntry("Synth", 20)).bytes; }, true,
     [](CSong& song) {
         // The rows past the eighth were read past: the rest of the entry
         // and the sections after it still line up.
         CHostMachine* synth = song.Machines()[1];
         EXPECT_EQ(synth->GetParameterValue(ParameterGroupTrack, 7, 1), 7);
         EXPECT_EQ(song.Machines().size(), 2u);
     }},
    {"unknown machine type",
     [](Parts& p) { p.mach = ByteBuilder().U16(2).Raw(MasterEntry()).Raw(SynthEntry("Nope")).bytes; }, false,
     nullptr, "The song you are loading uses a machine called 'Nope'"},
    // CONN
    {"connection count past the entries", [](Parts& p) { p.conn[0] = 2; }, false},
    {"connection from a machine not in the song", [](Parts& p) { p.conn[2] = 2; }, false},
    {"connection into a machine not in the song", [](Parts& p) { p.conn[4] = 9; }, false},
    {"the same connection twice",
     [](Parts& p) { p.conn = ByteBuilder().U16(2).Raw(Bytes(p.conn.begin() + 2, p.conn.end()))
                                .Raw(Bytes(p.conn.begin() + 2, p.conn.end())).bytes; },
     false, nullptr, ""},
    {"amp and pan past their range are brought in",
     [](Parts& p) { p.conn = ByteBuilder().U16(1).U16(1).U16(0).U16(0xFFFF).U16(0xFFFF).bytes; }, true,
     [](CSong& song) {
         // Amp and pan both read 0xFFFF; the load clamps them to unity amp and to the rightmost
         // pan instead of failing.
         const CMachineConnection& c = **song.Machines()[1]->FirstOutput();
         EXPECT_EQ(c.amp.load(), ConnectionAmpUnity);
         EXPECT_EQ(c.pan.load(), ConnectionPanRight);
     }},
    // WAVT
    {"wave slot 200", [](Parts& p) { p.wavt[2] = 200; }, false},
    {"wave count past the entries", [](Parts& p) { p.wavt[0] = 5; }, false},
    {"negative sample count",
     [](Parts& p) { p.wavt = ByteBuilder().U16(1).U16(0).Raw(WaveHeader(LayerRecord(-1, 0, 0))).bytes; }, false},
    {"a header announcing more samples than a wave may have",
     [](Parts& p) {
         // Two layers, each announcing one sample more than 1 << 27; the load must refuse the
         // header.
         const Bytes layer = LayerRecord((1 << 27) + 1, 0, 0);
         p.wavt = ByteBuilder().U16(1).U16(0).Name("f.wav").Name("w").F32(1.0f).U8(0).U8(2).Raw(layer).Raw(layer)
                      .bytes;
     },
     false},
    {"more envelopes than the section holds",
     [](Parts& p) {
         // An envelope count of 0xFFFF with no bytes after it must fail the load.
         p.wavt = ByteBuilder().U16(1).U16(0).Name("f").Name("w").F32(1).U8(0x80).U16(0xFFFF).bytes;
     },
     false},
    {"more envelope points than the section holds",
     [](Parts& p) {
         // One envelope whose point count of 0x7FFF runs past the section's end.
         p.wavt = ByteBuilder().U16(1).U16(0).Name("f").Name("w").F32(1).U8(0x80).U16(1)
                      .U16(0).U16(0).U16(0).U16(0).U8(0).U8(0).U16(0x7FFF).bytes;
     },
     false},
    {"loop points outside the layer and a rate of 0 are brought in",
     [](Parts& p) { p.wavt = ByteBuilder().U16(1).U16(0).Raw(WaveHeader(LayerRecord(3, -5, 1000, 0))).bytes; }, true,
     [](CSong& song) {
         // From LayerRecord(3, -5, 1000, 0) the loop is brought inside the 3 samples, running 0 to
         // 3, and rate 0 is replaced by 44100.
         const CWaveLayer& layer = *song.GetWaveTable().Wave(0)->Layer(0);
         EXPECT_EQ(layer.loopStart, 0);
         EXPECT_EQ(layer.loopEnd, 3);
         EXPECT_EQ(layer.samplesPerSecond, 44100);
     }},
    {"volume not a number becomes 1",
     [](Parts& p) { p.wavt = ByteBuilder().U16(1).U16(0).Name("f").Name("w").U32(0x7FC00000).U8(0).U8(0).bytes; },
     true, [](CSong& song) { EXPECT_EQ(song.GetWaveTable().Wave(0)->volume, 1.0f); }},
    // PATT
    {"pattern rows past the section", [](Parts& p) { p.patt[4 + 4 + 2] = 0xFF; p.patt[4 + 4 + 3] = 0xFF; }, false},
    {"pattern count past the section", [](Parts& p) { p.patt[4] = 0xFF; p.patt[5] = 0xFF; }, false},
    {"pattern name without its 0 byte",
     [](Parts& p) { p.patt = ByteBuilder().U16(0).U16(0).U16(1).U16(1).Raw(Bytes(400, 'p')).bytes; }, false},
    {"two patterns of one name",
     [](Parts& p) {
         // Copies the single pattern after the 8 header bytes and writes it twice under a count of
         // 2, so both copies carry the same name.
         Bytes pattern(p.patt.begin() + 8, p.patt.end());
         p.patt = ByteBuilder().U16(0).U16(0).U16(2).U16(1).Raw(pattern).Raw(pattern).bytes;
     },
     false},
    {"a block missing for a machine", [](Parts& p) { p.patt.resize(4); }, false},
    {"more pattern tracks than the machine has are passed over",
     [](Parts& p) {
         // A pattern with 30 tracks for a synth with fewer: the load keeps SynthMaxTracks of them
         // and steps over the rest's bytes, and the last kept track still reads 0x33.
         p.patt = ByteBuilder().U16(0).U16(0).U16(1).U16(30).Name("p").U16(1).Raw(Bytes(5, 0x11))
                      .Raw(Bytes(60, 0x33)).bytes;
     },
     true, [](CSong& song) {
         CPattern& pattern = *song.Machines()[1]->FindPattern("p");
         EXPECT_EQ(pattern.GetTrackColumnCount(), SynthMaxTracks);
         EXPECT_EQ(*pattern.GetValuePtr(0, ParameterGroupTrack, 7, 1), 0x33);
     }},
    // SEQU
    {"track of a machine not in the song",
     [](Parts& p) { p.sequ = ByteBuilder().U32(16).U32(0).U32(16).U16(1).Raw(Track(2, 1, 3, 16)).bytes; }, false},
    {"track count past the entries", [](Parts& p) { p.sequ[12] = 9; }, false},
    {"position width 3",
     [](Parts& p) { p.sequ = ByteBuilder().U32(16).U32(0).U32(16).U16(1).Raw(Track(1, 3, 3, 16)).bytes; }, false},

    {"huge position",
     [](Parts& p) { p.sequ = ByteBuilder().U32(16).U32(0).U32(16).U16(1).Raw(Track(1, 4, 0x7FFFFFFF, 16)).bytes; },
     false},
    {"event count past the section",
     [](Parts& p) { p.sequ = ByteBuilder().U32(16).U32(0).U32(16).U16(1).U16(1).U32(0xFFFFFFFF).U8(1).U8(1).bytes; },
     false},
    {"tracks together too long",
     [](Parts& p) {
         // Each of the eight tracks reaches MaxSequencePosition - 1. None is out of range alone,
         // but together they are too long, so the load must fail.
         ByteBuilder b;
         b.U32(16).U32(0).U32(16).U16(8);
         for (int t = 0; t < 8; ++t)
             b.Raw(Track(1, 4, MaxSequencePosition - 1, 16));
         p.sequ = b.bytes;
     },
     false},
    {"negative loop and end positions become 0; unused event values are passed over",
     [](Parts& p) {
         ByteBuilder b;
         // The three header fields read as negative ints (0xFFFFFFFF, 0x80000000, 0xFFFFFFF0), and
         // the check expects song end, loop start and loop end all at 0.
         b.U32(0xFFFFFFFF).U32(0x80000000).U32(0xFFFFFFF0).U16(1).U16(1).U32(3).U8(1).U8(1);
         b.U8(0).U8(5).U8(1).U8(16 + 1).U8(2).U8(16 | 0x80);
         p.sequ = b.bytes;
     },
     true, [](CSong& song) {
         EXPECT_EQ(song.songEnd.load(), 0);
         EXPECT_EQ(song.loopStart.load(), 0);
         EXPECT_EQ(song.loopEnd.load(), 0);
         const CSeqTrack& track = *song.Tracks()[0];
         // Of the three events, the first two are passed over and the third keeps its loop flag.
         EXPECT_EQ(track.GetEvent(0), nullptr);
         EXPECT_EQ(track.GetEvent(1), nullptr);
         ASSERT_NE(track.GetEvent(2), nullptr);
         EXPECT_TRUE(track.GetEvent(2)->loop);
     }},
    // BLAH
    {"info text longer than the section", [](Parts& p) { p.blah[0] = 3; }, false},
    // WAVE
    {"samples past the section", [](Parts& p) { p.wave[5] = 7; }, false},
    {"samples that do not match the layers wait for the wave file",
     [](Parts& p) { p.wave = ByteBuilder().U16(1).U16(0).U8(0).U32(4).U16(1).U16(2).bytes; }, true,
     [](CSong& song) { EXPECT_TRUE(song.GetWaveTable().Wave(0)->HasMissingSamples()); }},
    {"samples of a slot without a header are passed over",
     [](Parts& p) { p.wave = ByteBuilder().U16(1).U16(9).U8(0).U32(2).U16(1).bytes; }, true,
     [](CSong& song) { EXPECT_EQ(song.GetWaveTable().Wave(9), nullptr); }},
};

TEST(DamagedSongFile, EachDamagedFieldFailsCleanlyOrIsRepaired)
{
    for (const DamageCase& c : damageCases) {
        SCOPED_TRACE(c.name);
        Parts parts;
        c.damage(parts);
        Song s;
        RecordingUi ui;
        const bool loaded = LoadBytes(s.song, parts.File(), ui);
        EXPECT_EQ(loaded, c.loads);
        // An empty message, as in the repeated connection case, allows any text and any number of
        // messages.
        if (!c.loads && *c.message != '\0') {
            ASSERT_EQ(ui.messages.size(), 1u);
            // rfind from position 0 only checks the start of the message, so the text may go on
            // with details such as the machine name.
            EXPECT_EQ(ui.messages[0].rfind(c.message, 0), 0u) << ui.messages[0];
        }
        if (c.loads) {
            // A repaired load must post no message at all.
            EXPECT_TRUE(ui.messages.empty()) << ui.messages[0];
        }
        if (c.check)
            c.check(s.song);
        // Every case, failed or repaired, must leave a song that still saves.
        ExpectSaves(s.song);
    }
}

TEST(DamagedSongFile, ContainerWithASectionOutsideTheFileIsRefused)
{
    Bytes file = Parts().File();
    // The index steps over 8 bytes and two 12-byte entries to a byte of WAVT's offset. The
    // container check refuses with its own text, not the damage message.
    file[8 + 12 * 2 + 4 + 3] = 0x10;  // WAVT's offset far past the end
    Song s;
    RecordingUi ui;
    EXPECT_FALSE(LoadBytes(s.song, file, ui));
    EXPECT_EQ(ui.messages, std::vector<std::string>{"Invalid file"});
}

TEST(DamagedSongFile, EverySectionCutShortAtEveryLength)
{
    const Parts whole;
    // Each member pointer picks one section; every length from 0 up to one less than its full size
    // is tried on a fresh Parts.
    Bytes Parts::*members[] = {&Parts::mach, &Parts::conn, &Parts::wavt, &Parts::patt,
                               &Parts::sequ, &Parts::blah, &Parts::wave};
    for (Bytes Parts::*member : members) {
        for (size_t length = 0; length < (whole.*member).size(); ++length) {
            SCOPED_TRACE(length);
            Parts parts;
            (parts.*member).resize(length);
            Song s;
            RecordingUi ui;
            // A cut section fails the load, except where the missing part
            // is one the reader may do without (samples that wait for
            // their file).
            if (LoadBytes(s.song, parts.File(), ui)) {
                // Only a cut WAVE section, or any section cut to 0 bytes, may still load.
                EXPECT_TRUE(member == &Parts::wave || length == 0);
            }
            // Even after a failed or partial load, the song must still save.
            ExpectSaves(s.song);
        }
    }
}

TEST(DamagedSongFile, SeededByteFlipsNeverReadOutOfBounds)
{
    const Bytes valid = Parts().File();
    // A fixed seed makes all 1500 rounds repeat the same way; each round writes one to four random
    // bytes into a copy of the valid file.
    std::mt19937 random(20261215);
    for (int round = 0; round < 1500; ++round) {
        Bytes file = valid;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int f = 0; f < flips; ++f) {
            // Mostly inside the sections, where the fields are.
            const size_t at = 380 + random() % (file.size() - 380);
            file[at] = static_cast<uint8_t>(random());
        }
        Song s;
        RecordingUi ui;
        // The result is not checked: the test asks only that no load reads or writes out of
        // bounds.
        LoadBytes(s.song, file, ui);
    }
}

}  // namespace
