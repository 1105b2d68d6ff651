// Modules turned into song files by the converter open in the engine with the
// build's own tracker machine, and the song plays what the module holds: the
// notes of its first rows, its tempo, sound once a note has started, and
// slides that come back to the pitch they left.
#include "ConvertedSongFixture.h"
#include "InProcessTracker.h"

#include <cmath>

namespace {

const fs::path Musics = "/usr/share/games/tecnoballz/musics";

std::vector<fs::path> ShippedModules()
{
    std::vector<fs::path> modules;
    if (fs::exists(Musics))
        for (const auto& entry : fs::directory_iterator(Musics))
            if (entry.path().extension() == ".mod")
                modules.push_back(entry.path());
    std::sort(modules.begin(), modules.end());
    return modules;
}

// The first played pattern of a MOD file, read straight from its bytes.
struct ModCell {
    int period, sample, effect, parameter;
};

struct ModFirstPattern {
    int channels = 0;
    std::vector<ModCell> cells;  // 64 rows of `channels` cells
    const ModCell& At(int row, int channel) const { return cells[static_cast<size_t>(row * channels + channel)]; }
};

// A tagged module has 31 samples and its channel count in the tag; one
// without a known tag is an old 15-sample module of 4 channels.
bool ReadFirstPattern(const std::vector<uint8_t>& mod, ModFirstPattern& out)
{
    size_t orders = 952, patterns = 1084;
    const std::string id = mod.size() >= 1084 ? std::string(mod.begin() + 1080, mod.begin() + 1084) : std::string();
    if (id == "6CHN")
        out.channels = 6;
    else if (id == "8CHN" || id == "FLT8")
        out.channels = 8;
    else
        out.channels = 4;
    if (id != "M.K." && id != "M!K!" && id != "FLT4" && id != "4CHN" && out.channels == 4) {
        orders = 472;
        patterns = 600;
    }
    if (mod.size() < patterns)
        return false;
    const size_t patternBytes = 64u * static_cast<size_t>(out.channels) * 4u;
    const size_t at = patterns + mod[orders] * patternBytes;
    if (mod.size() < at + patternBytes)
        return false;
    for (size_t i = at; i < at + patternBytes; i += 4)
        out.cells.push_back({(mod[i] & 0x0F) << 8 | mod[i + 1], (mod[i] & 0xF0) | mod[i + 2] >> 4, mod[i + 2] & 0x0F,
                             mod[i + 3]});
    return true;
}

// The tracker's note byte (octave in the high nibble, 1..12 the semitone) of
// the nearest semitone to an Amiga period; period 1712 is octave 2's C.
int NoteOfPeriod(int period)
{
    const int semitones = static_cast<int>(std::lround(12.0 * std::log2(1712.0 / period))) + 24;
    return (semitones / 12) * 16 + semitones % 12 + 1;
}

// Rows per minute the module plays its first row at: 125 BPM and speed 6
// until its first row sets them (F01..F1F speed, F20.. BPM).
double ModRowsPerMinute(const ModFirstPattern& p)
{
    int bpm = 125, speed = 6;
    for (int ch = 0; ch < p.channels; ++ch) {
        const ModCell& c = p.At(0, ch);
        if (c.effect == 0xF && c.parameter > 0)
            (c.parameter < 32 ? speed : bpm) = c.parameter;
    }
    return 24.0 * bpm / speed;
}

class ConvertedModule : public ConvertedSong {
protected:
    // The module as a song file of tracker machines laid out by dotsplit
    // (0: one machine of a track per channel, 1: one per channel, 2: one per
    // instrument); empty when the converter refused it (the log says why).
    fs::path Convert(const fs::path& module, std::string& log, int dotsplit = 0)
    {
        m2quom::ConverterOptions options;
        options.dotsplit = dotsplit;
        return ConvertedSong::Convert(module, options, log);
    }

    void PlayFirstRows(const fs::path& module);
};

TEST_F(ConvertedModule, EveryShippedModuleOpensInEachMachineLayout)
{
    const std::vector<fs::path> modules = ShippedModules();
    if (modules.empty())
        GTEST_SKIP() << "no MOD files installed";
    const CMachineType* trackerType = registry.FindMachineType("Vantrel Tracker");
    for (const fs::path& module : modules)
        for (int dotsplit : {0, 1, 2}) {
            SCOPED_TRACE(module.filename().string() + " dotsplit " + std::to_string(dotsplit));
            std::string log;
            const fs::path file = Convert(module, log, dotsplit);
            ASSERT_FALSE(file.empty()) << log;
            ASSERT_TRUE(Open(file)) << ui.messages;
            EXPECT_EQ(ui.messages, "");
            ASSERT_GE(song->Machines().size(), 2u);
            if (dotsplit == 0) {
                EXPECT_EQ(song->Machines().size(), 2u);
            }
            int withPatterns = 0;
            for (size_t m = 1; m < song->Machines().size(); ++m) {
                EXPECT_EQ(&song->Machines()[m]->GetMachineType(), trackerType) << "machine " << m;
                withPatterns += song->Machines()[m]->patterns.empty() ? 0 : 1;
            }
            EXPECT_GT(withPatterns, 0);
            EXPECT_FALSE(song->Tracks().empty());
        }
}

// Converts and opens the module, plays its first rows and compares them
// with the module's own first pattern.
void ConvertedModule::PlayFirstRows(const fs::path& module)
{
    ModFirstPattern mod;
    ASSERT_TRUE(ReadFirstPattern(ReadBytes(module), mod)) << module;
    int firstNoteRow = -1;
    for (int row = 0; row < 64 && firstNoteRow < 0; ++row)
        for (int ch = 0; ch < mod.channels; ++ch)
            if (mod.At(row, ch).period != 0)
                firstNoteRow = row;
    ASSERT_GE(firstNoteRow, 0) << "the first pattern holds no note";

    std::string log;
    const fs::path file = Convert(module, log);
    ASSERT_FALSE(file.empty()) << log;
    ASSERT_TRUE(Open(file)) << ui.messages;
    ASSERT_EQ(song->Machines().size(), 2u);
    CHostMachine* tracker = song->Machines()[1];

    StartPlaying();
    const CTimingInfo& timing = playback.timing.info;
    Play(1);

    // The tick just taken started the first pattern and applied its first row.
    CPattern* pattern = nullptr;
    for (const auto& track : song->Tracks())
        if (track->GetMachine() == tracker)
            pattern = track->GetCurrentPattern();
    ASSERT_NE(pattern, nullptr) << "the tracker plays nothing at the song's start";
    ASSERT_GE(pattern->GetTrackColumnCount(), mod.channels);
    ASSERT_GE(pattern->GetRowCount(), 16);
    const int noteParam = TrackParam(*pattern, "Note");
    ASSERT_GE(noteParam, 0);
    for (int row = 0; row < 16; ++row)
        for (int ch = 0; ch < mod.channels; ++ch) {
            const int period = mod.At(row, ch).period;
            const int expected = period != 0 ? NoteOfPeriod(period) : 0;
            EXPECT_EQ(*pattern->GetValuePtr(row, 2, ch, noteParam), expected)
                << "row " << row << " channel " << ch << " period " << period;
        }

    // Rows go by at the module's pace: one row a tick, BPM * TPB rows a minute.
    const double rowsPerMinute = timing.beatsPerMinute * timing.ticksPerBeat;
    EXPECT_NEAR(rowsPerMinute, ModRowsPerMinute(mod), timing.ticksPerBeat)
        << "BPM " << timing.beatsPerMinute << " TPB " << timing.ticksPerBeat;

    // Sound within the two rows after the first note starts.
    const int noteStart = firstNoteRow * timing.samplesPerTick;
    Play(noteStart + 2 * timing.samplesPerTick - 1);
    EXPECT_GT(LoudestFrom(static_cast<size_t>(noteStart)), 1.0f)
        << "silent after the first note of row " << firstNoteRow;
}

// termigator_reg-zbb.mod slides its fourth channel up by 1 and down by 1 on
// alternate rows, all song long. Played through the converted song, every
// such pair leaves the tracker's period where the pair found it.
TEST_F(ConvertedModule, APortaUpAndDownPairComesBackToItsPitch)
{
    const fs::path module = Musics / "termigator_reg-zbb.mod";
    if (!fs::exists(module))
        GTEST_SKIP() << "tecnoballz-data is not installed";
    constexpr int Channel = 3;
    std::string log;
    const fs::path file = Convert(module, log);
    ASSERT_FALSE(file.empty()) << log;
    InProcessTracker types(registry);
    ASSERT_TRUE(Open(file, &types)) << ui.messages;
    ASSERT_EQ(song->Machines().size(), 2u);
    auto& machine = *static_cast<tracker::CTrackerMachine*>(song->Machines()[1]->GetPlugin());

    player = std::make_unique<CPlayer>(*song, *song);
    song->Play();
    const CTimingInfo& timing = playback.timing.info;
    auto render = [&](int frames) {
        while (frames > 0) {
            int n = std::min(frames, 256);
            ASSERT_NE(player->AudioCallback(&n), nullptr);
            ASSERT_GT(n, 0);
            frames -= n;
        }
    };

    // Row by row: its first frame takes the tick, the rest of the tick runs
    // every subtick of the row's slide.
    int pairs = 0;
    double beforeUp = 0.0;  // the period an up slide of the last row started from
    bool lastRowWasUp = false;
    for (int row = 0; row < 11 * 64; ++row) {
        const double before = machine.TrackVoice(Channel).period;
        render(1);
        const TrackerRow cells = reinterpret_cast<const TrackerRow*>(machine.trackValues)[Channel];
        render(timing.samplesPerTick - 1);
        const bool note = cells.note != TrackerNoteNone;
        // 101 and 201 on the tracker's period scale.
        const bool up = cells.effect == TrackerEffectPortaUp && cells.effectData == 16;
        const bool down = cells.effect == TrackerEffectPortaDown && cells.effectData == 16;
        if (lastRowWasUp && down && !note) {
            ASSERT_EQ(machine.TrackVoice(Channel).period, beforeUp) << "row " << row << ", pair " << pairs;
            ++pairs;
        }
        lastRowWasUp = up;
        beforeUp = note ? machine.TrackVoice(Channel).basePeriod : before;
    }
    // Patterns 0 to 3 of the song hold 32 pairs each.
    EXPECT_EQ(pairs, 4 * 32);
}

TEST_F(ConvertedModule, FirstRowsPlayTheModulesNotesAndTempo)
{
    const std::vector<fs::path> modules = ShippedModules();
    if (modules.empty())
        GTEST_SKIP() << "no MOD files installed";
    int played = 0;
    for (const fs::path& module : modules) {
        // One shipped ".mod" holds an XM song, which the converter takes by its content.
        const std::vector<uint8_t> bytes = ReadBytes(module);
        if (std::string(bytes.begin(), bytes.begin() + std::min<size_t>(bytes.size(), 17)) == "Extended Module: ")
            continue;
        SCOPED_TRACE(module.filename().string());
        PlayFirstRows(module);
        ++played;
    }
    EXPECT_GT(played, 0);
}

}  // namespace
