/*
 * Serialises the converted song by running the same Writer twice. The counting pass uses a
 * storeless SongOut and records section offsets, the song end and the count of silent machines in
 * a Layout. The writing pass stores into a buffer of exactly the counted size and reuses those
 * offsets in the directory. Before either pass, write_song logs an unkept first tempo, fills in
 * ticks a beat on tempo rows, and warns about break copies without room. Each machine's patterns
 * are written as used patterns, then break copies, then replay copies, and the sequence section
 * refers to them by index in that same order.
 */
#include "core/convert/SongWriter.h"

#include "core/MasterTempo.h"
#include "core/convert/MachineEntry.h"
#include "core/convert/PatternRows.h"
#include "core/convert/RowTiming.h"
#include "core/convert/SongOut.h"
#include "core/convert/WaveHeaders.h"
#include "core/song/SongFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace m2quom {

namespace {

// The song's first tempo: a module's rows a minute (BPM * 6 / speed, its
// BPM at speed 0, at the song's ticks a beat; where no pair plays them
// exactly the rows alternate pairs from this one on), a MIDI song's rows a
// beat, in the master's range.
MasterTempo initialMasterTempo(const Conversion& c) {
    // A module's first master tempo is the same slower pair that begin_play gives the master, so
    // the header agrees with the first converted row.
    if (!c.midiRead)
        return initialMasterPace(c).slower;
    // For example, BPM 125 at speed 3 gives 250; a MIDI song takes one tempo for this value rather
    // than a pace of alternating pairs.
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
        // saved counts used patterns; break copies take the indices after them. So the warning
        // fires where saved plus earlier copies reaches kMaxConvPatterns, the same limit breakCopy
        // applies.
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
    // Nothing to settle when neither any row nor the first tempo left the song's own ticks a beat.
    if (!c.tempoPairs && !first.remapped(own))
        return;
    if (c.machines.empty())
        return;
    for (auto& global : c.machines[0].globalData)
        for (std::size_t at = 0; at + kMasterGlobalBytes <= global.size(); at += kMasterGlobalBytes) {
            // A row counts as a tempo row unless both tempo bytes are 0xFF; such a row with ticks
            // still at 0xFF gets the song's own value.
            const bool tempoRow =
                global[at + kMasterTempoOffset] != 0xFF || global[at + kMasterTempoOffset + 1] != 0xFF;
            if (tempoRow && global[at + kMasterTicksOffset] == 0xFF)
                global[at + kMasterTicksOffset] = static_cast<std::uint8_t>(own);
        }
}

std::string hex2(int n) {
    char buf[16];
    // Only the low byte is printed, so the result is always two hex digits; for example, 10
    // becomes "0a".
    std::snprintf(buf, sizeof buf, "%02x", n & 0xFF);
    return buf;
}

// What the counting pass learns for the writing pass.
struct Layout {
    // Start offsets of each section, plus the end of the last one at index sections, so each size
    // is start[i + 1] - start[i].
    std::uint32_t start[8] = {};
    std::uint32_t songEnd = 0;
    // Machines with no sequence events; they are left out of the sequence section's track count.
    int silentMachines = 0;
    // The instrument file of each wave, in the order the waves are written.
    std::vector<std::string> waveFiles;
};

class Writer {
public:
    Writer(Conversion& conv, SongOut& out, Layout& layout, bool writing)
        : c_(conv), out_(out), layout_(layout), writing_(writing) {}

    void run() {
        // Without a wave section the directory lists one section fewer. The remaining entries are
        // zero-filled, so the directory always has kDirectoryEntries entries.
        const int sections = c_.noWaveSection ? kSectionCount - 1 : kSectionCount;
        out_.text(kSongMagic);
        out_.u32(static_cast<std::uint32_t>(sections));
        for (int i = 0; i < kDirectoryEntries; ++i) {
            if (i < sections) {
                out_.text(kSectionIds[i]);
                // In the counting pass these are still zero, but the byte count is the same, which
                // is what lets the writing pass land every section at its counted offset.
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
    // Offsets are recorded only while counting. The writing pass must emit the same number of
    // bytes for them to stay true.
    template <class F> void section(int index, F body) {
        if (!writing_)
            layout_.start[index] = static_cast<std::uint32_t>(out_.position);
        body();
    }

    // Machine 0 is the master; every other machine counts as a generator.
    int generators() const { return c_.machineCount - 1; }

    void mach() {
        out_.u16(static_cast<std::uint16_t>(c_.machineCount));
        out_.name("Master");
        out_.u8(kMasterMachineType);
        out_.u32(0);
        out_.u32(0);
        out_.u32(0);
        out_.u16(0);
        // 3003 is the same song volume level that write_master_volume starts from.
        out_.u16(3003);
        const MasterTempo tempo = initialMasterTempo(c_);
        out_.u16(static_cast<std::uint16_t>(tempo.bpm));
        out_.u8(static_cast<std::uint8_t>(tempo.ticksPerBeat));
        out_.u16(0);
        for (int k = 1; k < c_.machineCount; ++k) {
            const MachineCatalogEntry& g = *c_.generator;
            std::string name = g.shortName;
            // With more than one generator, each name gets a hex suffix: its machine number, or,
            // with dotsplit 2 on a non-MIDI song, its instrument plus one. For example, instrument
            // 7 gives " 08".
            if (generators() > 1) {
                int number = k;
                if (c_.options.dotsplit == 2 && !c_.midi && c_.machines[k].type == kMachineGenerator)
                    number = machineInstrument(k) + 1;
                char buf[16];
                std::snprintf(buf, sizeof buf, " %02X", number & 0xFF);
                name += buf;
            }
            // Generators sit evenly on a circle of radius 0.8. With four of them, machine 1 is at
            // (-0.8, 0) and machine 2 at angle 90 degrees, about (0, -0.8). The loop does not run
            // without generators, so there is no division by zero.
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
        // Falls back to k - 1 when the instrument list is too short or the entry has no machine
        // instrument (negative).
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

    void wavt() { write_wave_headers(c_, out_, layout_.waveFiles, writing_); }

    void conn() {
        // One connection record per generator, naming machine k; its other three fields are the
        // same for every generator.
        out_.u16(static_cast<std::uint16_t>(generators()));
        for (int k = 1; k < c_.machineCount; ++k) {
            out_.u16(static_cast<std::uint16_t>(k));
            out_.u16(0);
            out_.u16(0x4000);
            out_.u16(0x4000);
        }
    }

    // Machine k's own index of the break copy of pattern p, -1 when it gets
    // none: copies stop where the sequence value would reach the loop bit.
    int breakCopy(int k, int p) const {
        // savedPatternCount must already be set, which the counting pass of patt does before any
        // other caller. n counts this machine's break copies of lower patterns, so with copies at
        // patterns 2 and 5, pattern 5 gets 1.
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
        // A generator names a break copy by its own copy index. The master counts every pattern
        // below p with a break start, used or not.
        if (k != 0)
            return breakCopy(k, p);
        int n = 0;
        for (int q = 0; q < p; ++q)
            n += c_.patterns[q].startRow > 0 ? 1 : 0;
        return n;
    }

    // Machine k's index (in name order) of its copy j, -1 when it has no
    // room: after its patterns and break copies, below the loop bit and
    // with a two-digit name.
    int copyIndex(int k, int j) const {
        const ConvMachine& m = c_.machines[k];
        int breakCopies = 0;
        for (int p = 0; p < c_.patternCount; ++p)
            breakCopies += breakCopy(k, p) >= 0 ? 1 : 0;
        // Copies follow the used patterns and break copies; for example, 10 saved patterns and 2
        // break copies put copy 0 at index 12.
        const int index = m.savedPatternCount + breakCopies + j;
        // A copy whose index would reach kMaxConvPatterns, or whose name would need more than two
        // hex digits, gets no pattern.
        return index < kMaxConvPatterns && copyName(k, j) <= 0xFF ? index : -1;
    }

    // The number in the name of machine k's copy j: past every name its
    // patterns and break copies take.
    int copyName(int k, int j) const {
        // Names start at patternCount, past every pattern's own number. For example, 20 patterns
        // and 3 break copies name copy 0 as 23, "17".
        int broken = 0;
        for (int p = 0; p < c_.patternCount; ++p)
            broken += k == 0 ? c_.patterns[p].startRow > 0 : breakCopy(k, p) >= 0;
        return c_.patternCount + broken + j;
    }

    void patt() {
        for (int k = 0; k < c_.machineCount; ++k) {
            ConvMachine& m = c_.machines[k];
            // Only the counting pass sets these counts; the writing pass reuses them, so both
            // passes write the same count.
            if (!writing_) {
                m.savedPatternCount = 0;
                for (int p = 0; p < c_.patternCount; ++p)
                    m.savedPatternCount += m.used[p] ? 1 : 0;
                m.patternCount = m.savedPatternCount;
                for (int p = 0; p < c_.patternCount; ++p)
                    if (m.used[p] && c_.patterns[p].startRow > 0 && breakCopy(k, p) >= 0)
                        ++m.patternCount;
                int missing = 0;
                for (std::size_t j = 0; j < m.copies.size(); ++j) {
                    if (copyIndex(k, static_cast<int>(j)) >= 0)
                        ++m.patternCount;
                    else
                        ++missing;
                }
                // Copies without room are not written, and events then falls back to the pattern
                // as first played for their entries.
                if (missing > 0) {
                    c_.ctx.log.force = 1;
                    c_.ctx.log.printf("\nWarning: machine %d has no room for %d more copies of patterns played again; "
                                      "there it plays the pattern as first played",
                                      k, missing);
                }
            }
            out_.u16(static_cast<std::uint16_t>(m.patternCount));
            // The master has no tracks; a generator writes its own track count.
            out_.u16(static_cast<std::uint16_t>(k == 0 ? 0 : m.tracks));
            for (int p = 0; p < c_.patternCount; ++p) {
                if (!m.used[p])
                    continue;
                out_.name(hex2(p));
                out_.u16(static_cast<std::uint16_t>(c_.patterns[p].rows));
                // A used pattern is always written whole, from row 0.
                write_pattern_rows(c_, out_, k, p, 0, c_.patterns[p].rows);
            }
            for (int p = 0; p < c_.patternCount; ++p) {
                const int start = c_.patterns[p].startRow;
                if (!m.used[p] || start == 0)
                    continue;
                const int n = breakCopy(k, p);
                if (n < 0)
                    continue;
                out_.name(hex2(c_.patternCount + breakName(k, p)));
                // A break copy holds the rows from its start row to the end; for example, a 64-row
                // pattern broken into at row 16 gives 48 rows.
                out_.u16(static_cast<std::uint16_t>(c_.patterns[p].rows - start));
                write_pattern_rows(c_, out_, k, p, start, c_.patterns[p].rows - start);
            }
            for (std::size_t j = 0; j < m.copies.size(); ++j) {
                if (copyIndex(k, static_cast<int>(j)) < 0)
                    continue;
                const PatternCopy& copy = m.copies[j];
                out_.name(hex2(copyName(k, static_cast<int>(j))));
                out_.u16(static_cast<std::uint16_t>(copy.rows));
                // A replay copy's bytes were already laid out by pattern_rows when it was made, so
                // they are written as stored.
                out_.block(copy.bytes.data(), copy.bytes.size());
            }
        }
    }

    struct Event {
        std::uint32_t position;
        std::uint8_t value;
    };

    // The "<break>" event: the machine stops playing its pattern.
    static constexpr std::uint8_t kBreakEvent = 1;

    // Gives each played entry a position equal to the rows of the entries before it, and adds an
    // event where the machine starts a pattern or must stop one. end receives the total rows,
    // which becomes the song's end.
    std::vector<Event> events(int k, std::uint32_t& end) const {
        const ConvMachine& m = c_.machines[k];
        std::vector<Event> list;
        std::uint32_t position = 0;
        // Where the pattern the machine plays runs out.
        std::uint32_t runsTo = 0;
        for (int e = 0; e < c_.songLength; ++e) {
            const ConvOrder& o = c_.orders[static_cast<std::size_t>(e)];
            // Entries outside the converted patterns add neither events nor rows.
            if (o.pattern < 0 || o.pattern >= kMaxConvPatterns || o.pattern >= c_.patternCount)
                continue;
            const ConvPattern& pat = c_.patterns[o.pattern];
            // The break copy serves an entry only when it starts at the row recorded for the
            // pattern; other start rows were turned into replay copies.
            const bool fromBreak = o.startRow > 0 && o.startRow == pat.startRow;
            const int rows = o.rows >= 0 ? o.rows : pat.rowsFrom(fromBreak ? pat.startRow : 0);
            const int plays = m.playsAt(e);
            const int copy = plays >= 0 ? copyIndex(k, plays) : -1;
            // Entries at or past kMaxSongRows get no event but still advance the position, and so
            // the song end.
            const bool sequenced = position < static_cast<std::uint32_t>(kMaxSongRows);
            if (copy >= 0 && sequenced) {
                list.push_back({position, static_cast<std::uint8_t>(0x10 + copy)});
                // A copy plays its stored rows, so the machine's pattern runs out that many rows
                // after the entry starts.
                runsTo = position + static_cast<std::uint32_t>(m.copies[static_cast<std::size_t>(plays)].rows);
            } else if (plays != kPlayNothing && m.used[o.pattern] && sequenced) {
                const int breakIndex = fromBreak ? breakCopy(k, o.pattern) : -1;
                int index = 0;
                if (breakIndex >= 0) {
                    index = m.savedPatternCount + breakIndex;
                } else {
                    // A pattern's own index is the number of used patterns before it, matching the
                    // order in which patt writes them.
                    for (int q = 0; q < o.pattern; ++q)
                        index += m.used[q] ? 1 : 0;
                }
                list.push_back({position, static_cast<std::uint8_t>(0x10 + index)});
                // runsTo is where this pattern would end if it were left to play, used to place a
                // break when the entry's rows are cut short.
                runsTo = position + static_cast<std::uint32_t>(pat.rows - (breakIndex >= 0 ? pat.startRow : 0));
            } else if (runsTo > position && sequenced) {
                // A pattern cut short by a break would play on into this entry.
                list.push_back({position, kBreakEvent});
                runsTo = position;
            }
            // The position advances by the rows the entry actually plays, which is fewer than the
            // pattern's own when a jump or break cut it.
            position += static_cast<std::uint32_t>(rows);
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
        // Only machines with events get a sequence track, matching the skip below.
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
        // start[6] is the wave section's start or, without one, the file's end, so this is this
        // section's size either way. The leading u32 counts only what follows it. In the counting
        // pass the offsets are zero, but it still writes four bytes.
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
        // With waves off, the section is just two zero bytes.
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
};

} // namespace

std::vector<std::uint8_t> write_song(Conversion& conv) {
    const MasterTempo first = initialMasterTempo(conv);
    if (!first.kept)
        logTempoNotKept(conv.ctx.log, first);
    // Runs once before both passes, so the counting and writing passes see the same global rows.
    settleTicksPerBeat(conv, first);
    warnMissingBreakCopies(conv);
    Layout layout;
    SongOut counter;
    Writer(conv, counter, layout, false).run();
    // Reuses conv.songMemory's storage, emptied first, then sized to exactly the counted bytes.
    std::vector<std::uint8_t> bytes = std::move(conv.songMemory);
    bytes.clear();
    conv.ctx.memory.take(counter.position, conv.ctx.log, [&] { bytes.resize(counter.position); });
    SongOut writer(bytes.data(), bytes.size());
    Writer(conv, writer, layout, true).run();
    // A writing pass that emits more or fewer bytes than were counted would leave the directory's
    // offsets wrong, so the difference is fatal.
    if (writer.position != counter.position)
        conv.fatal("song writer: written " + std::to_string(writer.position) + " bytes, counted " +
                   std::to_string(counter.position));
    return bytes;
}

} // namespace m2quom
