// A converted module plays as the module does wherever it is played from:
// a slide faster than the tracker's fastest still gets where the module
// goes, a MOD's slide stops at the top of its range, an XM's linear slide
// follows the pitch it has reached, a pattern played again keeps the pace
// and levels of that playing, a break in rows the song never plays moves
// nothing, a sample's default volume never caps a level, a vibrato goes
// on with its remembered speed and depth, a short fast slide ends where the
// module's does, a vibrato after a slide swings around the pitch reached,
// a fast tone portamento keeps its XM sample, a sample offset starts where
// the module's does, a speed change reaches every machine, delays and cuts
// past speed 15 land on the module's ticks, an XM's key off, global volume
// and retrigger are heard, orders naming a missing pattern take no time,
// and a MOD's song without waves plays. Each made-up module is converted
// with the default options, opened by the engine with the tracker built in
// and played tick by tick; the expected values are the module's own rules,
// worked out beside each case.
#include "ConvertedSongFixture.h"
#include "InProcessTracker.h"
#include "ModuleBuilder.h"

#include <cmath>

namespace {

constexpr int SampleRate = 4800;
// Every sample is two cycles of 32 samples, looped.
constexpr int Cycle = 32;

// The pitch a MOD plays a period at, and an XM (linear table) a note some
// semitones from C-4 at.
double ModHz(double period) { return 3546895.0 / period / Cycle; }
double XmHz(double semitonesFromC4) { return 8363.0 * std::exp2(semitonesFromC4 / 12.0) / Cycle; }
// A MOD or XM row at speed 6 and 125 BPM.
constexpr double RowSeconds = 0.12;

// One cell: pattern, row, channel, then the MOD period or XM note (0 none),
// the instrument, the effect and its parameter.
struct Cell {
    int pattern, row, channel;
    int pitch, instrument, effect, parameter;
};

enum class Look {
    Hz,       // the channel's pitch at the end of the song's row
    Level,    // its level then, as the module's amplitude (volume / 64)
    Swings,   // its pitch moves within the row by at least this part of it
    Silent,   // it sounds no note then
    Seconds,  // the song's whole length
    Onset,    // from the row's start, when its voice first sounds (seconds into the song)
    Heard,    // from the row's start, when the song's output first sounds
    Cut,      // from the row's start, when its voice first falls silent
    Mute,     // the song's output is silent for `value` rows from the row
    Gain,     // the song's loudest output in the row, in dB against that in row `channel`
    // Over `rows` rows from `row`:
    Centre,   // the middle of its lowest and highest pitch (Hz), within 2 %
    Swing,    // its highest pitch over its lowest, less 1, within 20 %
    Rate,     // the vibrato positions (64 a cycle) it goes through a row, within 20 %
};

struct Expect {
    Look look;
    int row = 0, channel = 0;
    double value = 0.0;
    int rows = 1;
};

// How an XM is made: the linear or the Amiga frequency table, or the linear
// one with each instrument's second sample (relative note -12) from C-4 up.
enum class XmForm { Linear, AmigaTable, KeyMapped };

struct Made {
    const char* name;
    bool xm;
    std::vector<int> orders;
    int patterns;
    std::vector<int> sampleVolumes;  // one instrument each
    std::vector<Cell> cells;
    std::vector<Expect> expects;
    // Rows of each XM pattern; the sample, when not two looped cycles.
    int rows = 64;
    std::vector<int> sample = {};
    XmForm form = XmForm::Linear;
};

// 3,200 samples, unlooped: 2,048 of silence, then a sine.
std::vector<int> SilentHeadSine()
{
    std::vector<int> v(2048, 0);
    for (int i = 0; v.size() < 3200; ++i)
        v.push_back(static_cast<int>(std::lround(100.0 * std::sin(2.0 * M_PI * i / Cycle))));
    return v;
}

std::vector<int> Cycles()
{
    std::vector<int> v;
    for (int i = 0; i < 2 * Cycle; ++i)
        v.push_back(static_cast<int>(std::lround(100.0 * std::sin(2.0 * M_PI * i / Cycle))));
    return v;
}

std::vector<uint8_t> ModOf(const Made& m)
{
    ModBuilder mod(m.patterns, 2 * Cycle);
    mod.songLength(static_cast<int>(m.orders.size()));
    for (size_t e = 0; e < m.orders.size(); ++e)
        mod.order(static_cast<int>(e), m.orders[e]);
    mod.samples.clear();
    for (size_t i = 0; i < m.sampleVolumes.size(); ++i) {
        const std::vector<int> values = m.sample.empty() ? Cycles() : m.sample;
        mod.sample(static_cast<int>(i), static_cast<int>(values.size()), 0, m.sampleVolumes[i]);
        uint8_t* h = mod.bytes.data() + 20 + 30 * i;
        if (m.sample.empty())
            h[29] = Cycle;  // the whole sample loops
        for (int v : values)
            mod.samples.push_back(static_cast<uint8_t>(v));
    }
    for (const Cell& c : m.cells)
        mod.cell(c.pattern, c.row, c.channel, c.pitch, c.instrument, c.effect, c.parameter);
    return mod.file();
}

std::vector<uint8_t> XmOf(const Made& m)
{
    constexpr int Channels = 4;
    XmBuilder xm(Channels, m.patterns);
    xm.bytes[64] = static_cast<uint8_t>(m.orders.size());
    xm.bytes[65] = static_cast<uint8_t>(m.orders.size() >> 8);
    for (size_t e = 0; e < m.orders.size(); ++e)
        xm.bytes[80 + e] = static_cast<uint8_t>(m.orders[e]);
    for (int p = 0; p < m.patterns; ++p) {
        std::vector<uint8_t> packed;
        for (int row = 0; row < m.rows; ++row)
            for (int ch = 0; ch < Channels; ++ch) {
                const Cell* cell = nullptr;
                for (const Cell& c : m.cells)
                    if (c.pattern == p && c.row == row && c.channel == ch)
                        cell = &c;
                if (!cell) {
                    packed.push_back(0x80);
                    continue;
                }
                packed.insert(packed.end(), {0x80 | 0x01 | 0x02 | 0x08 | 0x10, static_cast<uint8_t>(cell->pitch),
                                             static_cast<uint8_t>(cell->instrument), static_cast<uint8_t>(cell->effect),
                                             static_cast<uint8_t>(cell->parameter)});
            }
        xm.pattern(m.rows, packed);
    }
    if (m.form == XmForm::AmigaTable)
        xm.bytes[74] = 0;
    for (int volume : m.sampleVolumes) {
        XmSample s = XmSample::of8(m.sample.empty() ? Cycles() : m.sample);
        if (m.sample.empty()) {
            s.loopLength = 2 * Cycle;
            s.type = 1;
        }
        s.volume = static_cast<uint8_t>(volume);
        if (m.form != XmForm::KeyMapped) {
            xm.instrument("cycle", {s});
            continue;
        }
        XmSample low = s;
        low.relativeNote = -12;
        InstrumentBody body;
        for (int key = 48; key < 96; ++key)
            body.keyMap[static_cast<size_t>(key)] = 1;
        xm.instrument("cycle", {s, low}, body);
    }
    return xm.bytes;
}

// Row after row of a cell on one channel.
std::vector<Cell> Rows(int pattern, int channel, int from, int to, int effect, int parameter)
{
    std::vector<Cell> cells;
    for (int row = from; row <= to; ++row)
        cells.push_back({pattern, row, channel, 0, 0, effect, parameter});
    return cells;
}

std::vector<Cell> Join(std::initializer_list<std::vector<Cell>> parts)
{
    std::vector<Cell> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

const std::vector<Made>& Cases()
{
    static const std::vector<Made> cases = {
        // A tone portamento of 16 and 32 periods a tick runs past the
        // tracker's fastest (16 is 258 of its data): the module reaches
        // period 214 in 14 and 7 ticks; at the fastest the tracker is there
        // on row 3. 15 a tick still fits: the module is at 353 and 278 on
        // rows 1 and 2.
        {"310, 320 and 30F glide to their note", false, {0}, 1, {64},
         Join({{{0, 0, 0, 428, 1, 0, 0}, {0, 0, 1, 428, 1, 0, 0}, {0, 0, 2, 428, 1, 0, 0},
                {0, 1, 0, 214, 0, 3, 0x10}, {0, 1, 1, 214, 0, 3, 0x20}, {0, 1, 2, 214, 0, 3, 0x0F}},
               Rows(0, 0, 2, 6, 3, 0x10), Rows(0, 1, 2, 6, 3, 0x20), Rows(0, 2, 2, 6, 3, 0x0F)}),
         {{Look::Hz, 3, 0, ModHz(214)}, {Look::Hz, 4, 0, ModHz(214)}, {Look::Hz, 6, 0, ModHz(214)},
          {Look::Hz, 4, 1, ModHz(214)}, {Look::Hz, 6, 1, ModHz(214)},
          {Look::Hz, 1, 2, ModHz(353)}, {Look::Hz, 2, 2, ModHz(278)}, {Look::Hz, 3, 2, ModHz(214)}}},
        // 32 periods a tick up from 428: the module stops at period 113,
        // the top of its range, on row 2; the tracker at its fastest is
        // there on row 4 and stays.
        {"120 climbs to the MOD's highest period and stays", false, {0}, 1, {64},
         Join({{{0, 0, 0, 428, 1, 0, 0}}, Rows(0, 0, 1, 10, 1, 0x20)}),
         {{Look::Hz, 4, 0, ModHz(113)}, {Look::Hz, 6, 0, ModHz(113)}, {Look::Hz, 10, 0, ModHz(113)}}},
        // Volume 4 less 15 a tick: silent at the row's second tick.
        {"A0F silences a quiet sample within its row", false, {0}, 1, {4},
         {{0, 0, 0, 428, 1, 0, 0}, {0, 1, 0, 0, 0, 10, 0x0F}},
         {{Look::Level, 0, 0, 4 / 64.0}, {Look::Level, 1, 0, 0.0}, {Look::Level, 3, 0, 0.0}}},
        // C40 is the sample at full volume whatever its default volume;
        // without it a note plays at the default.
        {"C40 plays one level on samples of default volume 64, 16 and 0", false, {0}, 1, {64, 16, 0},
         {{0, 0, 0, 428, 1, 12, 0x40}, {0, 0, 1, 428, 2, 12, 0x40}, {0, 0, 2, 428, 3, 12, 0x40},
          {0, 0, 3, 428, 2, 0, 0}},
         {{Look::Level, 0, 0, 1.0}, {Look::Level, 0, 1, 1.0}, {Look::Level, 0, 2, 1.0},
          {Look::Level, 0, 3, 16 / 64.0}}},
        // 192 rows and three rows' more time for the delay.
        {"a pattern delay ends where the song plays next", false, {0, 1, 0}, 2, {64},
         {{1, 63, 3, 0, 0, 14, 0xE3}},
         {{Look::Seconds, 0, 0, 195 * RowSeconds}}},
        // 64 rows at speed 7, 64 more of the same pattern, then 128 at speed 6.
        {"a pattern played at speed 7 and again at 6 keeps each pace", false, {2, 0, 1, 0}, 3, {64},
         {{2, 0, 3, 0, 0, 15, 0x07}, {1, 0, 3, 0, 0, 15, 0x06}},
         {{Look::Seconds, 0, 0, 128 * 7 / 6.0 * RowSeconds + 128 * RowSeconds}}},
        // The note of pattern 0 keeps the channel's volume: 64 the first
        // time, 16 after pattern 2's C10.
        {"a pattern played again keeps the channel's volume of then", false, {1, 0, 2, 0}, 3, {64},
         {{1, 0, 0, 428, 1, 0, 0}, {0, 0, 0, 381, 0, 0, 0}, {2, 0, 0, 0, 0, 12, 0x10}},
         {{Look::Level, 64, 0, 1.0}, {Look::Level, 192, 0, 16 / 64.0}}},
        // 10 semitones in 40 ticks of 1/16 semitone, up and down. A tone
        // portamento of half a semitone a tick reaches C-5 on row 5; one of
        // a semitone a tick on row 3, and the tracker at its fastest is
        // there by the row's end.
        {"XM linear slides follow the pitch they reach", true, {0}, 1, {64},
         Join({{{0, 0, 0, 49, 1, 0, 0}, {0, 0, 1, 49, 1, 0, 0}, {0, 0, 2, 49, 1, 0, 0}, {0, 0, 3, 49, 1, 0, 0},
                {0, 1, 2, 61, 0, 3, 0x08}, {0, 1, 3, 61, 0, 3, 0x10}},
               Rows(0, 0, 1, 8, 1, 0x04), Rows(0, 1, 1, 8, 2, 0x04), Rows(0, 2, 2, 6, 3, 0x00),
               Rows(0, 3, 2, 4, 3, 0x00)}),
         {{Look::Hz, 4, 0, XmHz(5)}, {Look::Hz, 8, 0, XmHz(10)}, {Look::Hz, 4, 1, XmHz(-5)},
          {Look::Hz, 8, 1, XmHz(-10)}, {Look::Hz, 1, 2, XmHz(2.5)}, {Look::Hz, 2, 2, XmHz(5)},
          {Look::Hz, 4, 2, XmHz(10)}, {Look::Hz, 5, 2, XmHz(12)}, {Look::Hz, 6, 2, XmHz(12)},
          {Look::Hz, 3, 3, XmHz(12)}, {Look::Hz, 4, 3, XmHz(12)}}},
        // B02 leaves pattern 1 unplayed: its D10 moves nothing, and pattern
        // 2 plays from its first row (its row 5 sounds at song row 37).
        {"a break in a pattern never played moves no entry", false, {0, 1, 2}, 3, {64},
         {{0, 31, 3, 0, 0, 11, 0x02}, {1, 0, 3, 0, 0, 13, 0x10}, {2, 5, 0, 214, 1, 0, 0}},
         {{Look::Seconds, 0, 0, 96 * RowSeconds}, {Look::Hz, 37, 0, ModHz(214)}}},
        // B02 and D05 on one row go on at row 5 of entry 2.
        {"a jump and a break on one row land on the break's row", false, {0, 1, 2}, 3, {64},
         {{0, 10, 3, 0, 0, 11, 0x02}, {0, 10, 2, 0, 0, 13, 0x05}, {2, 4, 0, 285, 1, 0, 0}, {2, 5, 0, 214, 1, 0, 0}},
         {{Look::Seconds, 0, 0, 70 * RowSeconds}, {Look::Hz, 11, 0, ModHz(214)}}},
        // Pattern 1 is entered at row 10 and, the second time, at row 20:
        // 6 + 54 + 8 + 44 rows; its row 20 sounds at song rows 16 and 68.
        {"a pattern entered at two rows plays from each", false, {0, 1, 2, 1}, 3, {64},
         {{0, 5, 3, 0, 0, 13, 0x10}, {2, 7, 3, 0, 0, 13, 0x20}, {1, 19, 0, 428, 1, 0, 0}, {1, 20, 0, 214, 1, 0, 0}},
         {{Look::Seconds, 0, 0, 112 * RowSeconds}, {Look::Hz, 16, 0, ModHz(214)}, {Look::Hz, 68, 0, ModHz(214)}}},
        // D00 cuts pattern 0 after row 10; its note on row 20 is never played,
        // also not by a channel that pattern 1 leaves alone.
        {"a pattern cut by a break stops where the next leaves a channel alone", false, {0, 1}, 2, {64},
         {{0, 10, 0, 0, 0, 13, 0x00}, {0, 20, 1, 428, 1, 0, 0}, {1, 0, 0, 428, 1, 0, 0}},
         {{Look::Seconds, 0, 0, 75 * RowSeconds}, {Look::Silent, 25, 1}, {Look::Silent, 40, 1}}},
        // --- The pitch a slide reaches: the tracker gets there also after a
        // short fast slide, a vibrato swings around it as far and as fast as
        // the module's, and a fast tone portamento keeps its sample.
        // 120 on rows 4 and 5 climbs 160 periods a row from 428 and stops
        // at 113 on row 5; 220 goes down from 113 to 433. The tracker at
        // its fastest (63.5 of its periods a subtick, some 79 of the MOD's
        // a row) slides on over the rows after until it is there, also on
        // a row whose 904 has no note to start.
        {"a two-row 120 and 220 end where the module's do", false, {0}, 1, {64},
         {{0, 0, 0, 428, 1, 0, 0}, {0, 4, 0, 0, 0, 1, 0x20}, {0, 5, 0, 0, 0, 1, 0x20},
          {0, 0, 1, 113, 1, 0, 0}, {0, 4, 1, 0, 0, 2, 0x20}, {0, 5, 1, 0, 0, 2, 0x20},
          {0, 0, 2, 428, 1, 0, 0}, {0, 4, 2, 0, 0, 1, 0x20}, {0, 5, 2, 0, 0, 1, 0x20}, {0, 6, 2, 0, 0, 9, 0x04}},
         {{Look::Hz, 8, 0, ModHz(113)}, {Look::Hz, 12, 0, ModHz(113)}, {Look::Hz, 30, 0, ModHz(113)},
          {Look::Hz, 9, 1, ModHz(433)}, {Look::Hz, 30, 1, ModHz(433)}, {Look::Hz, 7, 0, ModHz(113)},
          {Look::Hz, 7, 2, ModHz(113)}}},
        // 320 then 504: the module is at 214 on row 2 and its volume at 44;
        // the tracker's tone portamento is still on its way there, and row 3
        // takes back both the level and the pitch.
        {"a tone portamento goes on where the row also takes back a volume slide", false, {0}, 1, {64},
         {{0, 0, 0, 428, 1, 0, 0}, {0, 1, 0, 214, 0, 3, 0x20}, {0, 2, 0, 0, 0, 5, 0x04}},
         {{Look::Hz, 3, 0, ModHz(214)}, {Look::Level, 3, 0, 44 / 64.0}, {Look::Hz, 10, 0, ModHz(214)},
          {Look::Level, 10, 0, 44 / 64.0}}},
        // The same with an XM's Amiga table: 128 of its periods a tick from
        // C-4's 1712 reach 432 on row 5.
        {"a two-row 120 on an XM's Amiga table ends where the module's does", true, {0}, 1, {64},
         {{0, 0, 0, 49, 1, 0, 0}, {0, 4, 0, 0, 0, 1, 0x20}, {0, 5, 0, 0, 0, 1, 0x20}},
         {{Look::Hz, 8, 0, 8363.0 * 1712.0 / 432.0 / Cycle}, {Look::Hz, 20, 0, 8363.0 * 1712.0 / 432.0 / Cycle}},
         64, {}, XmForm::AmigaTable},
        // 308 reaches 214 on row 6; 444 swings 7 periods around it
        // ((255 x 4) >> 7), 20 positions a row (4 on each of 5 ticks). 102
        // then climbs 10 periods a row to 184, and the second 444 swings
        // around that.
        {"a vibrato after 308 and 102 swings around the pitch reached", false, {0}, 1, {64},
         Join({{{0, 0, 0, 428, 1, 0, 0}, {0, 1, 0, 214, 0, 3, 0x08}}, Rows(0, 0, 2, 6, 3, 0x08),
               Rows(0, 0, 7, 10, 4, 0x44), Rows(0, 0, 11, 13, 1, 0x02), Rows(0, 0, 14, 17, 4, 0x44)}),
         {{Look::Centre, 7, 0, ModHz(214), 4}, {Look::Swing, 7, 0, 221.0 / 207.0 - 1.0, 4},
          {Look::Rate, 7, 0, 20.0, 4}, {Look::Hz, 11, 0, ModHz(204)}, {Look::Hz, 13, 0, ModHz(184)},
          {Look::Centre, 14, 0, ModHz(184), 4}, {Look::Centre, 18, 0, ModHz(184), 4}}},
        // XM: 308 (half a semitone a tick) takes C-4 to C-5 by row 5, and
        // 448 swings 63 linear units around it ((255 x 8) >> 5; 768 an
        // octave). 107 on rows 1 to 4 climbs 8.75 semitones.
        {"an XM vibrato after 308 and 107 keeps the pitch reached", true, {0}, 1, {64},
         Join({{{0, 0, 0, 49, 1, 0, 0}, {0, 1, 0, 61, 0, 3, 0x08}, {0, 0, 1, 49, 1, 0, 0}},
               Rows(0, 0, 2, 5, 3, 0x00), Rows(0, 0, 6, 9, 4, 0x48), Rows(0, 1, 1, 4, 1, 0x07),
               Rows(0, 1, 5, 8, 4, 0x48)}),
         {{Look::Centre, 6, 0, XmHz(12), 4}, {Look::Swing, 6, 0, std::exp2(126.0 / 768.0) - 1.0, 4},
          {Look::Rate, 6, 0, 20.0, 4}, {Look::Centre, 5, 1, XmHz(8.75), 4}}},
        // 448 on the 428 note: 15 periods ((255 x 8) >> 7) each way, 20
        // positions a row.
        {"448 swings as far and as fast as the module's", false, {0}, 1, {64},
         Join({{{0, 0, 0, 428, 1, 4, 0x48}}, Rows(0, 0, 1, 7, 4, 0x00)}),
         {{Look::Swing, 0, 0, 443.0 / 413.0 - 1.0, 8}, {Look::Rate, 0, 0, 20.0, 8}, {Look::Centre, 0, 0, ModHz(428), 8}}},
        // Sample 0 plays below C-4, sample 1 (an octave down) from C-4. 3FF
        // glides on the sample playing: G-3 to G-4 on sample 0, G-4 to G-3
        // on sample 1.
        {"3FF across an XM's key map keeps its sample", true, {0}, 1, {64},
         {{0, 0, 0, 44, 1, 0, 0}, {0, 1, 0, 56, 0, 3, 0xFF}, {0, 0, 1, 56, 1, 0, 0}, {0, 1, 1, 44, 0, 3, 0xFF}},
         {{Look::Hz, 5, 0, XmHz(7)}, {Look::Hz, 20, 0, XmHz(7)}, {Look::Hz, 10, 1, XmHz(-17)},
          {Look::Hz, 20, 1, XmHz(-17)}},
         64, {}, XmForm::KeyMapped},
        // --- end of the pitch a slide reaches.
        // 448 then 400 and 440: the vibrato goes on with speed 4 and depth 8.
        {"400 and 440 keep the vibrato swinging", false, {0}, 1, {64},
         {{0, 0, 0, 428, 1, 4, 0x48}, {0, 1, 0, 0, 0, 4, 0x00}, {0, 2, 0, 0, 0, 4, 0x40}, {0, 3, 0, 0, 0, 4, 0x00}},
         {{Look::Swings, 0, 0, 0.01}, {Look::Swings, 1, 0, 0.01}, {Look::Swings, 2, 0, 0.01},
          {Look::Swings, 3, 0, 0.01}}},

        // Sample offsets, speeds on every machine, delays and cuts past
        // speed 15, and orders naming a missing pattern.

        // 9xx starts at xx x 256 samples: 908 at the sine (sample 2048),
        // 904 1,024 samples before it at 8287 Hz; 910 lies past the end of
        // the unlooped sample, which is then silent.
        {"908, 904 and 910 on a 3,200-sample sine with a silent head", false, {0}, 1, {64},
         {{0, 0, 0, 428, 1, 9, 0x08}, {0, 8, 0, 428, 1, 9, 0x04}, {0, 16, 0, 428, 1, 9, 0x10}},
         {{Look::Heard, 0, 0, 0.0}, {Look::Heard, 8, 0, 8 * RowSeconds + 1024 / (3546895.0 / 428)},
          {Look::Mute, 16, 0, 8}},
         64, SilentHeadSine()},
        // F03 in pattern 0, where channels 1 to 3 have no cell: pattern 1
        // plays at 2 slide ticks a row (0.06 s). 102 for 16 rows: period
        // 428 - 16 x 2 x 2 = 364. A02 from 64: silent after 32 ticks, at
        // the last tick of row 16. ED2 and EC2: two ticks (0.04 s) into
        // rows 20 and 24.
        {"F03 reaches the machines of channels without a cell", false, {0, 1}, 2, {64},
         Join({{{0, 0, 0, 0, 0, 15, 0x03}, {1, 0, 1, 428, 1, 0, 0}, {1, 0, 2, 428, 1, 0, 0},
                {1, 20, 3, 428, 1, 14, 0xD2}, {1, 24, 3, 0, 0, 14, 0xC2}},
               Rows(1, 1, 1, 16, 1, 0x02), Rows(1, 2, 1, 20, 10, 0x02)}),
         {{Look::Hz, 64 + 16, 1, ModHz(364)}, {Look::Cut, 64 + 1, 2, 64 * 0.06 + 16 * 0.06 + 0.04},
          {Look::Onset, 64 + 20, 3, 64 * 0.06 + 20 * 0.06 + 0.04}, {Look::Cut, 64 + 24, 3, 64 * 0.06 + 24 * 0.06 + 0.04}}},
        // Speed 20: rows of 0.4 s, ticks of 0.02 s. EDA starts the note 10
        // ticks into row 1, ECA cuts it 10 ticks into row 3.
        {"EDA and ECA at speed 20", false, {0}, 1, {64},
         {{0, 0, 0, 0, 0, 15, 0x14}, {0, 1, 0, 428, 1, 14, 0xDA}, {0, 3, 0, 0, 0, 14, 0xCA}},
         {{Look::Onset, 1, 0, 0.4 + 0.2}, {Look::Cut, 3, 0, 1.2 + 0.2}}},
        // Entries naming a pattern the file does not hold are passed over:
        // two patterns of 16 rows; 128 of 4 rows.
        {"an XM order naming a missing pattern", true, {0, 7, 1}, 2, {64}, {},
         {{Look::Seconds, 0, 0, 32 * RowSeconds}}, 16},
        // XM effects past 15. K03 keys the note off at tick 3 (0.06 s);
        // the sample has no envelope, so it falls silent there.
        {"K03 ends the note at its tick", true, {0}, 1, {64}, {{0, 0, 0, 49, 1, 20, 0x03}},
         {{Look::Cut, 0, 0, 0.06}}},
        // G20 halves the song's level (-6 dB); H02 then takes 2 a tick off
        // it, 10 a row: 12 after two rows (-14.5 dB).
        {"G20 and H02 set and slide the song's level", true, {0}, 1, {64},
         {{0, 0, 0, 49, 1, 0, 0}, {0, 4, 1, 0, 0, 16, 0x20}, {0, 8, 1, 0, 0, 17, 0x02}, {0, 9, 1, 0, 0, 17, 0x00}},
         {{Look::Gain, 5, 2, 20.0 * std::log10(32 / 64.0)}, {Look::Gain, 9, 2, 20.0 * std::log10(12 / 64.0)},
          {Look::Gain, 12, 2, 20.0 * std::log10(12 / 64.0)}}},
        // R03 on an unlooped sample of 1,200 samples (0.14 s at 8363 Hz):
        // the note starts again three ticks into rows 0 and 1, so it
        // still sounds at full level in row 2 (until 0.32 s).
        {"R03 retriggers the note", true, {0}, 1, {64}, {{0, 0, 0, 49, 1, 27, 0x03}, {0, 1, 0, 0, 0, 27, 0x03}},
         {{Look::Gain, 2, 0, 0.0}}, 64, [] {
             std::vector<int> v;
             for (int i = 0; i < 1200; ++i)
                 v.push_back(static_cast<int>(std::lround(100.0 * std::sin(2.0 * M_PI * i / Cycle))));
             return v;
         }()},
        {"256 XM orders, every other one naming a missing pattern", true,
         [] {
             std::vector<int> orders;
             for (int e = 0; e < 256; ++e)
                 orders.push_back(e % 2 == 0 ? 0 : 5);
             return orders;
         }(),
         1, {64}, {}, {{Look::Seconds, 0, 0, 128 * 4 * RowSeconds}}, 4},
    };
    return cases;
}

class ConvertedPlaying : public ConvertedSong {
public:
    void TearDown() override
    {
        playback.timing.SetDriverSampleRate(44100);
        ConvertedSong::TearDown();
    }

    // The tracker voice of a module channel: one machine a channel.
    const tracker::CTrackerVoice& Voice(int channel) const
    {
        const auto* machine =
            static_cast<tracker::CTrackerMachine*>(song->Machines()[static_cast<size_t>(channel + 1)]->GetPlugin());
        return machine->TrackVoice(0);
    }

    // After each small step of a tick: when it ended, the loudest output
    // in it, and which channels' voices sound.
    struct Step {
        double seconds;
        float loudest;
        std::vector<bool> sounding;
    };

    std::vector<int> lastVibrato;

    // Plays one tick, starting at `seconds`, in small steps; each
    // channel's lowest and highest period on the way, and the vibrato
    // positions it goes through.
    void Tick(double seconds, std::vector<double>& lowest, std::vector<double>& highest, std::vector<int>& vibrato,
              std::vector<Step>& steps)
    {
        int frames = 1;
        int perTick = 1;
        for (int done = 0; done < perTick; done += frames) {
            frames = std::min(done == 0 ? 1 : 16, perTick - done);
            int n = frames;
            const float* out = player->AudioCallback(&n);
            ASSERT_NE(out, nullptr);
            // The tick's length as the tick that the first frame played has set it.
            if (done == 0)
                perTick = playback.timing.info.samplesPerTick;
            Step step{seconds + static_cast<double>(done + n) / SampleRate, 0.0f, {}};
            for (int i = 0; i < n; ++i)
                step.loudest = std::max(step.loudest, std::abs(out[2 * i]));
            for (size_t ch = 0; ch < lowest.size(); ++ch) {
                const tracker::CTrackerVoice& voice = Voice(static_cast<int>(ch));
                lowest[ch] = std::min(lowest[ch], voice.period);
                highest[ch] = std::max(highest[ch], voice.period);
                step.sounding.push_back(voice.Active() && voice.targetAmp > 1e-6f);
                // A subtick moves it by 15 at most, far less than a step's 16 frames see.
                vibrato[ch] += (voice.vibratoPos - lastVibrato[ch]) & 63;
                lastVibrato[ch] = voice.vibratoPos;
            }
            steps.push_back(std::move(step));
        }
    }
};

// Seconds into the song, from `from` on, of the first step that `now` holds for.
template <typename Now>
double FirstFrom(const std::vector<ConvertedPlaying::Step>& steps, double from, Now now)
{
    for (const auto& step : steps)
        if (step.seconds > from && now(step))
            return step.seconds;
    return -1.0;
}

TEST_F(ConvertedPlaying, EveryPlayingSoundsAsTheModuleAtItsPlace)
{
    playback.timing.SetDriverSampleRate(SampleRate);
    for (const Made& m : Cases()) {
        SCOPED_TRACE(m.name);
        const fs::path input = folder / (m.xm ? "made-up.xm" : "made-up.mod");
        WriteBytes(input, m.xm ? XmOf(m) : ModOf(m));
        std::string log;
        const fs::path file = Convert(input, m2quom::ConverterOptions{}, log);
        ASSERT_FALSE(file.empty()) << log;
        InProcessTracker types(registry);
        ASSERT_TRUE(Open(file, &types)) << ui.messages;
        constexpr size_t Channels = 4;
        ASSERT_EQ(song->Machines().size(), Channels + 1);

        StartPlaying();
        const int end = song->songEnd.load();
        double seconds = 0.0;
        lastVibrato.assign(Channels, 0);
        // What the looks over several rows have seen so far: lowest and
        // highest period, vibrato positions.
        struct Span {
            double lowest = 1e9, highest = 0.0;
            int vibrato = 0;
        };
        std::vector<Span> spans(m.expects.size());
        std::vector<double> rowStarts;
        std::vector<Step> steps;
        for (int row = 0; row < end; ++row) {
            std::vector<double> lowest(Channels, 1e9), highest(Channels, 0.0);
            std::vector<int> vibrato(Channels, 0);
            rowStarts.push_back(seconds);
            Tick(seconds, lowest, highest, vibrato, steps);
            const CTimingInfo& timing = playback.timing.info;
            seconds += 60.0 / (timing.beatsPerMinute * timing.ticksPerBeat);
            for (size_t i = 0; i < m.expects.size(); ++i) {
                const Expect& e = m.expects[i];
                if (e.look != Look::Centre && e.look != Look::Swing && e.look != Look::Rate)
                    continue;
                if (row < e.row || row >= e.row + e.rows)
                    continue;
                const size_t ch = static_cast<size_t>(e.channel);
                spans[i].lowest = std::min(spans[i].lowest, lowest[ch]);
                spans[i].highest = std::max(spans[i].highest, highest[ch]);
                spans[i].vibrato += vibrato[ch];
                if (row != e.row + e.rows - 1)
                    continue;
                const std::string where = "rows " + std::to_string(e.row) + " to " + std::to_string(row) +
                                          " channel " + std::to_string(e.channel);
                const double low = 14317456.0 / spans[i].highest / Cycle, high = 14317456.0 / spans[i].lowest / Cycle;
                if (e.look == Look::Centre) {
                    EXPECT_NEAR(std::sqrt(low * high), e.value, 0.02 * e.value) << where << ": " << low << " to " << high;
                } else if (e.look == Look::Swing) {
                    EXPECT_NEAR(high / low - 1.0, e.value, 0.2 * e.value) << where << ": " << low << " to " << high;
                } else {
                    EXPECT_NEAR(static_cast<double>(spans[i].vibrato) / e.rows, e.value, 0.2 * e.value) << where;
                }
            }
            for (const Expect& e : m.expects) {
                if (e.look == Look::Seconds || e.look >= Look::Onset || e.row != row)
                    continue;
                const tracker::CTrackerVoice& voice = Voice(e.channel);
                const std::string where = "row " + std::to_string(row) + " channel " + std::to_string(e.channel);
                switch (e.look) {
                case Look::Hz:
                    EXPECT_NEAR(14317456.0 / voice.period / Cycle, e.value, 0.01 * e.value) << where;
                    break;
                case Look::Level:
                    if (e.value == 0.0) {
                        EXPECT_LE(voice.targetAmp, 1e-6) << where;
                    } else {
                        EXPECT_NEAR(20.0 * std::log10(voice.targetAmp / e.value), 0.0, 1.0)
                            << where << ": tracker " << voice.targetAmp << ", module " << e.value;
                    }
                    break;
                case Look::Silent:
                    EXPECT_FALSE(voice.Active()) << where;
                    break;
                case Look::Swings: {
                    const size_t ch = static_cast<size_t>(e.channel);
                    EXPECT_GE(highest[ch] / lowest[ch] - 1.0, e.value) << where;
                    break;
                }
                default:
                    break;
                }
            }
        }
        float loudest = 0.0f;
        for (const Step& step : steps)
            loudest = std::max(loudest, step.loudest);
        const auto heard = [&](const Step& step) { return step.loudest > 0.02f * loudest; };
        for (const Expect& e : m.expects) {
            const size_t ch = static_cast<size_t>(e.channel);
            const double from = e.row < static_cast<int>(rowStarts.size()) ? rowStarts[static_cast<size_t>(e.row)] : 1e9;
            const std::string where = "from row " + std::to_string(e.row) + " channel " + std::to_string(e.channel);
            switch (e.look) {
            case Look::Seconds:
                EXPECT_NEAR(seconds, e.value, 0.01 * e.value);
                break;
            case Look::Onset:
                EXPECT_NEAR(FirstFrom(steps, from, [&](const Step& s) { return s.sounding[ch]; }), e.value, 0.010)
                    << where;
                break;
            case Look::Heard:
                EXPECT_NEAR(FirstFrom(steps, from, heard), e.value, 0.010) << where;
                break;
            case Look::Cut:
                EXPECT_NEAR(FirstFrom(steps, from, [&](const Step& s) { return !s.sounding[ch]; }), e.value, 0.010)
                    << where;
                break;
            case Look::Gain: {
                const auto loudestIn = [&](int row) {
                    const double to = row + 1 < static_cast<int>(rowStarts.size()) ? rowStarts[static_cast<size_t>(row + 1)] : seconds;
                    float most = 0.0f;
                    for (const Step& step : steps)
                        if (step.seconds > rowStarts[static_cast<size_t>(row)] && step.seconds <= to)
                            most = std::max(most, step.loudest);
                    return most;
                };
                EXPECT_NEAR(20.0 * std::log10(loudestIn(e.row) / loudestIn(e.channel)), e.value, 1.5) << where;
                break;
            }
            case Look::Mute: {
                const size_t last = std::min(rowStarts.size(), static_cast<size_t>(e.row + e.value));
                const double to = last < rowStarts.size() ? rowStarts[last] : seconds;
                const double sounds = FirstFrom(steps, from, heard);
                EXPECT_TRUE(sounds < 0.0 || sounds > to) << where << ": sounds at " << sounds << " s";
                break;
            }
            default:
                break;
            }
        }
    }
}

}  // namespace

namespace {

// A MOD's song without waves loads its samples back from the XI files the
// converter writes, and plays as loud as its song with waves.
TEST_F(ConvertedPlaying, AModsSongWithoutWavesPlaysAsItsSongWithWaves)
{
    Made m{"one note", false, {0}, 1, {64, 16}, {{0, 0, 0, 428, 1, 0, 0}, {0, 0, 1, 381, 2, 0, 0}}, {}};
    WriteBytes(folder / "tune.mod", ModOf(m));
    float level[2] = {0.0f, 0.0f};
    for (int dowave : {2, 1}) {
        SCOPED_TRACE(dowave);
        m2quom::ConverterOptions options;
        options.dowave = dowave;
        options.xi_dir = (folder / "xi").string() + "/";
        std::string log;
        const fs::path file = Convert(folder / "tune.mod", options, log);
        ASSERT_FALSE(file.empty()) << log;
        ASSERT_TRUE(Open(file)) << ui.messages;
        EXPECT_EQ(ui.messages, "");
        StartPlaying();
        Play(44100);
        level[dowave - 1] = LoudestFrom(0);
    }
    ASSERT_GT(level[1], 0.0f);
    EXPECT_NEAR(20.0 * std::log10(level[0] / level[1]), 0.0, 1.5);
}

}  // namespace
