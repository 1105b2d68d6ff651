#include "core/convert/SongWriter.h"

#include "core/MasterTempo.h"
#include "core/convert/InstrumentFiles.h"
#include "core/convert/MachineEntry.h"
#include "core/convert/ModelSetUp.h"
#include "core/convert/ModuleReader.h"
#include "core/convert/RowTiming.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace m2quom {

void fill_cell(const Conversion& conv, const ConvMachine& m, std::uint8_t* row, std::uint8_t note, std::uint8_t wave,
               std::uint8_t volume, std::uint8_t effect, std::uint8_t data) {
    if (!conv.alternateGenerator()) {
        const std::uint8_t bytes[5] = {note, wave, volume, effect, data};
        std::memcpy(row, bytes, static_cast<std::size_t>(std::clamp(m.rowBytes, 0, 5)));
        return;
    }
    const MachineCatalogEntry& g = *conv.generator;
    for (int i = 0; i < m.rowBytes; ++i) {
        const std::size_t at = static_cast<std::size_t>(g.globalBytes + i);
        row[i] = at < g.secondDefaults.size() ? g.secondDefaults[at] : 0;
    }
    auto place = [&](int position, std::uint8_t value) {
        if (position >= 1 && position <= m.rowBytes)
            row[position - 1] = value;
    };
    place(g.notePosition, note);
    place(g.wavePosition, wave);
    place(g.volumePosition, volume);
}

void put_pattern_cell(Conversion& conv, std::uint8_t note, std::uint8_t wave, std::uint8_t volume,
                      std::uint8_t effect, std::uint8_t data) {
    if (conv.curMachine < 1 || conv.curMachine >= static_cast<int>(conv.machines.size()))
        return;
    ConvMachine& m = conv.machines[conv.curMachine];
    if (conv.curPattern < 0 || conv.curPattern >= static_cast<int>(m.trackData.size()))
        return;
    const int rows = conv.patterns[conv.curPattern].rows;
    if (conv.curTrack < 0 || conv.curTrack >= m.tracks || conv.curRow < 0 || conv.curRow >= rows)
        return;
    std::uint8_t* row = patternTracks(conv, conv.curMachine, conv.curPattern).data() +
                        (static_cast<std::size_t>(conv.curTrack) * rows + conv.curRow) * m.rowBytes;
    fill_cell(conv, m, row, note, wave, volume, effect, data);
}

namespace {

// The song's first tempo: a module's rows a minute (BPM * 6 / speed, its
// BPM at speed 0, at the song's ticks a beat; where no pair plays them
// exactly the rows alternate pairs from this one on), a MIDI song's rows a
// beat, in the master's range.
MasterTempo initialMasterTempo(const Conversion& c) {
    if (!c.midiRead)
        return initialMasterPace(c).slower;
    const double bpm = c.initialSpeed != 0 ? c.initialBpm * 6.0 / c.initialSpeed : c.initialBpm;
    return masterTempoFor(bpm, c.songTicksPerBeat());
}

// A machine's break copies stop where its sequence values would reach the
// loop bit; an entry that starts in such a pattern then plays it from its
// first row, and the log says so.
void warnMissingBreakCopies(Conversion& c) {
    RunLog& log = c.ctx.log;
    for (std::size_t k = 0; k < c.machines.size(); ++k) {
        const ConvMachine& m = c.machines[k];
        int saved = 0;
        for (int p = 0; p < c.patternCount; ++p)
            saved += m.used[static_cast<std::size_t>(p)] ? 1 : 0;
        int copies = 0;
        for (int p = 0; p < c.patternCount; ++p) {
            const ConvPattern& pat = c.patterns[static_cast<std::size_t>(p)];
            if (!m.used[static_cast<std::size_t>(p)] || pat.startRow == 0)
                continue;
            if (saved + copies >= kMaxConvPatterns) {
                log.force = 1;
                log.printf("\nWarning: machine %d has no room for pattern %x from line %d; it plays from line 0",
                           static_cast<int>(k), p, pat.startRow);
            }
            ++copies;
        }
    }
}

// Once any tempo is played with other ticks a beat than the song's own,
// every tempo row says its ticks a beat, so that a later tempo in range
// does not keep the ticks of an earlier remapped one.
void settleTicksPerBeat(Conversion& c, const MasterTempo& first) {
    const int own = c.songTicksPerBeat();
    if (!c.tempoPairs && !first.remapped(own))
        return;
    if (c.machines.empty())
        return;
    for (auto& global : c.machines[0].globalData)
        for (std::size_t at = 0; at + 5 <= global.size(); at += 5) {
            const bool tempoRow = global[at + 2] != 0xFF || global[at + 3] != 0xFF;
            if (tempoRow && global[at + 4] == 0xFF)
                global[at + 4] = static_cast<std::uint8_t>(own);
        }
}

const char* const kSectionIds[7] = {"MACH", "CONN", "WAVT", "PATT", "SEQU", "BLAH", "WAVE"};

// One pass of the writer: counts always, stores only when writing. The
// writing pass stores into room the counting pass measured; a byte past that
// room is counted but not stored, so a miscount still shows as a difference
// between the two positions.
class SongOut {
public:
    SongOut() = default;
    SongOut(std::uint8_t* room, std::size_t size) : at_(room), end_(room + size) {}

    void u8(std::uint8_t v) {
        if (at_ != end_)
            *at_++ = v;
        ++position;
    }
    void u16(std::uint16_t v) {
        const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
        block(b, sizeof b);
    }
    void u32(std::uint32_t v) {
        const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                   static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
        block(b, sizeof b);
    }
    void f32(float v) {
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        u32(bits);
    }
    // Without terminator.
    void text(const std::string& s) { block(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()); }
    // With terminator.
    void name(const std::string& s) {
        text(s);
        u8(0);
    }
    void block(const std::uint8_t* data, std::size_t size) {
        const std::size_t n = std::min(size, room());
        if (n > 0) {
            std::memcpy(at_, data, n);
            at_ += n;
        }
        position += size;
    }
    // `times` copies of `unit`.
    void repeat(const std::vector<std::uint8_t>& unit, std::size_t times) {
        const std::size_t size = times * unit.size();
        const std::size_t n = std::min(size, room());
        if (n > 0) {
            std::uint8_t* to = at_;
            std::memcpy(to, unit.data(), std::min(unit.size(), n));
            // Doubling copies: a few calls however many rows.
            for (std::size_t have = unit.size(); have < n; have *= 2)
                std::memcpy(to + have, to, std::min(have, n - have));
            at_ += n;
        }
        position += size;
    }

    std::size_t position = 0;

private:
    std::size_t room() const { return static_cast<std::size_t>(end_ - at_); }

    std::uint8_t* at_ = nullptr;
    std::uint8_t* end_ = nullptr;
};

std::string hex2(int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02x", n & 0xFF);
    return buf;
}

// What the counting pass learns for the writing pass.
struct Layout {
    std::uint32_t start[8] = {};
    std::uint32_t songEnd = 0;
    int silentMachines = 0;
    // The instrument file of each wave, in the order the waves are written.
    std::vector<std::string> waveFiles;
};

class Writer {
public:
    Writer(Conversion& conv, SongOut& out, Layout& layout, bool writing)
        : c_(conv), out_(out), layout_(layout), writing_(writing) {}

    void run() {
        const int sections = c_.noWaveSection ? 6 : 7;
        out_.text("Quom");
        out_.u32(static_cast<std::uint32_t>(sections));
        for (int i = 0; i < 31; ++i) {
            if (i < sections) {
                out_.text(kSectionIds[i]);
                out_.u32(layout_.start[i]);
                out_.u32(layout_.start[i + 1] - layout_.start[i]);
            } else {
                out_.u32(0);
                out_.u32(0);
                out_.u32(0);
            }
        }
        section(0, [&] { mach(); });
        section(1, [&] { conn(); });
        section(2, [&] { wavt(); });
        section(3, [&] { patt(); });
        section(4, [&] { sequ(); });
        section(5, [&] { blah(); });
        if (!c_.noWaveSection)
            section(6, [&] { wave(); });
        if (!writing_)
            layout_.start[sections] = static_cast<std::uint32_t>(out_.position);
    }

private:
    template <class F> void section(int index, F body) {
        if (!writing_)
            layout_.start[index] = static_cast<std::uint32_t>(out_.position);
        body();
    }

    int generators() const { return c_.machineCount - 1; }

    void mach() {
        out_.u16(static_cast<std::uint16_t>(c_.machineCount));
        out_.name("Master");
        out_.u8(0);
        out_.u32(0);
        out_.u32(0);
        out_.u32(0);
        out_.u16(0);
        out_.u16(3003);
        const MasterTempo tempo = initialMasterTempo(c_);
        out_.u16(static_cast<std::uint16_t>(tempo.bpm));
        out_.u8(static_cast<std::uint8_t>(tempo.ticksPerBeat));
        out_.u16(0);
        for (int k = 1; k < c_.machineCount; ++k) {
            const MachineCatalogEntry& g = *c_.generator;
            std::string name = g.shortName;
            if (generators() > 1) {
                int number = k;
                if (c_.options.dotsplit == 2 && !c_.midi && c_.machines[k].type == kMachineGenerator)
                    number = machineInstrument(k) + 1;
                char buf[16];
                std::snprintf(buf, sizeof buf, " %02X", number & 0xFF);
                name += buf;
            }
            const double angle = 2.0 * M_PI * (k - 1) / generators();
            const float x = static_cast<float>(-0.8 * std::cos(angle));
            const float y = static_cast<float>(-0.8 * std::sin(angle));
            // A MIDI song's rows have 15 subticks, a module's its speed.
            const int firstGlobal = c_.midiRead ? 15 : c_.initialSpeed;
            machineEntry(g, c_.machines[k].tracks, x, y, name, static_cast<std::uint8_t>(firstGlobal));
        }
    }

    int machineInstrument(int k) const {
        const std::size_t i = static_cast<std::size_t>(k - 1);
        return i < c_.instruments.size() && c_.instruments[i].machineInstrument >= 0
                   ? c_.instruments[i].machineInstrument
                   : k - 1;
    }

    void machineEntry(const MachineCatalogEntry& g, int tracks, float x, float y, const std::string& name,
                      std::uint8_t firstGlobal) {
        const std::vector<std::uint8_t> entry =
            write_machine_entry(g, c_.generatorIndex, tracks, x, y, name, firstGlobal);
        out_.block(entry.data(), entry.size());
    }

    void conn() {
        out_.u16(static_cast<std::uint16_t>(generators()));
        for (int k = 1; k < c_.machineCount; ++k) {
            out_.u16(static_cast<std::uint16_t>(k));
            out_.u16(0);
            out_.u16(0x4000);
            out_.u16(0x4000);
        }
    }

    void envelope(const ConvInstrument& ins) {
        if (!c_.options.do_envs || ins.envelopePoints <= 0) {
            out_.u16(2000);
            out_.u16(3000);
            out_.u16(60000);
            out_.u16(10000);
            out_.u8(10);
            out_.u8(0x10);
            out_.u16(0x8002);
            point(0, 65535, 0);
            point(65535, 0, 0);
            return;
        }
        const int n = std::min(ins.envelopePoints, 12);
        auto time = [](double x) { return std::clamp(x * 201.64615, 0.0, 65535.0); };
        auto level = [](double v) { return std::clamp(v * 1023.984375, 0.0, 65535.0); };
        long attack = 0;
        int highest = 0;
        for (int i = 0; i < n; ++i) {
            if (ins.envelopeLevel[i] > highest) {
                highest = ins.envelopeLevel[i];
                attack = static_cast<long>(time(ins.envelopeX[i]));
            } else if (highest == 0) {
                break;
            }
        }
        const bool sustain = (ins.envelopeFlags & 2) != 0;
        long decay = 4096;
        long sustainLevel = static_cast<long>(level(highest));
        int flags = 0x10;
        if (sustain) {
            flags = 0x30;
            if (ins.sustainPoint >= 0 && ins.sustainPoint < n) {
                sustainLevel = static_cast<long>(level(ins.envelopeLevel[ins.sustainPoint]));
                const double d = time(ins.envelopeX[ins.sustainPoint]) - attack;
                decay = d < 256.0 ? 256 : static_cast<long>(d);
            }
        }
        long release = 3L * ins.fadeout;
        if (attack + decay + release > 65535)
            release = std::max(0L, 65535 - attack - decay);
        out_.u16(static_cast<std::uint16_t>(attack));
        out_.u16(static_cast<std::uint16_t>(std::min(decay, 65535L)));
        out_.u16(static_cast<std::uint16_t>(sustainLevel));
        out_.u16(static_cast<std::uint16_t>(std::min(release, 65535L)));
        out_.u8(10);
        out_.u8(static_cast<std::uint8_t>(flags));
        out_.u16(static_cast<std::uint16_t>((n + 2) + ((ins.envelopeFlags & 1) ? 0 : 0x8000)));
        for (int i = 0; i < n; ++i)
            point(static_cast<std::uint16_t>(time(ins.envelopeX[i])),
                  static_cast<std::uint16_t>(level(ins.envelopeLevel[i])),
                  sustain && i == ins.sustainPoint ? 1 : 0);
        const double tail = std::clamp(time(ins.envelopeX[n - 1]) + 3.0 * ins.fadeout, 0.0, 65535.0);
        point(static_cast<std::uint16_t>(tail), 0, 0);
        point(65535, 0, 0);
    }

    void point(std::uint16_t x, std::uint16_t level, std::uint8_t flags) {
        out_.u16(x);
        out_.u16(level);
        out_.u8(flags);
    }

    void wavt() {
        if (c_.options.dowave == 0) {
            out_.u16(0);
            return;
        }
        // Only instruments whose samples were read get a wave: the count
        // and the wave data agree.
        int waves = 0;
        for (const ConvInstrument& ins : c_.instruments)
            waves += ins.sampleCount > 0 && !ins.samples.empty();
        out_.u16(static_cast<std::uint16_t>(waves));
        // MOD samples are tuned to a lower rate than those of XM and XI files.
        const double base = c_.xm || c_.xi || c_.midiRead ? 8363.0 : 8287.0;
        const bool slotByIndex = c_.xi || (c_.midiRead && c_.options.dopchange);
        for (std::size_t i = 0; i < c_.instruments.size(); ++i) {
            const ConvInstrument& ins = c_.instruments[i];
            if (ins.sampleCount <= 0 || ins.samples.empty())
                continue;
            out_.u16(static_cast<std::uint16_t>(slotByIndex ? static_cast<int>(i) : ins.waveNumber - 1));
            out_.name(waveFile(i));
            out_.name(ins.name);
            const ConvSample& first = ins.samples.front();
            out_.f32(static_cast<float>(std::min(first.volume, 64) / 64.0));
            out_.u8(static_cast<std::uint8_t>(0x80 + (first.loop ? 1 : 0)));
            out_.u16(1);
            envelope(ins);
            const int layers = std::min<int>(ins.sampleCount, static_cast<int>(ins.samples.size()));
            out_.u8(static_cast<std::uint8_t>(layers));
            for (int s = 0; s < layers; ++s) {
                const ConvSample& smp = ins.samples[static_cast<std::size_t>(s)];
                std::uint64_t length = smp.length;
                std::uint64_t loopStart = std::min<std::uint64_t>(smp.loopStart, length);
                std::uint64_t loopEnd = std::min<std::uint64_t>(std::uint64_t{smp.loopStart} + smp.loopLength, length);
                // In samples, as the studio counts them; also for a song
                // without waves, whose layers the XI files refill.
                if (smp.is16Bit) {
                    length /= 2;
                    loopEnd = loopStart / 2 + (loopEnd - loopStart) / 2;
                    loopStart /= 2;
                }
                out_.u32(static_cast<std::uint32_t>(length));
                out_.u32(static_cast<std::uint32_t>(loopStart));
                out_.u32(static_cast<std::uint32_t>(loopEnd));
                double exponent = smp.relativeNote / 12.0 + smp.finetune / 1536.0;
                std::uint8_t root = 0x41;
                if (layers > 1) {
                    exponent = (smp.firstNote + smp.relativeNote - 49) / 12.0 + smp.finetune / 1536.0;
                    root = pitch_to_note(smp.firstNote, 2, 0);
                }
                out_.u32(static_cast<std::uint32_t>(std::clamp(base * std::pow(2.0, exponent), 0.0, 4.0e9)));
                out_.u8(root);
            }
        }
    }

    // Made once, in the counting pass; the writing pass writes the same.
    const std::string& waveFile(std::size_t i) {
        if (!writing_)
            layout_.waveFiles.push_back(instrumentFile(c_, static_cast<int>(i)));
        return layout_.waveFiles.at(nextWaveFile_++);
    }

    // Machine k's own index of the break copy of pattern p, -1 when it gets
    // none: copies stop where the sequence value would reach the loop bit.
    int breakCopy(int k, int p) const {
        const ConvMachine& m = c_.machines[k];
        if (!m.used[p] || c_.patterns[p].startRow == 0)
            return -1;
        int n = 0;
        for (int q = 0; q < p; ++q)
            n += m.used[q] && c_.patterns[q].startRow > 0 ? 1 : 0;
        return m.savedPatternCount + n < kMaxConvPatterns ? n : -1;
    }

    // The number in a break copy's name: the master counts every broken
    // pattern, a generator its own copies.
    int breakName(int k, int p) const {
        if (k != 0)
            return breakCopy(k, p);
        int n = 0;
        for (int q = 0; q < p; ++q)
            n += c_.patterns[q].startRow > 0 ? 1 : 0;
        return n;
    }

    void inputColumnsFrom(const ConvMachine& m, int p, int from) {
        const int rows = c_.patterns[p].rows;
        const std::size_t count = static_cast<std::size_t>(rows - from);
        const auto& data = m.trackData[p];
        for (int t = 0; t < m.tracks; ++t) {
            out_.u16(static_cast<std::uint16_t>(t + 1));
            if (data.empty())
                out_.repeat(m.emptyCell, count);
            else
                out_.block(data.data() + (static_cast<std::size_t>(t) * rows + from) * 4, count * 4);
        }
        if (m.globalData[p].empty())
            out_.repeat(m.emptyGlobal, count);
        else
            out_.block(m.globalData[p].data() + static_cast<std::size_t>(from) * 5, count * 5);
    }

    void generatorRowsFrom(int k, int p, int from) {
        const ConvMachine& m = c_.machines[k];
        const int rows = c_.patterns[p].rows;
        const std::size_t count = static_cast<std::size_t>(rows - from);
        if (m.globalBytes > 0 && c_.machineCount > 1) {
            // The first generator's global rows, unmade ones read as its
            // empty row, past its own bytes as zeros.
            const ConvMachine& first = c_.machines[1];
            const auto& global = first.globalData[p];
            const auto& unit = first.emptyGlobal;
            const std::size_t made = global.empty() ? static_cast<std::size_t>(rows) * unit.size() : global.size();
            const std::size_t size = count * m.globalBytes;
            const std::size_t at = static_cast<std::size_t>(from) * m.globalBytes;
            if (!global.empty() && at + size <= made) {
                out_.block(global.data() + at, size);
            } else if (global.empty() && !unit.empty() && at % unit.size() == 0 && size % unit.size() == 0 &&
                       at + size <= made) {
                out_.repeat(unit, size / unit.size());
            } else {
                for (std::size_t i = 0; i < size; ++i) {
                    const std::size_t j = at + i;
                    out_.u8(j >= made ? 0 : !global.empty() ? global[j] : unit[j % unit.size()]);
                }
            }
        }
        const auto& data = m.trackData[p];
        for (int t = 0; t < m.tracks; ++t) {
            if (data.empty())
                out_.repeat(m.emptyCell, count);
            else
                out_.block(data.data() + (static_cast<std::size_t>(t) * rows + from) * m.rowBytes, count * m.rowBytes);
        }
    }

    void patt() {
        for (int k = 0; k < c_.machineCount; ++k) {
            ConvMachine& m = c_.machines[k];
            if (!writing_) {
                m.savedPatternCount = 0;
                for (int p = 0; p < c_.patternCount; ++p)
                    m.savedPatternCount += m.used[p] ? 1 : 0;
                m.patternCount = m.savedPatternCount;
                for (int p = 0; p < c_.patternCount; ++p)
                    if (m.used[p] && c_.patterns[p].startRow > 0 && breakCopy(k, p) >= 0)
                        ++m.patternCount;
            }
            out_.u16(static_cast<std::uint16_t>(m.patternCount));
            out_.u16(static_cast<std::uint16_t>(k == 0 ? 0 : m.tracks));
            for (int p = 0; p < c_.patternCount; ++p) {
                if (!m.used[p])
                    continue;
                out_.name(hex2(p));
                out_.u16(static_cast<std::uint16_t>(c_.patterns[p].rows));
                if (k == 0)
                    inputColumnsFrom(m, p, 0);
                else
                    generatorRowsFrom(k, p, 0);
            }
            for (int p = 0; p < c_.patternCount; ++p) {
                const int start = c_.patterns[p].startRow;
                if (!m.used[p] || start == 0)
                    continue;
                const int n = breakCopy(k, p);
                if (n < 0)
                    continue;
                out_.name(hex2(c_.patternCount + breakName(k, p)));
                out_.u16(static_cast<std::uint16_t>(c_.patterns[p].rows - start));
                if (k == 0)
                    inputColumnsFrom(m, p, start);
                else
                    generatorRowsFrom(k, p, start);
            }
        }
    }

    struct Event {
        std::uint32_t position;
        std::uint8_t value;
    };

    std::vector<Event> events(int k, std::uint32_t& end) const {
        const ConvMachine& m = c_.machines[k];
        std::vector<Event> list;
        std::uint32_t position = 0;
        for (int e = 0; e < c_.songLength; ++e) {
            const ConvOrder& o = c_.orders[static_cast<std::size_t>(e)];
            if (o.pattern < 0 || o.pattern >= kMaxConvPatterns || o.pattern >= c_.patternCount)
                continue;
            const ConvPattern& pat = c_.patterns[o.pattern];
            const bool fromBreak = o.startRow > 0 && o.startRow == pat.startRow;
            const int copy = fromBreak ? breakCopy(k, o.pattern) : -1;
            if (m.used[o.pattern] && position < static_cast<std::uint32_t>(kMaxSongRows)) {
                int index = 0;
                if (copy >= 0) {
                    index = m.savedPatternCount + copy;
                } else {
                    for (int q = 0; q < o.pattern; ++q)
                        index += m.used[q] ? 1 : 0;
                }
                list.push_back({position, static_cast<std::uint8_t>(0x10 + index)});
            }
            position += static_cast<std::uint32_t>(pat.rowsFrom(fromBreak ? pat.startRow : 0));
        }
        end = position;
        return list;
    }

    void sequ() {
        std::vector<std::vector<Event>> all(static_cast<std::size_t>(c_.machineCount));
        if (!writing_) {
            layout_.songEnd = 0;
            layout_.silentMachines = 0;
        }
        for (int k = 0; k < c_.machineCount; ++k) {
            std::uint32_t end = 0;
            all[static_cast<std::size_t>(k)] = events(k, end);
            if (!writing_) {
                layout_.songEnd = std::max(layout_.songEnd, end);
                c_.machines[k].eventCount = static_cast<int>(all[static_cast<std::size_t>(k)].size());
                layout_.silentMachines += all[static_cast<std::size_t>(k)].empty() ? 1 : 0;
            }
        }
        // An instrument alone plays nothing; its song is one pattern long.
        const std::uint32_t songEnd = c_.xi ? static_cast<std::uint32_t>(c_.options.blines) : layout_.songEnd;
        out_.u32(songEnd);
        out_.u32(0);
        out_.u32(songEnd);
        out_.u16(static_cast<std::uint16_t>(c_.machineCount - layout_.silentMachines));
        // Two bytes a position, four for a song longer than they count.
        const int width = songEnd > 0xFFFF ? 4 : 2;
        for (int k = 0; k < c_.machineCount; ++k) {
            const auto& list = all[static_cast<std::size_t>(k)];
            if (list.empty())
                continue;
            out_.u16(static_cast<std::uint16_t>(k));
            out_.u32(static_cast<std::uint32_t>(list.size()));
            out_.u8(static_cast<std::uint8_t>(width));
            out_.u8(1);
            for (const Event& ev : list) {
                if (width == 4)
                    out_.u32(ev.position);
                else
                    out_.u16(static_cast<std::uint16_t>(ev.position));
                out_.u8(ev.value);
            }
        }
    }

    void blah() {
        const std::uint32_t size = layout_.start[6] - layout_.start[5];
        out_.u32(size >= 4 ? size - 4 : 0);
        out_.text("This song was translated by ");
        out_.text("m2quom v3c ");
        out_.text("(WinGUI)");
        out_.text(" the module converter of the Quom studio \r\n\r\n");
        out_.text(c_.xi ? "original xi-File: " : "original module: ");
        out_.text(c_.inputName);
        out_.text("      \"");
        out_.text(c_.moduleName);
        out_.text("\" \r\n");
        if (c_.midi) {
            out_.text("original midifile: ");
            out_.text(c_.sourceName);
        }
    }

    void wave() {
        if (c_.options.dowave == 0) {
            out_.u16(0);
            return;
        }
        if (!c_.waveMade)
            c_.fatal("Where is the temporary WAVE-file???");
        out_.block(c_.waveData.data(), c_.waveData.size());
    }

    Conversion& c_;
    SongOut& out_;
    Layout& layout_;
    bool writing_;
    std::size_t nextWaveFile_ = 0;
};

} // namespace

std::vector<std::uint8_t> write_song(Conversion& conv) {
    const MasterTempo first = initialMasterTempo(conv);
    if (!first.kept)
        logTempoNotKept(conv.ctx.log, first);
    settleTicksPerBeat(conv, first);
    warnMissingBreakCopies(conv);
    Layout layout;
    SongOut counter;
    Writer(conv, counter, layout, false).run();
    std::vector<std::uint8_t> bytes = std::move(conv.songMemory);
    bytes.clear();
    conv.ctx.memory.take(counter.position, conv.ctx.log, [&] { bytes.resize(counter.position); });
    SongOut writer(bytes.data(), bytes.size());
    Writer(conv, writer, layout, true).run();
    if (writer.position != counter.position)
        conv.fatal("song writer: written " + std::to_string(writer.position) + " bytes, counted " +
                   std::to_string(counter.position));
    return bytes;
}

} // namespace m2quom
