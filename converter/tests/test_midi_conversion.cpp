// MIDI files converted by the converter itself: time to rows by the tempo
// map, voices and tracks, machines per MIDI track, instruments by channel or
// program with their XI files, and the limits of a song.
#include "ConversionFixture.h"
#include "MidiBuilder.h"
#include "ModuleBuilder.h"
#include "SongFileView.h"

namespace {

using Row = std::vector<int>;

const Row kEmpty = {0, 0, 0xFF, 0, 0};

Row noteRow(int note, int instrument, int velocity) { return {note, instrument, velocity * 2, 0, 0}; }
Row offRow(int instrument) { return {0xFF, instrument, 0xFF, 0, 0}; }

// The master's tempo and ticks per beat in a song's "MACH" section.
std::pair<int, int> masterTempo(const std::vector<std::uint8_t>& song) {
    SongFileView view(song);
    const std::size_t at = view.find("MACH")->offset + 2 + 7 + 1 + 12 + 2 + 2;
    return {view.u16(at), song[at + 2]};
}

} // namespace

TEST_F(Converting, MidiTimeBecomesRowsByTheFilesTempos) {
    // Division 96 at 120 beats per minute and a resolution of 4: 16 rows a quarter note.
    SmfTrack steady;
    steady.tempo(0, 500000).on(0, 0, 60).off(48, 0, 60).on(48, 0, 62).off(96, 0, 62).end();
    SmfTrack noTempo;
    noTempo.on(0, 0, 60).off(48, 0, 60).on(48, 0, 62).off(96, 0, 62).end();
    SmfTrack slower; // 60 beats per minute from the third quarter note on
    slower.tempo(0, 500000).on(0, 0, 60).off(48, 0, 60).on(48, 0, 62).tempo(96, 1000000).off(0, 0, 62).on(96, 0, 64).off(48, 0, 64).end();
    SmfTrack slow;
    slow.tempo(0, 1000000).on(0, 0, 60).off(96, 0, 60).end();

    // A run at 60 beats per minute first: the next file keeps nothing of it.
    const std::vector<std::uint8_t> slowSong = convertMidi(smfFile(0, 96, {slow}));
    EXPECT_EQ(conv->initialBpm, 240);
    EXPECT_EQ(masterTempo(slowSong), std::make_pair(240, 4));
    for (const SmfTrack* track : {&steady, &noTempo}) {
        const std::vector<std::uint8_t> song = convertMidi(smfFile(0, 96, {*track}));
        EXPECT_EQ(conv->initialBpm, 480);
        EXPECT_EQ(masterTempo(song), std::make_pair(480, 4));
        ASSERT_EQ(conv->machineCount, 2);
        EXPECT_EQ(conv->patternCount, 1);
        EXPECT_EQ(row(1, 0, 0, 0), noteRow(0x51, 1, 100));
        EXPECT_EQ(row(1, 0, 0, 8), offRow(1));
        EXPECT_EQ(row(1, 0, 0, 16), noteRow(0x53, 1, 100));
        EXPECT_EQ(row(1, 0, 0, 32), offRow(1));
        EXPECT_EQ(row(1, 0, 0, 17), kEmpty);
    }
    // After a tempo change notes land at their own time: two quarter notes
    // at 120, then one at 60 beats per minute are 64 rows.
    convertMidi(smfFile(0, 96, {slower}));
    EXPECT_EQ(conv->initialBpm, 480);
    EXPECT_EQ(conv->patternCount, 2);
    EXPECT_EQ(row(1, 0, 0, 32), offRow(1));
    EXPECT_EQ(row(1, 1, 0, 0), noteRow(0x55, 1, 100));
    EXPECT_EQ(row(1, 1, 0, 16), offRow(1));
}

TEST_F(Converting, MidiNotesTakeTheVoicesOfTheirTrack) {
    SmfTrack t;
    t.on(0, 0, 60).on(0, 1, 60) // one key on two channels
        .off(48, 1, 60).off(48, 0, 60)
        .on(0, 0, 64).off(2, 0, 64) // shorter than a row
        .on(94, 0, 67).on(0, 0, 67) // the same key twice
        .off(48, 0, 67).off(48, 0, 67)
        .end();
    convertMidi(smfFile(0, 96, {t}));
    ASSERT_EQ(conv->machines.size(), 2u);
    EXPECT_EQ(conv->machines[1].tracks, 2) << "two notes at once";
    EXPECT_EQ(row(1, 0, 0, 0), noteRow(0x51, 1, 100));
    EXPECT_EQ(row(1, 0, 1, 0), noteRow(0x51, 2, 100));
    EXPECT_EQ(row(1, 0, 1, 8), offRow(2)) << "the note-off of channel 2 ends channel 2's note";
    EXPECT_EQ(row(1, 0, 0, 16), offRow(1));
    // A note shorter than a row keeps its row and ends at the next one.
    EXPECT_EQ(row(1, 0, 1, 16), noteRow(0x55, 1, 100));
    EXPECT_EQ(row(1, 0, 1, 17), offRow(1));
    EXPECT_NE(log.drawn.find("There are   1 notes shorter than a row"), std::string::npos) << log.drawn;
    // Two notes of one key: the first note-off ends the first voice.
    EXPECT_EQ(row(1, 0, 0, 32), noteRow(0x58, 1, 100));
    EXPECT_EQ(row(1, 0, 1, 32), noteRow(0x58, 1, 100));
    EXPECT_EQ(row(1, 0, 0, 40), offRow(1));
    EXPECT_EQ(row(1, 0, 1, 48), offRow(1));
}

TEST_F(Converting, EveryMidiTrackWithNotesIsOneTrackerMachine) {
    SmfTrack conductor;
    conductor.tempo(0, 500000).name(0, "conductor").end();
    SmfTrack piano;
    piano.on(0, 0, 60).on(0, 0, 64).on(0, 0, 67).off(96, 0, 60).off(0, 0, 64).off(0, 0, 67).end();
    SmfTrack drums;
    drums.on(96, 9, 36).off(24, 9, 36).end();
    const std::vector<std::uint8_t> song = convertMidi(smfFile(1, 96, {conductor, piano, drums}));
    ASSERT_EQ(conv->machineCount, 3);
    EXPECT_EQ(conv->machines[1].tracks, 3);
    EXPECT_EQ(conv->machines[2].tracks, 1);
    EXPECT_EQ(conv->machines[0].used[0], 1) << "the master plays every pattern";
    EXPECT_EQ(row(2, 0, 0, 16), noteRow(0x31, 10, 100)) << "channel 10 is instrument 10";

    SongFileView view(song);
    ASSERT_EQ(view.problem, "");
    std::size_t at = view.find("MACH")->offset + 2 + 7 + 1 + 12 + 2 + 5 + 2;
    for (int k = 1; k <= 2; ++k) {
        const std::string name(reinterpret_cast<const char*>(song.data() + at));
        EXPECT_EQ(name, "Tracker 0" + std::to_string(k));
        at += name.size() + 2;
        at += std::string(reinterpret_cast<const char*>(song.data() + at)).size() + 1 + 12;
        at += 2 + 15 + 4 + 14 + 4 + 16 + 4;
        EXPECT_EQ(song[at], 15) << "Subdiv 15";
        at += 1 + 2 + 5 * static_cast<std::size_t>(view.u16(at + 1));
    }
    EXPECT_NE(std::string(song.begin(), song.end()).find("original midifile: made-up.mid"), std::string::npos);
}

TEST_F(Converting, MidiInstrumentsComeFromTheUsersXiFiles) {
    const XmSample sample = XmSample::of8({10, 20, 30, 40});
    ConverterOptions o;
    o.xi_dir = (folder / "gm").string() + "/";
    fs::create_directories(folder / "gm");
    auto instrument = [&](const char* name, std::size_t length) {
        XmSample s = sample;
        s.data.resize(length, 1);
        writeBytes(folder / "gm" / name, xiFile(name, {s}));
    };

    // By channel: gmc_01 to gmc_10, one of them missing.
    instrument("gmc_01.xi", 4);
    instrument("gmc_0a.xi", 6);
    SmfTrack t;
    t.on(0, 0, 60).on(0, 1, 62).on(0, 9, 36).off(96, 0, 60).off(0, 1, 62).off(0, 9, 36).end();
    std::vector<std::uint8_t> song = convertMidi(smfFile(0, 96, {t}), o);
    EXPECT_NE(log.drawn.find("Can't open XI-file " + (folder / "gm" / "gmc_02.xi").string()), std::string::npos);
    {
        SongFileView view(song);
        WaveTableView waves(view);
        ASSERT_TRUE(waves.sound);
        ASSERT_EQ(waves.waves.size(), 2u);
        EXPECT_EQ(waves.waves[0].slot, 0);
        EXPECT_EQ(waves.waves[0].file, (folder / "gm" / "gmc_01.xi").string());
        EXPECT_EQ(waves.waves[1].slot, 9);
        EXPECT_EQ(waves.waves[1].layers.at(0).length, 6u);
        ASSERT_EQ(waves.data.size(), 2u);
        EXPECT_EQ(waves.data[1].slot, 9);
        EXPECT_EQ(waves.data[1].bytes, 12u);
        EXPECT_EQ(waves.sample(waves.data[0], 1), 20 << 8);
    }

    // By program: the drums first, then programs in the order they are
    // first used; a channel without a program change plays program 0.
    o.dopchange = 1;
    instrument("gmp_00.xi", 3);
    instrument("gmp_06.xi", 5);
    instrument("gmp_01.xi", 7);
    SmfTrack p;
    p.program(0, 0, 5).on(0, 0, 60).on(0, 1, 62).on(0, 9, 36).off(96, 0, 60).off(0, 1, 62).off(0, 9, 36).end();
    song = convertMidi(smfFile(0, 96, {p}), o);
    EXPECT_EQ(row(1, 0, 0, 0), noteRow(0x51, 2, 100));
    EXPECT_EQ(row(1, 0, 1, 0), noteRow(0x53, 3, 100));
    EXPECT_EQ(row(1, 0, 2, 0), noteRow(0x31, 1, 100));
    {
        SongFileView view(song);
        WaveTableView waves(view);
        ASSERT_TRUE(waves.sound);
        ASSERT_EQ(waves.waves.size(), 3u);
        const char* files[] = {"gmp_00.xi", "gmp_06.xi", "gmp_01.xi"};
        const std::uint32_t lengths[] = {3, 5, 7};
        for (int w = 0; w < 3; ++w) {
            EXPECT_EQ(waves.waves[static_cast<std::size_t>(w)].slot, w);
            EXPECT_EQ(waves.waves[static_cast<std::size_t>(w)].file, (folder / "gm" / files[w]).string());
            EXPECT_EQ(waves.waves[static_cast<std::size_t>(w)].layers.at(0).length, lengths[w]);
        }
        EXPECT_EQ(waves.data.size(), 3u);
    }

    // Without drum notes the drums' file is not read.
    SmfTrack noDrums;
    noDrums.on(0, 0, 60).off(96, 0, 60).end();
    song = convertMidi(smfFile(0, 96, {noDrums}), o);
    SongFileView view(song);
    WaveTableView waves(view);
    ASSERT_TRUE(waves.sound);
    ASSERT_EQ(waves.waves.size(), 1u);
    EXPECT_EQ(waves.waves[0].file, (folder / "gm" / "gmp_01.xi").string());

    // Without any instrument file the song still converts, without waves.
    o.xi_dir = (folder / "nothing").string() + "/";
    song = convertMidi(smfFile(0, 96, {noDrums}), o);
    SongFileView empty(song);
    ASSERT_EQ(empty.problem, "");
    EXPECT_EQ(empty.u16(empty.find("WAVT")->offset), 0);
    EXPECT_EQ(empty.u16(empty.find("WAVE")->offset), 0);
}

TEST_F(Converting, MidiFilesAtTheEdges) {
    // More than 16 notes at once on one track need more tracks than the tracker has.
    SmfTrack chord;
    for (int k = 0; k < 17; ++k)
        chord.on(0, 0, 40 + k);
    chord.end(96);
    log.drawn.clear();
    EXPECT_THROW(convertMidi(smfFile(0, 96, {chord})), RunFatal);
    EXPECT_NE(log.drawn.find("Vantrel Tracker allows ony 16 channels,sorry!"), std::string::npos) << log.drawn;

    // A tempo of 0 is passed over.
    SmfTrack zero;
    zero.tempo(0, 0).on(96, 0, 60).off(96, 0, 60).end();
    convertMidi(smfFile(0, 96, {zero}));
    EXPECT_EQ(conv->initialBpm, 480);
    EXPECT_EQ(row(1, 0, 0, 16), noteRow(0x51, 1, 100));

    // An SMPTE division: 25 frames of 40 ticks, 1000 ticks a second.
    SmfTrack smpte;
    smpte.on(500, 0, 60).off(500, 0, 60).end();
    convertMidi(smfFile(0, 0xE728, {smpte}));
    EXPECT_EQ(row(1, 0, 0, 16), noteRow(0x51, 1, 100));
    EXPECT_EQ(row(1, 0, 0, 32), offRow(1));

    log.drawn.clear();
    EXPECT_THROW(convertMidi(smfFile(0, 0, {smpte})), RunFatal);
    EXPECT_NE(log.drawn.find("division of 0"), std::string::npos);

    // A file longer than 112 patterns of the chosen rows gets longer
    // patterns and keeps its last note: 502 beats of 16 rows.
    SmfTrack longSong;
    longSong.on(0, 0, 60).off(96, 0, 60).on(96 * 500, 0, 62).off(96, 0, 62).end();
    convertMidi(smfFile(0, 96, {longSong}));
    EXPECT_EQ(conv->patterns[0].rows, 8032 / 112 + 1);
    EXPECT_LE(conv->patternCount, 112);
    EXPECT_EQ(conv->songLength, conv->patternCount);
    const int lastOn = 501 * 16;
    EXPECT_EQ(row(1, lastOn / conv->patterns[0].rows, 0, lastOn % conv->patterns[0].rows)[0], 0x53);
    EXPECT_NE(log.drawn.find("Patterns lengthened to 72 rows, so that the whole file fits in 112 patterns"),
              std::string::npos) << log.drawn;
    EXPECT_EQ(log.drawn.find("restricted pattern number"), std::string::npos);

    // Only a file that even the longest patterns cannot hold is cut, and the
    // log says what it keeps: 70000 beats at 16 rows are 1120000 rows, more
    // than a song's 2^20 positions.
    log.drawn.clear();
    SmfTrack endless;
    endless.on(0, 0, 60).off(96, 0, 60).on(96 * 70000, 0, 62).off(96, 0, 62).end();
    const std::vector<std::uint8_t> endlessSong = convertMidi(smfFile(0, 96, {endless}));
    EXPECT_EQ(conv->patternCount, 112);
    EXPECT_EQ(conv->patterns[0].rows, (1 << 20) / 112);
    // Its positions pass what two bytes count.
    SongFileView view(endlessSong);
    ASSERT_EQ(view.problem, "");
    const std::size_t sequ = view.find("SEQU")->offset;
    EXPECT_EQ(view.u32(sequ), 112u * ((1 << 20) / 112));
    EXPECT_EQ(endlessSong[sequ + 14 + 6], 4) << "position width";
    EXPECT_NE(log.drawn.find("restricted pattern number to 112"), std::string::npos);
    EXPECT_NE(log.drawn.find("The song is cut: 546:07 min of the file kept, 37:14 min lost"), std::string::npos) << log.drawn;

    // A long file of many voices is cut where its patterns would outgrow
    // what the converter holds: 25 tracks of 16 voices for 5001 beats.
    log.drawn.clear();
    std::vector<SmfTrack> crowd(25);
    for (SmfTrack& t : crowd) {
        for (int v = 0; v < 16; ++v)
            t.on(0, 0, 40 + v);
        for (int v = 0; v < 16; ++v)
            t.off(v == 0 ? 96 : 0, 0, 40 + v);
    }
    crowd[0].on(96 * 5000, 0, 60).off(96, 0, 60);
    for (SmfTrack& t : crowd)
        t.end();
    convertMidi(smfFile(1, 96, crowd));
    EXPECT_LT(conv->patternCount, 112);
    EXPECT_EQ(conv->songLength, conv->patternCount);
    EXPECT_NE(log.drawn.find("The song is cut to " + std::to_string(conv->patternCount) +
                             " patterns, as many as the converter holds of its voices"),
              std::string::npos)
        << log.drawn;

    // Beyond the master's highest tempo more ticks a beat keep the pace.
    SmfTrack fast;
    fast.tempo(0, 400000).on(0, 0, 60).off(96, 0, 60).end();
    EXPECT_EQ(masterTempo(convertMidi(smfFile(0, 96, {fast}))), std::make_pair(300, 8));
}

// A .mid file that holds no header is refused like an empty module, and
// the output it would have replaced stays.
TEST_F(Converting, AMidiFileWithoutItsHeaderIsRefused) {
    SmfTrack one;
    one.on(0, 0, 60).off(96, 0, 60).end();
    const fs::path good = folder / "good.mid";
    writeBytes(good, smfFile(0, 96, {one}));
    const fs::path out = folder / "song.qsx";
    ASSERT_TRUE(convert_file(run(), good.string(), out.string())) << log.drawn;
    const std::vector<std::uint8_t> previous = readBytes(out);

    const struct {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"an empty file", {}},
        {"only part of the header's marker", {'M', 'T'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path input = folder / "input.mid";
        writeBytes(input, c.bytes);
        log.drawn.clear();
        EXPECT_THROW(convert_file(run(), input.string(), out.string()), RunFatal);
        EXPECT_NE(log.drawn.find("Error: Badly formed MIDI file: no header chunk\n"), std::string::npos)
            << log.drawn;
        EXPECT_EQ(log.drawn.find("Writing QUOM output"), std::string::npos) << log.drawn;
        EXPECT_EQ(readBytes(out), previous);
    }
}

TEST_F(Converting, MidiNoteDelaysAndTheFirstNote) {
    // Division 960: 60 ticks a row. A note at 10.97 rows starts 14 of the
    // row's 15 subticks late.
    SmfTrack late;
    late.on(658, 0, 60).off(600, 0, 60).end();
    ConverterOptions o;
    o.use_notedels = 1;
    convertMidi(smfFile(0, 960, {late}), o);
    EXPECT_EQ(row(1, 0, 0, 10), (Row{0x51, 1, 200, 13, 14}));

    // Starting with the first note: a song whose first note comes after
    // 30 seconds starts at that note.
    SmfTrack quiet;
    quiet.on(96 * 60, 0, 60).off(96, 0, 60).end();
    ConverterOptions first;
    first.do_firstnote0 = 1;
    convertMidi(smfFile(0, 96, {quiet}), first);
    EXPECT_EQ(conv->patternCount, 1);
    EXPECT_EQ(row(1, 0, 0, 0), noteRow(0x51, 1, 100));
    EXPECT_EQ(row(1, 0, 0, 16), offRow(1));
    EXPECT_NE(log.drawn.find("First note starts at time 0:30 min"), std::string::npos) << log.drawn;
}
