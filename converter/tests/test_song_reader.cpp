// The converter's song reader: its listing, the counts and machine table it
// collects, and its refusal of damaged files with a message.
#include "GoldenText.h"
#include "SongBuilder.h"

#include <gtest/gtest.h>

#include <functional>

using namespace songtest;

namespace {

// The directory of the golden listings, fixed at build time by SONG_GOLDEN.
const std::filesystem::path Golden = SONG_GOLDEN;

// Lists the song with the test catalogue; the log's text, or the failure.
struct Listed {
    bool ok = false;
    std::string log;
    std::string failure;
};

// Reads the song with dolist and verbose set. ok becomes true only if read returns; a RunFatal
// leaves its message in failure. The log is kept either way.
Listed list(const std::vector<std::uint8_t>& bytes, bool catalogFlag, int dolist = 1, int verbose = 0) {
    RunSettings settings;
    settings.options.dolist = dolist;
    settings.options.verbose = verbose;
    TestRun run(settings);
    auto source = SongSource::openMemory(bytes.data(), bytes.size(), nullptr);
    SongReader reader(run.ctx, *source);
    Listed listed;
    try {
        reader.read(0, catalogFlag);
        listed.ok = true;
    } catch (const RunFatal& e) {
        listed.failure = e.what();
    }
    listed.log = run.log.drawn;
    return listed;
}

TEST(SongListing, GoldenListingsOfASmallSong) {
    const std::vector<std::uint8_t> bytes = smallSong().bytes();
    const Listed plain = list(bytes, true, 1, 0);
    ASSERT_TRUE(plain.ok) << plain.log;
    // The plain and the verbose listing each must match its own golden file.
    expectGolden(Golden / "small-song.txt", plain.log);
    const Listed verbose = list(bytes, true, 1, 1);
    ASSERT_TRUE(verbose.ok) << verbose.log;
    expectGolden(Golden / "small-song-verbose.txt", verbose.log);
}

TEST(SongListing, WithoutTheCatalogueFlagMachinesAndPatternsAreNotWalked) {
    const Listed listed = list(smallSong().bytes(), false);
    ASSERT_TRUE(listed.ok) << listed.log;
    // The MACH header is listed with its start 0x17c (380) and length 0xfa. The listing goes no
    // further than the position two bytes later, so no machine names appear.
    EXPECT_NE(listed.log.find("section:MACH: sect_pos:17c sect_len:fa machines: 3\nfilepos: 17e"), std::string::npos)
        << listed.log;
    EXPECT_EQ(listed.log.find("Tracker 01"), std::string::npos);
    EXPECT_EQ(listed.log.find("patt:"), std::string::npos);
    // 0x10 is the song end of 16; it is listed even without the catalogue.
    EXPECT_NE(listed.log.find("song_end:10"), std::string::npos);
}

TEST(SongListing, QuietUnlessTheDetailedListingIsOn) {
    const Listed listed = list(smallSong().bytes(), true, 0, 0);
    ASSERT_TRUE(listed.ok);
    // With dolist 0, nothing is logged even though the catalogue walk runs.
    EXPECT_EQ(listed.log, "");
}

TEST(SongReading, CountsAndMachineTable) {
    TestRun run;
    const std::vector<std::uint8_t> bytes = smallSong().bytes();
    auto source = SongSource::openMemory(bytes.data(), bytes.size(), nullptr);
    SongReader reader(run.ctx, *source);
    reader.read(0, true);
    EXPECT_EQ(reader.machineCount, 3);
    EXPECT_EQ(reader.connectionCount, 2);
    EXPECT_EQ(reader.masterConnections, 2);
    EXPECT_EQ(reader.waveEntries, 2);
    EXPECT_EQ(reader.waveSlots, 3);
    EXPECT_EQ(reader.sequenceTracks, 3);
    EXPECT_EQ(reader.masterTracks, 1);
    // One entry per sequence track, naming the machine it plays.
    EXPECT_EQ(reader.trackMachines, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(reader.waveDataEntries, 2);
    EXPECT_EQ(reader.waveDataSlots, 3);
    EXPECT_EQ(reader.waveDataBytes, 7u + 8 + 7 + 10);
    ASSERT_EQ(reader.machines.size(), 3u);
    EXPECT_EQ(reader.machines[0].name, "Master");
    EXPECT_EQ(reader.machines[0].inputs, 2);
    EXPECT_EQ(reader.machines[1].catalogIndex, 1);
    EXPECT_EQ(reader.machines[1].type, 1);
    EXPECT_EQ(reader.machines[1].tracks, 2);
    EXPECT_EQ(reader.machines[2].name, "Tracker 02");
    EXPECT_TRUE(reader.sections[kSectionWave].present);
    // The same 380 that the listing shows as 0x17c.
    EXPECT_EQ(reader.sections[kSectionMach].offset, 380u);
}

TEST(SongReading, ReadsBackWhatWasWritten) {
    const SongBuild song = smallSong();
    const auto back = readBack(song.bytes());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->machines.machines.size(), 3u);
    // Per-track state, the track bytes of patterns, sequence values, info, layer rates and wave
    // bytes must come back as written.
    EXPECT_EQ(back->machines.machines[1].trackState, song.machines[1].trackState);
    EXPECT_FLOAT_EQ(back->machines.machines[2].y, 0.75f);
    ASSERT_EQ(back->patterns.machines.size(), 3u);
    EXPECT_EQ(back->patterns.machines[1].patterns[0].tracks, song.patterns[1].patterns[0].tracks);
    EXPECT_EQ(back->patterns.machines[0].patterns[0].inputs.size(), 2u);
    EXPECT_EQ(back->sequence.tracks[1].events.size(), 3u);
    EXPECT_EQ(back->sequence.tracks[1].events[2].value, 0x90);
    EXPECT_EQ(back->info, song.info);
    EXPECT_EQ(back->layerRate(1, 1), 11025u);
    ASSERT_EQ(back->waveData.size(), 2u);
    EXPECT_EQ(back->waveData[1].bytes, song.waveData[1].bytes);
}

// A song changed by `change`, and what reading it must give: "" reads, any
// other text is the start of the failure's message.
struct Variant {
    const char* name;
    std::function<void(SongBuild&)> change;
    const char* failure;
};

TEST(SongReading, LimitsAndDamage) {
    const std::vector<Variant> variants = {
        {"lower-case magic", [](SongBuild& s) { s.magic = "quom"; }, ""},
        {"wrong magic", [](SongBuild& s) { s.magic = "Qnom"; }, "No correct QUOM file!!"},
        {"machine data of 2000 bytes", [](SongBuild& s) { s.machines[1].data.assign(2000, 7); }, ""},
        {"machine data of 2001 bytes", [](SongBuild& s) { s.machines[1].data.assign(2001, 7); },
         "\nStatic size in machine >2000 bytes"},
        {"60 tracks on the last machine",
         [](SongBuild& s) {
             s.machines[2] = tracker("Tracker 02", 60);
             s.patterns[2].tracks = 60;
             s.patterns[2].patterns = {trackerPattern("00", 4, 60)};
         },
         ""},
        {"51 tracks on a machine before the last", [](SongBuild& s) { s.machines[1] = tracker("Tracker 01", 51); },
         "\nMachine tracks>50"},
        {"a name of 255 bytes", [](SongBuild& s) { s.machines[1].name.assign(255, 'n'); }, ""},
        {"a name of 300 bytes", [](SongBuild& s) { s.machines[1].name.assign(300, 'n'); },
         "A name in section MACH is longer than 255 characters!!"},
        {"a wave name of 300 bytes", [](SongBuild& s) { s.waves[1] = wave(2, std::string(300, 'w'), {{3, 8000}}); },
         "A name in section WAVT is longer than 255 characters!!"},
        {"25 attributes",
         [](SongBuild& s) {
             for (int a = 0; a < 22; ++a)
                 s.machines[1].attributes.emplace_back("extra " + std::to_string(a), a);
         },
         ""},
        {"a machine the catalogue lacks", [](SongBuild& s) { s.machines[2].library = "Unheard Of"; },
         "\nMachine not found in machines.ini"},
        {"positions of four bytes",
         [](SongBuild& s) { s.sequence.tracks[1] = {1, 4, 1, {{0, 16}, {70000, 17}}}; }, ""},
        {"values of two bytes", [](SongBuild& s) { s.sequence.tracks[1] = {1, 2, 2, {{0, 16}, {8, 17}}}; }, ""},
        {"positions of three bytes", [](SongBuild& s) { s.sequence.tracks[1] = {1, 3, 1, {{0, 16}}}; },
         "Unsupported sequence position size 3"},
        {"values of three bytes", [](SongBuild& s) { s.sequence.tracks[1] = {1, 2, 3, {{0, 16}}}; },
         "Unsupported sequence event size 3"},
        {"a pattern row more than the catalogue says",
         [](SongBuild& s) { s.patterns[2].patterns[0].global.push_back(0); },
         "\nPattern section size doesn't match"},
        {"a connection to no machine", [](SongBuild& s) { s.connections.push_back({1, 9, 0x4000, 0x4000}); },
         "A connection names a machine the song does not have"},
        {"tracks of a pattern block beyond its rows", [](SongBuild& s) { s.patterns[1].tracks = 9; },
         "\nPattern section size doesn't match"},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        SongBuild song = smallSong();
        v.change(song);
        std::string failure;
        const auto back = readBack(song.bytes(), &failure);
        // An empty failure text means the variant must read.
        if (*v.failure == '\0') {
            EXPECT_TRUE(back) << failure;
        } else {
            EXPECT_FALSE(back);
            // A starts-with check, so the message may go on after the expected text.
            EXPECT_EQ(failure.rfind(v.failure, 0), 0u) << failure;
        }
    }
}

TEST(SongReading, MachineSectionSizeShowsWhatTheLastMachineLeaves) {
    // A catalogue whose tracker rows are one byte short reads the machines
    // out of step: the run ends with the hint on the last machine.
    RunSettings settings;
    TestRun run(settings);
    // Parses a catalogue text into the run's catalogue; its tracker row puts the machine section
    // out of step with the song.
    run.ctx.catalog.parse("version=2.5\n\"Master\" 0 5 0\n\"Vantrel Tracker\" 1 1 4 1 2 3 16 3 Tracker\n", run.ctx.log);
    SongBuild song = smallSong();
    // With Tracker 02 gone, Tracker 01 is the last machine, the one the hint speaks of.
    song.machines.pop_back();
    const std::vector<std::uint8_t> bytes = song.bytes();
    auto source = SongSource::openMemory(bytes.data(), bytes.size(), nullptr);
    SongReader reader(run.ctx, *source);
    // Reading from kSectionMach with the catalogue must throw, and the hint goes to the log, not
    // to the message.
    EXPECT_THROW(reader.read(kSectionMach, true), RunFatal);
    EXPECT_NE(run.log.drawn.find("\nMachine section size doesn't match, probably wrong machine or machines.ini!!!"
                                 "\nIf only wrong last machine: static_bytes+tracks*track_bytes= 11"),
              std::string::npos)
        << run.log.drawn;
}

TEST(SongReading, HugeCountsFailAtOnce) {
    // Counts far beyond the section's bytes are refused before any loop runs.
    SongBuild song = smallSong();
    std::vector<std::uint8_t> bytes = song.bytes();
    const auto sections = song.sections();
    // Starts at 380, the offset of the first section's body, and adds each body's size, so at
    // reaches each section in the order that sections() gives.
    std::size_t at = 380;
    for (const auto& [id, body] : sections) {
        if (id == "SEQU") {
            // The event count of the first track (after 12 bytes and the
            // track count, then the machine number).
            const std::size_t count = at + 12 + 2 + 2;
            // An event count of 0xFFFFFFFF must be refused by the section check with one message,
            // not by running out of bytes.
            bytes[count] = bytes[count + 1] = bytes[count + 2] = bytes[count + 3] = 0xFF;
        }
        at += body.size();
    }
    std::string failure;
    EXPECT_FALSE(readBack(bytes, &failure));
    EXPECT_EQ(failure, "Section SEQU is shorter than what it holds!!");
}

TEST(SongReading, EveryCutOrShortenedFileFailsWithAMessage) {
    const SongBuild song = smallSong();
    const std::vector<std::uint8_t> whole = song.bytes();
    // Every prefix shorter than the whole file, including the empty one, must fail and leave a
    // message.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(size));
        std::string failure;
        EXPECT_FALSE(readBack(cut, &failure)) << size;
        EXPECT_FALSE(failure.empty()) << size;
    }
    // Each section one byte shorter than its contents.
    for (std::size_t entry = 0; entry < song.sections().size(); ++entry) {
        std::vector<std::uint8_t> bytes = whole;
        // Past an 8-byte head, each directory entry is 12 bytes, with the section length starting
        // 8 bytes in; lowering its first byte makes that section claim less than it holds.
        std::uint8_t* length = bytes.data() + 8 + 12 * entry + 8;
        --length[0];
        std::string failure;
        EXPECT_FALSE(readBack(bytes, &failure)) << entry;
        EXPECT_FALSE(failure.empty()) << entry;
    }
}

TEST(SongReading, ASectionPastTheEndOfTheFileIsRefusedBeforeItIsRead) {
    std::vector<std::uint8_t> bytes = smallSong().bytes();
    // Setting the first length byte of entry 6 (WAVE) to 0xFF makes that section claim more bytes
    // than the file has, which must be refused before its body is read.
    bytes[8 + 12 * 6 + 8] = 0xFF; // "WAVE" claims more than the file has
    std::string failure;
    EXPECT_FALSE(readBack(bytes, &failure));
    EXPECT_EQ(failure, "File too short!!");
}

} // namespace
