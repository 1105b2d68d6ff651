// Converted songs keep the module's and the MIDI file's time: pattern breaks
// start the next order entry at the row the module names, tempos outside the
// master's range play at the module's pace, and a long MIDI file plays to its
// last note. Each is played through the player, a tick at a time.
#include "ConvertedSongFixture.h"
#include "MidiBuilder.h"
#include "ModuleBuilder.h"

#include <array>

namespace {

// A cell of a made-up module: a note index 0..7 (-1 none) and an effect.
struct Cell {
    int note = -1;
    int effect = 0, parameter = 0;
};

// Patterns of rows of four channels.
using ModulePattern = std::vector<std::array<Cell, 4>>;

// MOD periods and XM notes of the note indexes 0..7: C-4 to G-4 in both.
constexpr int Periods[8] = {428, 404, 381, 360, 339, 320, 302, 285};

std::vector<uint8_t> ModFile(const std::vector<ModulePattern>& patterns, const std::vector<int>& orders)
{
    ModBuilder mod(static_cast<int>(patterns.size()));
    mod.songLength(static_cast<int>(orders.size()));
    for (size_t e = 0; e < orders.size(); ++e)
        mod.order(static_cast<int>(e), orders[e]);
    for (size_t p = 0; p < patterns.size(); ++p)
        for (size_t r = 0; r < patterns[p].size() && r < 64; ++r)
            for (int ch = 0; ch < 4; ++ch) {
                const Cell& c = patterns[p][r][static_cast<size_t>(ch)];
                mod.cell(static_cast<int>(p), static_cast<int>(r), ch, c.note >= 0 ? Periods[c.note] : 0, 0,
                         c.effect, c.parameter);
            }
    return mod.file();
}

std::vector<uint8_t> XmFile(const std::vector<ModulePattern>& patterns, const std::vector<int>& orders, int speed = 6,
                            int bpm = 125)
{
    XmBuilder xm(4, static_cast<int>(patterns.size()));
    xm.bytes[64] = static_cast<uint8_t>(orders.size());
    xm.bytes[76] = static_cast<uint8_t>(speed);
    xm.bytes[78] = static_cast<uint8_t>(bpm);
    for (size_t e = 0; e < orders.size(); ++e)
        xm.bytes[80 + e] = static_cast<uint8_t>(orders[e]);
    for (const ModulePattern& p : patterns) {
        std::vector<uint8_t> packed;
        for (const auto& row : p)
            for (const Cell& c : row) {
                if (c.note < 0 && c.effect == 0 && c.parameter == 0) {
                    packed.push_back(0x80);
                    continue;
                }
                packed.push_back(0x80 | 0x01 | 0x08 | 0x10);
                packed.push_back(static_cast<uint8_t>(c.note >= 0 ? 49 + c.note : 0));
                packed.push_back(static_cast<uint8_t>(c.effect));
                packed.push_back(static_cast<uint8_t>(c.parameter));
            }
        xm.pattern(static_cast<int>(p.size()), packed);
    }
    return xm.bytes;
}

// A pattern whose every row says where it is: channel 0 and 1 the row (as
// 8 * a + b), channel 2 the pattern.
ModulePattern Numbered(int pattern, int rows = 64)
{
    ModulePattern p(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        p[static_cast<size_t>(r)][0].note = r / 8;
        p[static_cast<size_t>(r)][1].note = r % 8;
        p[static_cast<size_t>(r)][2].note = pattern;
    }
    return p;
}

// What an order entry played: its pattern, its first row and its rows.
struct Entry {
    int pattern, firstRow, rows;
    bool operator==(const Entry& o) const
    {
        return pattern == o.pattern && firstRow == o.firstRow && rows == o.rows;
    }
};

std::string Describe(const std::vector<Entry>& entries)
{
    std::string s;
    for (const Entry& e : entries)
        s += "(" + std::to_string(e.pattern) + " from " + std::to_string(e.firstRow) + ", " +
             std::to_string(e.rows) + ") ";
    return s;
}

class ConvertedTiming : public ConvertedSong {
protected:
    void TearDown() override
    {
        playback.timing.SetDriverSampleRate(44100);
        ConvertedSong::TearDown();
    }

    // The bytes as a file converted with the default options, but one
    // tracker machine for all channels of a module.
    fs::path ConvertBytes(const std::vector<uint8_t>& bytes, const std::string& name, std::string& log)
    {
        m2quom::ConverterOptions options;
        options.dotsplit = 0;
        const fs::path input = folder / name;
        WriteBytes(input, bytes);
        return Convert(input, options, log);
    }

    CSeqTrack* TrackOf(CHostMachine* machine) const
    {
        for (const auto& track : song->Tracks())
            if (track->GetMachine() == machine)
                return track.get();
        return nullptr;
    }

    // Plays one tick: its first frame takes the tick, the rest of it follows.
    void Tick()
    {
        int n = 1;
        ASSERT_NE(player->AudioCallback(&n), nullptr);
        const int rest = playback.timing.info.samplesPerTick - 1;
        for (int left = rest; left > 0;) {
            int m = std::min(left, 256);
            ASSERT_NE(player->AudioCallback(&m), nullptr);
            left -= m;
        }
    }

    // The note byte the track's machine was handed at the row it just played
    // on a channel (the row stays put once a pattern has ended); -1 when it
    // plays no row.
    static int PlayedNote(const CSeqTrack& track, int channel)
    {
        CPattern* pattern = track.GetCurrentPattern();
        const int row = track.GetRow() - 1;
        if (!pattern || track.GetPlayState() == SeqPlayMuted || row < 0 || row >= pattern->GetRowCount())
            return -1;
        const int note = TrackParam(*pattern, "Note");
        if (note < 0 || channel >= pattern->GetTrackColumnCount())
            return -1;
        return *pattern->GetValuePtr(row, 2, channel, note);
    }
};

// The index 0..7 of a note byte C-4..G-4, -1 for anything else.
int IndexOfNote(int note)
{
    return note >= 0x41 && note <= 0x48 ? note - 0x41 : -1;
}

struct BreakCase {
    const char* name;
    std::vector<int> orders;
    std::vector<std::array<int, 3>> breaks; // pattern, row, parameter
    std::vector<Entry> played;
};

TEST_F(ConvertedTiming, PatternBreaksStartTheNextEntryAtTheirDecimalRow)
{
    const std::vector<BreakCase> cases = {
        {"D00", {0, 1}, {{0, 10, 0x00}}, {{0, 0, 11}, {1, 0, 64}}},
        {"D09", {0, 1}, {{0, 10, 0x09}}, {{0, 0, 11}, {1, 9, 55}}},
        {"D10", {0, 1}, {{0, 10, 0x10}}, {{0, 0, 11}, {1, 10, 54}}},
        {"D20", {0, 1}, {{0, 10, 0x20}}, {{0, 0, 11}, {1, 20, 44}}},
        {"D63", {0, 1}, {{0, 10, 0x63}}, {{0, 0, 11}, {1, 63, 1}}},
        {"D64 is past the last row: row 0", {0, 1}, {{0, 10, 0x64}}, {{0, 0, 11}, {1, 0, 64}}},
        {"a break in the last entry", {0, 1}, {{1, 5, 0x20}}, {{0, 0, 64}, {1, 0, 6}}},
        {"two patterns entered at different rows", {0, 1, 2, 0},
         {{0, 3, 0x10}, {1, 40, 0x32}},
         {{0, 0, 4}, {1, 10, 31}, {2, 32, 32}, {0, 0, 4}}},
        {"entered past its own break: plays to its end", {0, 1, 2},
         {{0, 0, 0x30}, {1, 20, 0x00}},
         {{0, 0, 1}, {1, 30, 34}, {2, 0, 64}}},
    };
    playback.timing.SetDriverSampleRate(2000);
    for (const bool xm : {false, true})
        for (const BreakCase& c : cases) {
            SCOPED_TRACE(std::string(xm ? "XM " : "MOD ") + c.name);
            std::vector<ModulePattern> patterns = {Numbered(0), Numbered(1), Numbered(2)};
            for (const auto& [p, row, parameter] : c.breaks)
                patterns[static_cast<size_t>(p)][static_cast<size_t>(row)][3] = Cell{-1, 0xD, parameter};
            std::string log;
            const fs::path file = xm ? ConvertBytes(XmFile(patterns, c.orders), "breaks.xm", log)
                                     : ConvertBytes(ModFile(patterns, c.orders), "breaks.mod", log);
            ASSERT_FALSE(file.empty()) << log;
            ASSERT_TRUE(Open(file)) << ui.messages;
            CSeqTrack* track = TrackOf(song->Machines()[1]);
            ASSERT_NE(track, nullptr);
            int total = 0;
            for (const Entry& e : c.played)
                total += e.rows;
            EXPECT_EQ(song->songEnd.load(), total);

            StartPlaying();
            std::vector<Entry> played;
            for (int tick = 0; tick < total; ++tick) {
                Tick();
                const int a = IndexOfNote(PlayedNote(*track, 0));
                const int b = IndexOfNote(PlayedNote(*track, 1));
                const int pattern = IndexOfNote(PlayedNote(*track, 2));
                ASSERT_TRUE(a >= 0 && b >= 0 && pattern >= 0) << "tick " << tick << " plays no row";
                const int row = 8 * a + b;
                if (played.empty() || played.back().pattern != pattern ||
                    played.back().firstRow + played.back().rows != row)
                    played.push_back({pattern, row, 0});
                ++played.back().rows;
            }
            EXPECT_EQ(played, c.played) << Describe(played);
        }
}

// Rows a minute of a module at a speed and BPM: a row is speed ticks of
// 2.5 / BPM seconds.
double ModuleRowsPerMinute(int speed, int bpm) { return 24.0 * bpm / speed; }

TEST_F(ConvertedTiming, TemposPastTheMastersRangeKeepTheModulesPace)
{
    // The first tempo of the module, from its header.
    for (const int speed : {1, 2, 3})
        for (const int bpm : {125, 255}) {
            SCOPED_TRACE("speed " + std::to_string(speed) + " BPM " + std::to_string(bpm));
            ModulePattern pattern = Numbered(0, 8);
            std::string log;
            const fs::path file = ConvertBytes(XmFile({pattern}, {0}, speed, bpm), "tempo.xm", log);
            ASSERT_FALSE(file.empty()) << log;
            EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
            ASSERT_TRUE(Open(file)) << ui.messages;
            StartPlaying();
            for (int row = 0; row < 4; ++row) {
                Tick();
                EXPECT_NEAR(playback.timing.info.ticksPerSecond * 60.0, ModuleRowsPerMinute(speed, bpm),
                            0.005 * ModuleRowsPerMinute(speed, bpm))
                    << "row " << row;
            }
        }

    // Tempo commands in the middle of the song, into the range and out of it.
    struct Change {
        int pattern, row, parameter;
    };
    const Change changes[] = {{1, 0, 0x06}, {1, 4, 0x80}, {2, 0, 0x02}, {2, 3, 0xFF}, {3, 2, 0x01}, {3, 5, 0x7D}};
    std::vector<ModulePattern> patterns = {Numbered(0, 8), Numbered(1, 8), Numbered(2, 8), Numbered(3, 8)};
    for (const Change& c : changes)
        patterns[static_cast<size_t>(c.pattern)][static_cast<size_t>(c.row)][3] = Cell{-1, 0xF, c.parameter};
    std::string log;
    const fs::path file = ConvertBytes(XmFile(patterns, {0, 1, 2, 3}, 1, 255), "changes.xm", log);
    ASSERT_FALSE(file.empty()) << log;
    EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
    ASSERT_TRUE(Open(file)) << ui.messages;
    StartPlaying();
    int speed = 1, bpm = 255;
    for (int p = 0; p < 4; ++p)
        for (int row = 0; row < 8; ++row) {
            for (const Change& c : changes)
                if (c.pattern == p && c.row == row)
                    (c.parameter < 32 ? speed : bpm) = c.parameter;
            Tick();
            EXPECT_NEAR(playback.timing.info.ticksPerSecond * 60.0, ModuleRowsPerMinute(speed, bpm),
                        0.005 * ModuleRowsPerMinute(speed, bpm))
                << "pattern " << p << " row " << row << " speed " << speed << " BPM " << bpm;
        }
}

TEST_F(ConvertedTiming, RowsKeepTheModulesPaceAtEverySpeedAndTempo)
{
    // One module a tempo, one pattern a speed: row 0 sets both. Each
    // pattern's 64 rows take the module's time within 0.1 %, by the pairs the
    // master plays (where no pair plays a pace exactly the rows alternate two).
    playback.timing.SetDriverSampleRate(1000);
    for (const int bpm : {32, 33, 47, 99, 125, 137, 173, 211, 255}) {
        SCOPED_TRACE("BPM " + std::to_string(bpm));
        std::vector<ModulePattern> patterns(31, ModulePattern(64));
        std::vector<int> orders;
        for (int speed = 1; speed <= 31; ++speed) {
            ModulePattern& p = patterns[static_cast<size_t>(speed - 1)];
            p[0][2] = Cell{-1, 0xF, bpm};
            p[0][3] = Cell{-1, 0xF, speed};
            orders.push_back(speed - 1);
        }
        std::string log;
        const fs::path file = ConvertBytes(ModFile(patterns, orders), "pace.mod", log);
        ASSERT_FALSE(file.empty()) << log;
        EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
        ASSERT_TRUE(Open(file)) << ui.messages;
        StartPlaying();
        for (int speed = 1; speed <= 31; ++speed) {
            double minutes = 0.0;
            for (int row = 0; row < 64; ++row) {
                Tick();
                const CTimingInfo& timing = playback.timing.info;
                minutes += 1.0 / (timing.beatsPerMinute * timing.ticksPerBeat);
            }
            const double asked = 64 / ModuleRowsPerMinute(speed, bpm);
            EXPECT_NEAR(minutes, asked, 0.001 * asked) << "speed " << speed;
        }
    }

    // An XM's first tempo, from its header, that no pair plays exactly.
    std::string log;
    const fs::path file = ConvertBytes(XmFile({Numbered(0)}, {0}, 7, 125), "pace.xm", log);
    ASSERT_FALSE(file.empty()) << log;
    ASSERT_TRUE(Open(file)) << ui.messages;
    StartPlaying();
    double minutes = 0.0;
    for (int row = 0; row < 64; ++row) {
        Tick();
        const CTimingInfo& timing = playback.timing.info;
        minutes += 1.0 / (timing.beatsPerMinute * timing.ticksPerBeat);
    }
    EXPECT_NEAR(minutes, 64 / ModuleRowsPerMinute(7, 125), 0.001 * 64 / ModuleRowsPerMinute(7, 125));
}

struct LengthCase {
    const char* name;
    std::vector<int> orders;
    std::vector<std::array<int, 4>> effects;  // pattern, row, effect, parameter
    std::vector<Entry> played;
    int delayedRows;  // rows' time that pattern delays add
};

TEST_F(ConvertedTiming, PositionJumpsAndPatternDelaysKeepTheModulesLength)
{
    const std::vector<LengthCase> cases = {
        {"B02 jumps to a later order", {0, 1, 2}, {{0, 10, 0xB, 0x02}}, {{0, 0, 11}, {2, 0, 64}}, 0},
        {"B00 back to a played order ends the song", {0, 1, 2}, {{1, 20, 0xB, 0x00}}, {{0, 0, 64}, {1, 0, 21}}, 0},
        {"a jump back to an order not yet played", {0, 1, 2},
         {{0, 5, 0xB, 0x02}, {2, 7, 0xB, 0x01}},
         {{0, 0, 6}, {2, 0, 8}, {1, 0, 64}},
         0},
        {"B past the order list ends the song", {0, 1}, {{0, 3, 0xB, 0x05}}, {{0, 0, 4}}, 0},
        {"EE2 holds its row for two more rows", {0}, {{0, 5, 0xE, 0xE2}}, {{0, 0, 64}}, 2},
        {"EE0 holds nothing", {0}, {{0, 5, 0xE, 0xE0}}, {{0, 0, 64}}, 0},
    };
    playback.timing.SetDriverSampleRate(2000);
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<ModulePattern> patterns = {Numbered(0), Numbered(1), Numbered(2)};
        for (const auto& [p, row, effect, parameter] : c.effects)
            patterns[static_cast<size_t>(p)][static_cast<size_t>(row)][3] = Cell{-1, effect, parameter};
        std::string log;
        const fs::path file = ConvertBytes(ModFile(patterns, c.orders), "length.mod", log);
        ASSERT_FALSE(file.empty()) << log;
        ASSERT_TRUE(Open(file)) << ui.messages;
        CSeqTrack* track = TrackOf(song->Machines()[1]);
        ASSERT_NE(track, nullptr);
        int total = 0;
        for (const Entry& e : c.played)
            total += e.rows;
        EXPECT_EQ(song->songEnd.load(), total);

        StartPlaying();
        std::vector<Entry> played;
        double minutes = 0.0;
        for (int tick = 0; tick < total; ++tick) {
            Tick();
            const CTimingInfo& timing = playback.timing.info;
            minutes += 1.0 / (timing.beatsPerMinute * timing.ticksPerBeat);
            const int a = IndexOfNote(PlayedNote(*track, 0));
            const int b = IndexOfNote(PlayedNote(*track, 1));
            const int pattern = IndexOfNote(PlayedNote(*track, 2));
            ASSERT_TRUE(a >= 0 && b >= 0 && pattern >= 0) << "tick " << tick << " plays no row";
            const int row = 8 * a + b;
            if (played.empty() || played.back().pattern != pattern ||
                played.back().firstRow + played.back().rows != row)
                played.push_back({pattern, row, 0});
            ++played.back().rows;
        }
        EXPECT_EQ(played, c.played) << Describe(played);
        const double asked = (total + c.delayedRows) / ModuleRowsPerMinute(6, 125);
        EXPECT_NEAR(minutes, asked, 0.001 * asked);
    }
}

TEST_F(ConvertedTiming, ATwentyMinuteMidiFilePlaysToItsLastNote)
{
    // A note every beat for 20 minutes at 120 BPM, the last at 20:00.
    constexpr int Division = 96;
    constexpr int Beats = 2400;
    SmfTrack notes;
    notes.tempo(0, 500000);
    for (int beat = 0; beat <= Beats; ++beat)
        notes.on(beat == 0 ? 0 : Division / 2, 0, 60 + beat % 12).off(Division / 2, 0, 60 + beat % 12);
    notes.end();
    std::string log;
    const fs::path file = ConvertBytes(smfFile(0, Division, {notes}), "long.mid", log);
    ASSERT_FALSE(file.empty()) << log;
    EXPECT_EQ(log.find("restricted pattern number"), std::string::npos) << log;
    ASSERT_TRUE(Open(file)) << ui.messages;
    ASSERT_GE(song->Machines().size(), 2u);
    CSeqTrack* track = TrackOf(song->Machines()[1]);
    ASSERT_NE(track, nullptr);

    // Through the player at a low rate: the time is counted from the tempo.
    playback.timing.SetDriverSampleRate(1000);
    StartPlaying();
    const int end = song->songEnd.load();
    double seconds = 0.0, lastNote = -1.0;
    int notesHeard = 0;
    for (int tick = 0; tick < end; ++tick) {
        Tick();
        bool heard = false;
        for (int voice = 0; track->GetCurrentPattern() && voice < track->GetCurrentPattern()->GetTrackColumnCount();
             ++voice) {
            const int note = PlayedNote(*track, voice);
            heard = heard || (note > 0 && note != 0xFF);
        }
        if (heard) {
            lastNote = seconds;
            ++notesHeard;
        }
        const CTimingInfo& timing = playback.timing.info;
        seconds += 60.0 / (timing.beatsPerMinute * timing.ticksPerBeat);
    }
    EXPECT_EQ(notesHeard, Beats + 1);
    EXPECT_NEAR(lastNote, Beats * 0.5, Beats * 0.5 * 0.01);
}

// A file past what the longest patterns hold is cut after 112 patterns; its
// song, longer than two-byte positions count, opens with all its positions.
TEST_F(ConvertedTiming, AMidiFileCutAtTheLongestPatternsOpensWithItsPositions)
{
    SmfTrack notes;
    notes.on(0, 0, 60).off(96, 0, 60).on(96 * 70000, 0, 62).off(96, 0, 62).end();
    std::string log;
    const fs::path file = ConvertBytes(smfFile(0, 96, {notes}), "endless.mid", log);
    ASSERT_FALSE(file.empty()) << log;
    EXPECT_NE(log.find("The song is cut"), std::string::npos) << log;
    ASSERT_TRUE(Open(file)) << ui.messages;
    EXPECT_EQ(ui.messages, "");
    constexpr int Rows = (1 << 20) / 112;
    EXPECT_EQ(song->songEnd.load(), 112 * Rows);
    CSeqTrack* track = TrackOf(song->Machines()[1]);
    ASSERT_NE(track, nullptr);
    // The tracker plays its first pattern and nothing after.
    EXPECT_NE(track->GetEvent(0), nullptr);
    ASSERT_NE(TrackOf(song->Machines()[0]), nullptr);
    EXPECT_NE(TrackOf(song->Machines()[0])->GetEvent(111 * Rows), nullptr) << "the master's last pattern";
}

}  // namespace
