// A converted module's channel sounds as the module means it: set volumes,
// volume slides and fine slides reach the module's level on the row the
// module reaches it, whatever the sample's default volume; portamentos
// reach the module's period on the module's tick; a note without an
// instrument keeps the channel's volume and an instrument without a note
// sets it and chooses the next notes' sample; a pattern of volumes alone
// plays. Each made-up module is converted, opened by the engine with the
// tracker built in, and played subtick by subtick; the expected values are
// the module's own rules, worked out by hand in the table.
#include "ConvertedSongFixture.h"
#include "InProcessTracker.h"
#include "ModuleBuilder.h"

#include <cmath>
#include <functional>

namespace {

constexpr int SampleRate = 4800;  // 576 frames a row at 125 BPM and speed 6, 96 a subtick
constexpr int Speed = 6;

// A cell of channel 0: pattern, row, Amiga period (0 none), instrument, effect, parameter.
struct Cell {
    int pattern, row, period, instrument, effect, parameter;
};

// The module's volume (0..64) at the end of a row (counted over the song),
// and the wave the channel plays then (0: any).
struct Level {
    int row;
    int volume;
    int wave = 0;
};

struct ChannelCase {
    const char* name;
    int sampleVolume;  // default volume of sample 1; sample 2 has 32
    std::vector<Cell> cells;
    int rows;
    std::vector<Level> levels;
    // The module's Amiga period at a row's tick, 0 where not looked at.
    std::function<double(int row, int tick)> period;
};

// The tracker voice's amplitude for a module volume: the sample at volume v
// plays v / 64 of the sample's own level, whatever its default volume.
double ModuleAmplitude(int volume) { return volume / 64.0; }

// Cents between the tracker's period and the module's Amiga period: the
// tracker plays its period at 14317456 / period Hz, the module its period at
// 3546895 / period Hz.
double CentsApart(double trackerPeriod, double amigaPeriod)
{
    return 1200.0 * std::log2((14317456.0 / trackerPeriod) / (3546895.0 / amigaPeriod));
}

// Amiga period after n ticks of a slide of `step` a tick from `from` to `to`.
double Slid(double from, double to, double step, int n)
{
    return from < to ? std::min(from + step * n, to) : std::max(from - step * n, to);
}

std::vector<uint8_t> ModuleOf(const ChannelCase& c)
{
    int patterns = 1;
    for (const Cell& cell : c.cells)
        patterns = std::max(patterns, cell.pattern + 1);
    ModBuilder mod(patterns, 64);
    mod.sample(0, 64, 0, c.sampleVolume);
    mod.sample(1, 64, 0, 32);
    for (int i = 0; i < 2; ++i) {
        uint8_t* h = mod.bytes.data() + 20 + 30 * i;
        h[28] = 0;
        h[29] = 32;  // the whole sample loops
    }
    mod.samples.assign(128, 100);
    for (const Cell& cell : c.cells)
        mod.cell(cell.pattern, cell.row, 0, cell.period, cell.instrument, cell.effect, cell.parameter);
    return mod.file();
}

class ConvertedChannel : public ConvertedSong {
protected:
    void TearDown() override
    {
        playback.timing.SetDriverSampleRate(44100);
        ConvertedSong::TearDown();
    }

    void Render(int frames)
    {
        while (frames > 0) {
            int n = std::min(frames, 256);
            ASSERT_NE(player->AudioCallback(&n), nullptr);
            ASSERT_GT(n, 0);
            frames -= n;
        }
    }

    // Plays one row (one tick), calling back after the tick and after each
    // of its subticks with the subtick's number.
    void PlayRow(const std::function<void(int)>& atSubtick)
    {
        const CTimingInfo& timing = playback.timing.info;
        Render(1);
        atSubtick(0);
        const int perTick = timing.samplesPerTick;
        const int perSubtick = (perTick + Speed - 1) / Speed;
        int done = 1;
        for (int s = 1; s < Speed; ++s) {
            Render(s * perSubtick - done);
            Render(1);
            done = s * perSubtick + 1;
            atSubtick(s);
        }
        Render(perTick - done);
    }
};

TEST_F(ConvertedChannel, LevelsSlidesAndNotesAsTheModuleMeansThem)
{
    // Tone portamento from 428 to 381 at 4 a tick: rows 1 and 2 move five
    // ticks each, row 3 reaches 381 at its second tick.
    auto tonePorta = [](int row, int tick) {
        return row == 0 ? 428.0 : Slid(428.0, 381.0, 4.0, (row - 1) * (Speed - 1) + tick);
    };
    const std::vector<ChannelCase> cases = {
        {"C40, C20, C00 on a sample of volume 64", 64,
         {{0, 0, 428, 1, 0, 0}, {0, 1, 0, 0, 12, 0x40}, {0, 2, 0, 0, 12, 0x20}, {0, 3, 0, 0, 12, 0x00}},
         4, {{0, 64}, {1, 64}, {2, 32}, {3, 0}}, nullptr},
        {"C40, C20, C00 on a sample of volume 32", 32,
         {{0, 0, 428, 1, 0, 0}, {0, 1, 0, 0, 12, 0x40}, {0, 2, 0, 0, 12, 0x20}, {0, 3, 0, 0, 12, 0x00}},
         4, {{0, 32}, {1, 64}, {2, 32}, {3, 0}}, nullptr},
        {"A0F fades out within its row", 64, {{0, 0, 428, 1, 0, 0}, {0, 1, 0, 0, 10, 0x0F}}, 2, {{0, 64}, {1, 0}},
         nullptr},
        {"A02 fades by 10 a row", 48,
         {{0, 0, 428, 1, 0, 0}, {0, 1, 0, 0, 10, 0x02}, {0, 2, 0, 0, 10, 0x02}, {0, 3, 0, 0, 10, 0x02}},
         5, {{1, 38}, {2, 28}, {3, 18}, {4, 18}}, nullptr},
        {"A40 fades in to full volume on a sample of volume 32", 32,
         {{0, 0, 428, 1, 12, 0x00}, {0, 1, 0, 0, 10, 0x40}, {0, 2, 0, 0, 10, 0x40}, {0, 3, 0, 0, 10, 0x40},
          {0, 4, 0, 0, 10, 0x40}, {0, 5, 0, 0, 10, 0x40}},
         7, {{0, 0}, {1, 20}, {2, 40}, {3, 60}, {4, 64}, {5, 64}, {6, 64}}, nullptr},
        {"EB1 and EA1 fade a row at a time", 64,
         [] {
             std::vector<Cell> cells = {{0, 0, 428, 1, 12, 0x20}};
             for (int r = 1; r <= 10; ++r)
                 cells.push_back({0, r, 0, 0, 14, 0xB1});
             for (int r = 11; r <= 14; ++r)
                 cells.push_back({0, r, 0, 0, 14, 0xA1});
             return cells;
         }(),
         15, {{0, 32}, {5, 27}, {10, 22}, {12, 24}, {14, 26}}, nullptr},
        {"101 slides up one period a tick", 64, {{0, 0, 428, 1, 0, 0}, {0, 1, 0, 0, 1, 0x01}, {0, 2, 0, 0, 1, 0x01}},
         3, {}, [](int row, int tick) { return row == 0 ? 428.0 : 428.0 - ((row - 1) * (Speed - 1) + tick); }},
        {"201 slides down one period a tick", 64, {{0, 0, 381, 1, 0, 0}, {0, 1, 0, 0, 2, 0x01}, {0, 2, 0, 0, 2, 0x01}},
         3, {}, [](int row, int tick) { return row == 0 ? 381.0 : 381.0 + ((row - 1) * (Speed - 1) + tick); }},
        {"304 then 300 go on to the target", 64,
         {{0, 0, 428, 1, 0, 0}, {0, 1, 381, 0, 3, 0x04}, {0, 2, 0, 0, 3, 0x00}, {0, 3, 0, 0, 3, 0x00},
          {0, 4, 0, 0, 3, 0x00}},
         5, {}, tonePorta},
        {"a note without an instrument keeps the channel's volume", 64,
         {{0, 0, 428, 1, 12, 0x20}, {0, 2, 381, 0, 0, 0}, {0, 4, 428, 1, 0, 0}},
         5, {{0, 32}, {2, 32}, {4, 64}}, nullptr},
        {"an instrument without a note sets the volume and the next note's sample", 64,
         {{0, 0, 428, 1, 12, 0x10}, {0, 1, 0, 2, 0, 0}, {0, 3, 381, 0, 0, 0}},
         4, {{0, 16, 1}, {1, 32, 1}, {3, 32, 2}}, nullptr},
        {"a pattern of a C00 alone silences its channel", 64, {{0, 0, 428, 1, 0, 0}, {1, 0, 0, 0, 12, 0x00}}, 65,
         {{63, 64}, {64, 0}}, nullptr},
    };

    playback.timing.SetDriverSampleRate(SampleRate);
    for (const ChannelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path input = folder / "channel.mod";
        WriteBytes(input, ModuleOf(c));
        m2quom::ConverterOptions options;
        options.dotsplit = 0;
        std::string log;
        const fs::path file = Convert(input, options, log);
        ASSERT_FALSE(file.empty()) << log;
        InProcessTracker types(registry);
        ASSERT_TRUE(Open(file, &types)) << ui.messages;
        ASSERT_EQ(song->Machines().size(), 2u);
        const auto& machine = *static_cast<tracker::CTrackerMachine*>(song->Machines()[1]->GetPlugin());
        const tracker::CTrackerVoice& voice = machine.TrackVoice(0);
        StartPlaying();
        for (int row = 0; row < c.rows; ++row) {
            PlayRow([&](int subtick) {
                if (!c.period)
                    return;
                const double expected = c.period(row, subtick);
                EXPECT_NEAR(CentsApart(voice.period, expected), 0.0, 5.0)
                    << "row " << row << " tick " << subtick << ": tracker period " << voice.period
                    << ", module " << expected;
            });
            for (const Level& level : c.levels) {
                if (level.row != row)
                    continue;
                const double module = ModuleAmplitude(level.volume);
                const double tracker = voice.targetAmp;
                if (level.volume == 0) {
                    EXPECT_LE(tracker, 1e-6) << "row " << row;
                } else {
                    EXPECT_NEAR(20.0 * std::log10(tracker / module), 0.0, 0.5)
                        << "row " << row << ": tracker " << tracker << ", module " << module;
                }
                if (level.wave != 0) {
                    EXPECT_EQ(voice.wave, level.wave) << "row " << row;
                }
            }
        }
    }
}

}  // namespace
