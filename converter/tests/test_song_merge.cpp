// Merging two songs and transforming one, on songs made in memory: each
// output is read back with the converter's reader, whose size checks must
// pass, and its records are looked at.
#include "SongBuilder.h"
#include "core/song/SongMerge.h"
#include "core/song/SongTransforms.h"

#include <gtest/gtest.h>

using namespace songtest;

namespace {

// Collects every chunk passed to write_bytes into one vector, appended in call order, so the test
// can compare the written song byte for byte and hand it to readBack.
struct VectorSink : ByteSink {
    std::vector<std::uint8_t> bytes;
    void write_bytes(const void* data, std::size_t size) override {
        const auto* p = static_cast<const std::uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + size);
    }
};

// The outcome of one run. The log is kept in every case, and back is filled only when the run
// threw nothing and its output parsed.
struct Merged {
    std::string failure; // empty when the merge went through
    std::string log;
    std::vector<std::uint8_t> bytes;
    ReadBack back;
};

// Runs SongMerge on songs built in memory: prepare, then write into a VectorSink. A null second
// runs the job on the first song alone, which is how the SongTransforming tests exercise the
// transforms. Settings pass through TestRun, so options such as blow_up or clone2 reach the job.
Merged merge(const SongBuild& first, const SongBuild* second, const RunSettings& settings = {}) {
    TestRun run(settings);
    const std::vector<std::uint8_t> a = first.bytes();
    // With no second song, b stays empty and sb below is null, so the job receives a null second
    // source.
    const std::vector<std::uint8_t> b = second ? second->bytes() : std::vector<std::uint8_t>();
    auto sa = SongSource::openMemory(a.data(), a.size(), nullptr);
    auto sb = second ? SongSource::openMemory(b.data(), b.size(), nullptr) : nullptr;
    Merged m;
    // Only RunFatal is turned into a failure text; any other exception leaves this helper and
    // fails the test on its own.
    try {
        SongMerge job(run.ctx, *sa, "first.qsx", sb.get(), "second.qsx");
        job.prepare();
        VectorSink sink;
        job.write(sink, "out.qsx");
        m.bytes = std::move(sink.bytes);
    } catch (const RunFatal& e) {
        m.failure = e.what();
        // Callers treat an empty failure as success, so an empty what() is replaced by "?" to keep
        // a thrown run from passing.
        if (m.failure.empty())
            m.failure = "?";
    }
    // Taken after the try so that a failed run's log can still be printed by the assertions.
    m.log = run.log.drawn;
    // A run that threw nothing still fails here if the reader rejects its bytes, so every test
    // that checks failure == "" also checks that the output passes the reader's size checks.
    if (m.failure.empty()) {
        std::string failure;
        auto back = readBack(m.bytes, &failure);
        if (!back)
            m.failure = "the output does not read back: " + failure;
        else
            m.back = std::move(*back);
    }
    return m;
}

// Input I: a master and two trackers; wave slots 0 and 4.
SongBuild songI() {
    SongBuild s;
    s.machines = {master(), tracker("I1", 2, 1.0f, 1.0f), tracker("I2", 1, -1.0f, 0.5f)};
    // Each connection lists source, destination and amp first; both trackers feed the master
    // (machine 0).
    s.connections = {{1, 0, 0x4000, 0x4000}, {2, 0, 0x4000, 0x4000}};
    // Slot, name and layers, where the second value of a layer is its rate (the retune test reads
    // 22050 and 11025 back for slot 4). The waveData sizes below, 4 and 4 + 2 = 6, match the first
    // layer values.
    s.waves = {wave(0, "i-a", {{4, 44100}}), wave(4, "i-b", {{4, 22050}, {2, 11025}})};
    MachinePatterns m0, m1, m2;
    // A master pattern with one input column each for machines 1 and 2; the merge test expects
    // these two columns to survive unchanged.
    m0.patterns = {masterPattern("00", 64, {1, 2})};
    m1.tracks = 2;
    m1.patterns = {trackerPattern("00", 64, 2), trackerPattern("01", 16, 2)};
    // Arguments are track, row, then the cell's bytes: note, wave and further columns. Unset cells
    // read back as 0, 0, 0xFF, 0, 0.
    note(m1.patterns[0], 0, 0, 0x41, 1, 0x40, 0x01, 0x08);
    note(m1.patterns[0], 1, 3, 0x45, 5);
    // The 0xFF at row 63 is the note off that the tests look for at row 126 after a blow-up by 2.
    note(m1.patterns[0], 0, 63, 0xFF, 0);
    m2.tracks = 1;
    m2.patterns = {trackerPattern("00", 64, 1)};
    s.patterns = {m0, m1, m2};
    // The blow-up test expects these to double to 32, 8 and 32.
    s.sequence.songEnd = 16;
    s.sequence.loopStart = 4;
    s.sequence.loopEnd = 16;
    // Each track is {machine, position bytes, value bytes, events}, and each event is {position,
    // value}. Machine 1 plays pattern values 16 and 17 at positions 0 and 8.
    s.sequence.tracks = {{0, 2, 1, {{0, 16}}}, {1, 2, 1, {{0, 16}, {8, 17}}}, {2, 1, 1, {{2, 16}}}};
    s.info = "first";
    // The third argument fills the data: the merge test reads input II's 8 as 16 bytes of 0x55.
    s.waveData = {waveData(0, 4), waveData(4, 6, 0x44)};
    return s;
}

// Input II: a master, two trackers and an echo fed by the second tracker.
SongBuild songII() {
    SongBuild s;
    // master's argument is the BPM, as the tempo test uses it. This master is left out by the
    // merge, so its 140 does not reach the output.
    s.machines = {master(140), tracker("II1", 1, -1.0f, -1.0f), tracker("II2", 1), echo("II3")};
    // II2 (2) feeds the echo (3) at amp 0x2000. Shifting II's machines by two turns this into 4 ->
    // 5.
    s.connections = {{1, 0, 0x4000, 0x4000}, {2, 3, 0x2000, 0x4000}, {3, 0, 0x4000, 0x4000}};
    s.waves = {wave(1, "ii-a", {{8, 8000}})};
    MachinePatterns m0, m1, m2, m3;
    // The inputs name machines 1 and 3, the two that connect to the master.
    m0.patterns = {masterPattern("00", 8, {1, 3})};
    m1.tracks = 1;
    m1.patterns = {trackerPattern("00", 8, 1)};
    // Wave 2 here is what instrument shifting turns into 7 (2 + 5); the wave 0 on row 1 must stay
    // 0.
    note(m1.patterns[0], 0, 0, 0x31, 2);
    note(m1.patterns[0], 0, 1, 0x32, 0);
    m2.tracks = 1;
    m2.patterns = {trackerPattern("00", 8, 1)};
    // Built by hand: 8 rows, one input column from machine 2 with 32 bytes (four a row, as the
    // blow-up test's 128 * 4 input cells show), 16 global bytes and no tracks. The merge must
    // renumber the source and keep the bytes.
    m3.patterns = {PatternRecord{"00", 8, {{2, std::vector<std::uint8_t>(32, 0x11)}}, std::vector<std::uint8_t>(16, 0x22), {}}};
    s.patterns = {m0, m1, m2, m3};
    s.sequence.songEnd = 8;
    s.sequence.loopEnd = 8;
    // Sequence tracks for machines 0, 1 and 3 only; II2 has none, and the echo's track starts at
    // 4.
    s.sequence.tracks = {{0, 1, 1, {{0, 16}}}, {1, 1, 1, {{0, 16}}}, {3, 1, 1, {{4, 16}}}};
    s.info = "second";
    s.waveData = {waveData(1, 8, 0x55)};
    return s;
}

std::vector<std::string> machineNames(const ReadBack& back) {
    std::vector<std::string> names;
    for (const MachineRecord& m : back.machines.machines)
        names.push_back(m.name);
    return names;
}

// Tracker cells are 5 bytes, stored track by track, so cell (track, row) sits at (track * rows +
// row) * 5. For example, track 1, row 6 of a 128-row pattern is at (128 + 6) * 5 = 670. The track
// is widened to size_t before the multiply.
const std::uint8_t* trackRow(const PatternRecord& p, int track, int row) {
    return p.tracks.data() + (static_cast<std::size_t>(track) * p.rows + row) * 5;
}

std::vector<std::uint32_t> positions(const SequenceTrackRecord& t) {
    std::vector<std::uint32_t> out;
    for (const SequenceEvent& e : t.events)
        out.push_back(e.position);
    return out;
}

TEST(SongMerging, MachinesConnectionsAndTracksOfBoth) {
    const SongBuild second = songII();
    // Input II's machines k >= 1 become k + 2 (three machines in I, minus II's master): 1 -> 3, 2
    // -> 4, 3 -> 5.
    const Merged m = merge(songI(), &second);
    ASSERT_EQ(m.failure, "") << m.log;
    // 3 + 4 machines, input II's master left out: its machine 2 is now 4.
    EXPECT_EQ(machineNames(m.back), (std::vector<std::string>{"Master", "I1", "I2", "II1", "II2", "II3"}));
    // II's connections into its master go; 2 -> 3 becomes 4 -> 5.
    ASSERT_EQ(m.back.connections.size(), 3u);
    // Index 2 is the first connection after input I's two, and the only one kept from input II.
    EXPECT_EQ(m.back.connections[2].source, 4);
    EXPECT_EQ(m.back.connections[2].destination, 5);
    // The amp passes through the renumbering untouched.
    EXPECT_EQ(m.back.connections[2].amp, 0x2000);
    // The echo's input column names its source by the new number too.
    const auto& blocks = m.back.patterns.machines;
    // There is one pattern block per output machine, so index 5 is the echo's.
    ASSERT_EQ(blocks.size(), 6u);
    ASSERT_EQ(blocks[5].patterns[0].inputs.size(), 1u);
    EXPECT_EQ(blocks[5].patterns[0].inputs[0].source, 4);
    EXPECT_EQ(blocks[5].patterns[0].global, std::vector<std::uint8_t>(16, 0x22));
    EXPECT_EQ(blocks[0].patterns[0].inputs.size(), 2u); // input I's master as it was
    // Sequence: input I's tracks, then input II's but its master's, shifted.
    ASSERT_EQ(m.back.sequence.tracks.size(), 5u);
    // Input I's three tracks come first. II's tracks for machines 1 and 3 follow as 3 and 5, with
    // their event positions unchanged.
    EXPECT_EQ(m.back.sequence.tracks[3].machine, 3);
    EXPECT_EQ(m.back.sequence.tracks[4].machine, 5);
    EXPECT_EQ(positions(m.back.sequence.tracks[4]), (std::vector<std::uint32_t>{4}));
    // The song end and loop start come from input I; II's 8 and 0 are not taken.
    EXPECT_EQ(m.back.sequence.songEnd, 16u);
    EXPECT_EQ(m.back.sequence.loopStart, 4u);
    // The comments with the line between them.
    EXPECT_EQ(m.back.info, "first\n\r" + std::string(41, '-') + "\n\rsecond");
    EXPECT_NE(m.log.find("\nReading second file: second.qsx"), std::string::npos);
    EXPECT_NE(m.log.find("\nMerging files"), std::string::npos);
}

TEST(SongMerging, InputIIsWavesGoAfterInputIs) {
    // Runs once without and once with do_mishift2. Wave slots move in both cases; only the
    // tracker's wave column depends on the option.
    for (int shiftWaves : {0, 1}) {
        SCOPED_TRACE(shiftWaves);
        RunSettings settings;
        settings.options.do_mishift2 = shiftWaves;
        const SongBuild second = songII();
        const Merged m = merge(songI(), &second, settings);
        ASSERT_EQ(m.failure, "") << m.log;
        // Input I's highest slot is 4: input II's slot 1 becomes 6.
        ASSERT_EQ(m.back.waves.size(), 3u);
        // The offset is 4 + 1 = 5, and the wave data entry moves with its table entry.
        EXPECT_EQ(m.back.waves[2].slot, 6);
        ASSERT_EQ(m.back.waveData.size(), 3u);
        EXPECT_EQ(m.back.waveData[2].head.slot, 6);
        EXPECT_EQ(m.back.waveData[2].bytes, std::vector<std::uint8_t>(16, 0x55));
        // With instrument shifting its tracker plays wave 7 for its wave 2.
        const PatternRecord& p = m.back.patterns.machines[3].patterns[0];
        // With shifting, the tracker's wave column gets the same offset of 5; without it, the
        // pattern keeps II's number.
        EXPECT_EQ(trackRow(p, 0, 0)[1], shiftWaves ? 7 : 2);
        // Wave 0 means no wave and is never shifted.
        EXPECT_EQ(trackRow(p, 0, 1)[1], 0);
    }
}

TEST(SongMerging, WavesThatDoNotFitInto200SlotsAreRefused) {
    SongBuild first = songI();
    // Slot 150 becomes input I's highest, so II's slots move up by 151.
    first.waves.push_back(wave(150, "late", {{2, 8000}}));
    SongBuild second = songII();
    second.waves = {wave(48, "fits", {{2, 8000}})};
    // With its data cleared, input II holds only the wave table entry under test.
    second.waveData.clear();
    // 48 + 151 = 199, the last slot of 200, so this merge goes through.
    EXPECT_EQ(merge(first, &second).failure, "");
    second.waves = {wave(49, "too far", {{2, 8000}})};
    // 49 + 151 = 200 is past the last slot. The message counts waves from 1, so it names 50 and
    // 201.
    const Merged m = merge(first, &second);
    // rfind(text, 0) == 0 is a starts-with check; the message may go on after this text.
    EXPECT_EQ(m.failure.rfind("The waves of both songs do not fit into one: the second song's wave 50 would become "
                              "wave 201, past the last of 200",
                              0),
              0u)
        << m.failure;
}

TEST(SongTransforming, WithoutOptionsTheSongComesBackByteForByte) {
    const std::vector<std::uint8_t> original = songI().bytes();
    // No second song and default settings: the job only transforms, and with no options set, the
    // output must equal the input exactly.
    const Merged m = merge(songI(), nullptr);
    ASSERT_EQ(m.failure, "") << m.log;
    EXPECT_EQ(m.bytes, original);
    EXPECT_NE(m.log.find("\nTransforming file"), std::string::npos);
}

TEST(SongTransforming, BlowUpGivesMoreRowsFasterTempoLaterPositions) {
    RunSettings settings;
    settings.options.blow_up = 2;
    SongBuild song = songI();
    // A tempo row in the master's pattern, and one without a value.
    song.patterns[0].patterns[0].global[2] = 125;
    song.patterns[0].patterns[0].global[3] = 0;
    const Merged m = merge(song, nullptr, settings);
    ASSERT_EQ(m.failure, "") << m.log;
    const MachineRecord& masterRecord = m.back.machines.machines[0];
    // State bytes 2 and 3 hold the master's BPM, little-endian, doubled to 250 by a factor of 2.
    EXPECT_EQ(masterRecord.state[2] | masterRecord.state[3] << 8, 250);
    const PatternRecord& mp = m.back.patterns.machines[0].patterns[0];
    EXPECT_EQ(mp.rows, 128);
    EXPECT_EQ(mp.global[2] | mp.global[3] << 8, 250);
    // Unlike tracker rows, the row added after a tempo row repeats its tempo.
    EXPECT_EQ(mp.global[5 + 2] | mp.global[5 + 3] << 8, 250); // the repeated row
    // Original row 1 now sits at row 2 and still has no value.
    EXPECT_EQ(mp.global[10 + 2] | mp.global[10 + 3] << 8, 0xFFFF);
    // Input columns hold four bytes a row over the doubled 128 rows.
    EXPECT_EQ(mp.inputs[0].cells.size(), 128u * 4);

    const PatternRecord& tp = m.back.patterns.machines[1].patterns[0];
    EXPECT_EQ(tp.rows, 128);
    // Pattern "01" grows from 16 to 32 rows.
    EXPECT_EQ(m.back.patterns.machines[1].patterns[1].rows, 32);
    // Each row keeps its place at double rows; the added rows are empty.
    EXPECT_EQ(std::vector<std::uint8_t>(trackRow(tp, 0, 0), trackRow(tp, 0, 0) + 5),
              (std::vector<std::uint8_t>{0x41, 1, 0x40, 0x01, 0x08}));
    EXPECT_EQ(std::vector<std::uint8_t>(trackRow(tp, 0, 1), trackRow(tp, 0, 1) + 5),
              (std::vector<std::uint8_t>{0, 0, 0xFF, 0, 0}));
    // Source row 3 moves to row 3 * 2 = 6.
    EXPECT_EQ(trackRow(tp, 1, 6)[0], 0x45);
    // The note off on row 63 lands on row 126.
    EXPECT_EQ(trackRow(tp, 0, 126)[0], 0xFF);

    // Song end and loop points are multiplied by the factor: 16 -> 32, 4 -> 8, 16 -> 32.
    EXPECT_EQ(m.back.sequence.songEnd, 32u);
    EXPECT_EQ(m.back.sequence.loopStart, 8u);
    EXPECT_EQ(m.back.sequence.loopEnd, 32u);
    // Event positions double too: 0, 8 -> 0, 16, and 2 -> 4.
    EXPECT_EQ(positions(m.back.sequence.tracks[1]), (std::vector<std::uint32_t>{0, 16}));
    EXPECT_EQ(positions(m.back.sequence.tracks[2]), (std::vector<std::uint32_t>{4}));
}

TEST(SongTransforming, RepeatPlaysTheSequenceAgainAfterItsEnd) {
    struct Case {
        int blowUp, repeat;
        std::uint32_t end;
        std::vector<std::uint32_t> track1;
    };
    // Expected end = song end * factor * repeat: 16 * 1 * 3 = 48 and 16 * 2 * 3 = 96. Track 1's
    // events recur every 16 * factor positions: 0 and 8, then +16 and +32.
    for (const Case& c : {Case{1, 3, 48, {0, 8, 16, 24, 32, 40}}, Case{2, 3, 96, {0, 16, 32, 48, 64, 80}}}) {
        SCOPED_TRACE(c.blowUp);
        RunSettings settings;
        settings.options.blow_up = c.blowUp;
        settings.options.song_repeat = c.repeat;
        const Merged m = merge(songI(), nullptr, settings);
        ASSERT_EQ(m.failure, "") << m.log;
        EXPECT_EQ(m.back.sequence.songEnd, c.end);
        EXPECT_EQ(positions(m.back.sequence.tracks[1]), c.track1);
        const auto& values = m.back.sequence.tracks[1].events;
        // The third and fourth events are copies of the first two, so the values 16 and 17 come
        // again.
        EXPECT_EQ(values[2].value, 16);
        EXPECT_EQ(values[3].value, 17);
    }
}

TEST(SongTransforming, PositionsThatOutgrowTheirWidthGetAWiderOne) {
    RunSettings settings;
    settings.options.blow_up = 4;
    SongBuild song = songI();
    // One-byte positions at 100 and 200. After a blow-up by 4 they become 400 and 800, which no
    // longer fit a byte.
    song.sequence.tracks[2] = {2, 1, 1, {{100, 16}, {200, 16}}};
    const Merged m = merge(song, nullptr, settings);
    ASSERT_EQ(m.failure, "") << m.log;
    EXPECT_EQ(m.back.sequence.tracks[2].positionBytes, 2);
    EXPECT_EQ(positions(m.back.sequence.tracks[2]), (std::vector<std::uint32_t>{400, 800}));

    settings.options.blow_up = 1;
    // The track change and the song end carry over into this second run, but the blow-up is back
    // to 1.
    settings.options.song_repeat = 200;
    song.sequence.songEnd = 5000;
    const Merged wide = merge(song, nullptr, settings);
    ASSERT_EQ(wide.failure, "") << wide.log;
    EXPECT_EQ(wide.back.sequence.tracks[2].positionBytes, 4);
    // The last copy of the event at 200 starts 199 song lengths later: 200 + 199 * 5000 = 995200,
    // past 65535, so four bytes are needed.
    EXPECT_EQ(wide.back.sequence.tracks[2].events.back().position, 200u + 199 * 5000);
}

TEST(SongTransforming, WhatABlowUpOrRepeatCannotHoldIsRefused) {
    struct Case {
        const char* name;
        int blowUp, repeat;
        std::function<void(SongBuild&, RunSettings&)> change;
        const char* failure;
    };
    // Each case sets blow_up and repeat, may change the song or settings, and names the start of
    // the expected failure: 40000 * 2 rows exceeds 65535; 300 and 257 exceed 256; a tune rate of 0
    // is refused.
    const std::vector<Case> cases = {
        {"rows past 65535", 2, 1, [](SongBuild& s, RunSettings&) { s.patterns[2].patterns[0] = trackerPattern("00", 40000, 1); },
         "Pattern too long after blow-up (40000 rows times 2)"},
        {"positions past what a song holds", 2, 1,
         [](SongBuild& s, RunSettings&) { s.sequence.tracks[2] = {2, 4, 1, {{600000, 16}}}; },
         "The sequence is too long after blow-up and repeat"},
        {"a factor above 256", 300, 1, [](SongBuild&, RunSettings&) {}, "Blow-up factor 300 is too large"},
        {"a repeat above 256", 1, 257, [](SongBuild&, RunSettings&) {}, "Sequence repeat 257 is too large"},
        {"a tune frequency of 0", 1, 1,
         [](SongBuild&, RunSettings& r) {
             r.tune_wave = 1;
             r.tune_rate = 0;
         },
         "Tune wave: the frequency must be above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSettings settings;
        settings.options.blow_up = c.blowUp;
        settings.options.song_repeat = c.repeat;
        SongBuild song = songI();
        // The change runs after blow_up and repeat are set, so a case could override them; the
        // tune case sets only its own fields.
        c.change(song, settings);
        const Merged m = merge(song, nullptr, settings);
        EXPECT_EQ(m.failure.rfind(c.failure, 0), 0u) << m.failure;
    }
}

TEST(SongTransforming, BlownUpTempoPastTheMastersRangeKeepsItsPaceOrIsTold) {
    struct Case {
        const char* name;
        int bpm, factor;
        int wantBpm, wantTicks;
        const char* warning; // nullptr: none
    };
    // Rows a minute are BPM times ticks a beat, four ticks in these songs. 200 * 4 * 4 = 3200 is
    // played as 400 BPM at 8 ticks, within 512. 0x8000 * 4 * 4 = 524288 has no pair; 512 * 32 =
    // 16384 is played instead, with a warning.
    const Case cases[] = {
        {"in range: BPM times the factor", 125, 2, 250, 4, nullptr},
        {"past 512: more ticks a beat", 200, 4, 400, 8, nullptr},
        {"past what any pair plays", 0x8000, 4, 512, 32,
         "\nWarning: the master cannot play 524288.0 rows a minute; the song plays 16384 there (512 BPM at 32 ticks "
         "a beat)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunSettings settings;
        settings.options.blow_up = c.factor;
        SongBuild song = songI();
        // The BPM is cast to 16 bits, and the 0x8000 case still fits.
        song.machines[0] = master(static_cast<std::uint16_t>(c.bpm));
        // A tempo row in the master's pattern that names no ticks a beat.
        song.patterns[0].patterns[0].global[2] = static_cast<std::uint8_t>(c.bpm);
        song.patterns[0].patterns[0].global[3] = static_cast<std::uint8_t>(c.bpm >> 8);
        const Merged m = merge(song, nullptr, settings);
        ASSERT_EQ(m.failure, "") << m.log;
        const std::vector<std::uint8_t>& state = m.back.machines.machines[0].state;
        EXPECT_EQ(state[2] | state[3] << 8, c.wantBpm);
        // State byte 4 and global byte 4 hold the ticks a beat.
        EXPECT_EQ(state[4], c.wantTicks);
        const PatternRecord& mp = m.back.patterns.machines[0].patterns[0];
        EXPECT_EQ(mp.global[2] | mp.global[3] << 8, c.wantBpm);
        EXPECT_EQ(mp.global[4], c.wantTicks);
        if (c.warning)
            EXPECT_NE(m.log.find(c.warning), std::string::npos) << m.log;
        else
            EXPECT_EQ(m.log.find("Warning"), std::string::npos) << m.log;
    }
}

TEST(SongTransforming, CloneOfATrackerPlaysItsNotesWithAnotherWave) {
    RunSettings settings;
    // Machine 1 (I1) is the clone source. clone2 adds a new machine, and clone_wave 5 is the wave
    // every cloned note plays.
    settings.clone_source = 1;
    settings.options.clone2 = 1;
    settings.options.clone_wave = 5;
    const Merged m = merge(songI(), nullptr, settings);
    ASSERT_EQ(m.failure, "") << m.log;
    ASSERT_EQ(m.back.machines.machines.size(), 4u);
    // The clone is appended as the fourth machine, with the source's library and track count, but
    // at its own place (0.9, -0.9) rather than the source's (1.0, 1.0).
    const MachineRecord& clone = m.back.machines.machines[3];
    EXPECT_EQ(clone.name, "Clone Tracker");
    EXPECT_EQ(clone.library, "Vantrel Tracker");
    EXPECT_EQ(clone.tracks, 2);
    EXPECT_FLOAT_EQ(clone.x, 0.9f);
    EXPECT_FLOAT_EQ(clone.y, -0.9f);
    EXPECT_EQ(clone.state, std::vector<std::uint8_t>{6});

    const MachinePatterns& source = m.back.patterns.machines[1];
    const MachinePatterns& copy = m.back.patterns.machines[3];
    // Every pattern of the source is copied, keeping name and rows.
    ASSERT_EQ(copy.patterns.size(), source.patterns.size());
    EXPECT_EQ(copy.tracks, 2);
    const PatternRecord& p = copy.patterns[0];
    EXPECT_EQ(p.name, "00");
    EXPECT_EQ(p.rows, 64);
    // Notes keep every column but the wave, which becomes 5; row 3 already had 5.
    EXPECT_EQ(std::vector<std::uint8_t>(trackRow(p, 0, 0), trackRow(p, 0, 0) + 5),
              (std::vector<std::uint8_t>{0x41, 5, 0x40, 0x01, 0x08}));
    EXPECT_EQ(std::vector<std::uint8_t>(trackRow(p, 1, 3), trackRow(p, 1, 3) + 5),
              (std::vector<std::uint8_t>{0x45, 5, 0xFF, 0, 0}));
    // Empty rows stay empty: the wave stays 0 there.
    EXPECT_EQ(std::vector<std::uint8_t>(trackRow(p, 0, 1), trackRow(p, 0, 1) + 5),
              (std::vector<std::uint8_t>{0, 0, 0xFF, 0, 0}));
    EXPECT_EQ(trackRow(p, 0, 63)[0], 0xFF); // note off
    // The note off also takes wave 5.
    EXPECT_EQ(trackRow(p, 0, 63)[1], 5);

    // It gets a sequence track with the source's events, right after it.
    ASSERT_EQ(m.back.sequence.tracks.size(), 4u);
    // The clone's sequence track goes right after the source's, so I2's track moves from index 2
    // to 3.
    EXPECT_EQ(m.back.sequence.tracks[2].machine, 3);
    EXPECT_EQ(positions(m.back.sequence.tracks[2]), (std::vector<std::uint32_t>{0, 8}));
    EXPECT_EQ(m.back.sequence.tracks[3].machine, 2);
}

TEST(SongTransforming, CloneKeepsPaceWithABlowUpAndMovesItsOwnNotes) {
    RunSettings settings;
    settings.clone_source = 1;
    settings.options.clone2 = 1;
    settings.options.clone_wave = 0;
    settings.options.clone_trans = 12;
    // clone_trans moves only the clone's notes, and mtranspo only the source's: 0x41 becomes 0x31
    // in the source and 0x51 in the clone.
    settings.options.mtranspo = -12;
    settings.options.blow_up = 2;
    const Merged m = merge(songI(), nullptr, settings);
    ASSERT_EQ(m.failure, "") << m.log;
    const PatternRecord& source = m.back.patterns.machines[1].patterns[0];
    const PatternRecord& clone = m.back.patterns.machines[3].patterns[0];
    EXPECT_EQ(clone.rows, 128);
    EXPECT_EQ(trackRow(source, 0, 0)[0], 0x31);
    EXPECT_EQ(trackRow(clone, 0, 0)[0], 0x51);
    // A clone_wave of 0 keeps the source's wave 1.
    EXPECT_EQ(trackRow(clone, 0, 0)[1], 1); // the source's wave
    // Blown-up source row 3 moves to row 6, and its 0x45 becomes 0x55.
    EXPECT_EQ(trackRow(clone, 1, 6)[0], 0x55);
    EXPECT_EQ(positions(m.back.sequence.tracks[2]), (std::vector<std::uint32_t>{0, 16}));
}

TEST(SongTransforming, CloneSourceMustBeAGeneratorOfTheSong) {
    // Machine 3 is the echo added below, and 9 is past the last machine; both get the same
    // refusal.
    for (int source : {3, 9}) {
        RunSettings settings;
        settings.clone_source = source;
        settings.options.clone2 = 1;
        SongBuild song = songI();
        song.machines.push_back(echo("E"));
        // An empty pattern block keeps one block per machine for the added echo.
        song.patterns.push_back(MachinePatterns{});
        const Merged m = merge(song, nullptr, settings);
        EXPECT_EQ(m.failure, "No generator choosen, reselect source machine") << source;
    }
}

TEST(SongTransforming, ASourceWithoutACloneMachineIsOnlyTransposed) {
    RunSettings settings;
    settings.clone_source = 1;
    // Without clone2, no machine is added, but mtranspo still moves the source's notes: 0x41 + 2 =
    // 0x43.
    settings.options.clone2 = 0;
    settings.options.mtranspo = 2;
    const Merged m = merge(songI(), nullptr, settings);
    ASSERT_EQ(m.failure, "") << m.log;
    EXPECT_EQ(m.back.machines.machines.size(), 3u);
    EXPECT_EQ(trackRow(m.back.patterns.machines[1].patterns[0], 0, 0)[0], 0x43);
    // The other tracker's row 0 is empty and stays 0.
    EXPECT_EQ(trackRow(m.back.patterns.machines[2].patterns[0], 0, 0)[0], 0);
}

TEST(SongTransforming, PositionScalingGivesEachInputHalfTheView) {
    RunSettings settings;
    settings.options.do_mscale1 = 1;
    settings.options.do_mscale2 = 1;
    const SongBuild second = songII();
    const Merged m = merge(songI(), &second, settings);
    ASSERT_EQ(m.failure, "") << m.log;
    EXPECT_FLOAT_EQ(m.back.machines.machines[1].x, 0.0f);
    EXPECT_FLOAT_EQ(m.back.machines.machines[1].y, 0.0f);
    EXPECT_FLOAT_EQ(m.back.machines.machines[2].x, -1.0f);
    EXPECT_FLOAT_EQ(m.back.machines.machines[3].x, 0.0f);
    EXPECT_FLOAT_EQ(m.back.machines.machines[4].x, 0.5f);
}

TEST(SongTransforming, RetuneSetsOneLayersRateInEachInput) {
    RunSettings settings;
    // tune_wave and tune_layer count from 1: the second wave entry (slot 4) and its second layer,
    // so 11025 becomes 32000 and the other layers keep their rates.
    settings.tune_wave = 2;
    settings.tune_layer = 2;
    settings.tune_rate = 32000;
    const Merged m = merge(songI(), nullptr, settings);
    ASSERT_EQ(m.failure, "") << m.log;
    EXPECT_EQ(m.back.layerRate(1, 0), 22050u);
    EXPECT_EQ(m.back.layerRate(1, 1), 32000u);
    EXPECT_EQ(m.back.layerRate(0, 0), 44100u);
}

TEST(SongMerging, SongsWithoutCatalogueWalksCopyTheSameSongs) {
    // Input II of generators alone is copied without the catalogue; with
    // position scaling it is walked: both give the same patterns.
    SongBuild second = songII();
    // Dropping the echo, its pattern block and its sequence track leaves input II with only
    // generators, and the master pattern now names inputs 1 and 2.
    second.machines.pop_back();
    second.patterns.pop_back();
    second.connections = {{1, 0, 0x4000, 0x4000}, {2, 0, 0x4000, 0x4000}};
    second.patterns[0].patterns[0] = masterPattern("00", 8, {1, 2});
    second.sequence.tracks.pop_back();
    // Without options, input II is copied without the catalogue; with do_mscale2 below, it is
    // walked.
    const Merged copied = merge(songI(), &second);
    ASSERT_EQ(copied.failure, "") << copied.log;
    RunSettings settings;
    settings.options.do_mscale2 = 1;
    settings.options.do_mishift2 = 1;
    const Merged walked = merge(songI(), &second, settings);
    ASSERT_EQ(walked.failure, "") << walked.log;
    EXPECT_EQ(machineNames(copied.back), machineNames(walked.back));
    ASSERT_EQ(copied.back.patterns.machines.size(), 5u);
    // Byte 1 of the first cell is the wave: 2 when copied, 2 + 5 = 7 when walked with shifting.
    EXPECT_EQ(copied.back.patterns.machines[3].patterns[0].tracks[1], 2);
    EXPECT_EQ(walked.back.patterns.machines[3].patterns[0].tracks[1], 7);
    // Apart from the shifted wave, both ways must give the same pattern bytes.
    EXPECT_EQ(copied.back.patterns.machines[4].patterns[0].tracks,
              walked.back.patterns.machines[4].patterns[0].tracks);
}

TEST(SongMerging, DamagedSecondInputEndsTheMergeWithItsMessage) {
    SongBuild unknown = songII();
    unknown.machines[2].library = "Unheard Of"; // walked for its echo's input column
    const Merged m = merge(songI(), &unknown);
    // The failure text comes with a log line that names the unknown library.
    EXPECT_EQ(m.failure, "\nMachine not found in machines.ini, you should retry without!!");
    EXPECT_NE(m.log.find("\nMachine (Unheard Of) not found in machines.ini"), std::string::npos);

    // Whether walked or copied, input II's first machine must be the master
    // that the merge leaves out.
    for (int walked : {0, 1}) {
        SongBuild headless = songII();
        // A tracker in place of the master must be refused in both loops.
        headless.machines[0] = tracker("II0", 0);
        if (!walked) {
            // Without the echo, input II is copied rather than walked, and its only connection is
            // the one tracker to machine 0.
            headless.machines.pop_back();
            headless.patterns.pop_back();
            headless.connections = {{1, 0, 0x4000, 0x4000}};
        }
        EXPECT_EQ(merge(songI(), &headless).failure, "The first machine of the song is not its master") << walked;
    }
}

TEST(NoteTransposition, StaysWithinTheOctavesAGeneratorPlays) {
    struct Case {
        std::uint8_t note;
        int semitones;
        std::uint8_t result;
    };
    // Notes carry the octave in the high nibble and the semitone 1 to 12 in the low one: 0x4C + 1
    // = 0x51, 0x51 - 1 = 0x4C. Results below 0x01 or past 0x9C give 0. The values 0 and 255 pass
    // unchanged.
    for (const Case& c : {Case{0x41, 12, 0x51}, Case{0x41, -12, 0x31}, Case{0x4C, 1, 0x51}, Case{0x51, -1, 0x4C},
                          Case{0x01, -1, 0}, Case{0x9B, 1, 0x9C}, Case{0x9C, 1, 0}, Case{0x41, 200, 0},
                          Case{0, 5, 0}, Case{255, 5, 255}}) {
        EXPECT_EQ(transpose_note(c.note, c.semitones), c.result) << int(c.note) << " " << c.semitones;
    }
}

} // namespace
