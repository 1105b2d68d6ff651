/*
 * Rewrites song records for a merge. It transposes notes and shifts wave numbers in track rows,
 * copies patterns from one machine's row layout into another's, and multiplies patterns and
 * sequence tracks by a factor, which scales rows, master tempos and event positions. Pattern bytes
 * are walked by the widths a MachineCatalogEntry or RowShape gives. Tracks lie one after another,
 * so row r of track t starts at (t * rows + r) * trackBytes. A packed note holds the octave in its
 * high nibble and the semitone plus one in its low nibble.
 */
#include "core/song/SongTransforms.h"

#include <algorithm>

namespace m2quom {

namespace {

// Highest packed note a generator plays: octave 9, semitone 12.
constexpr int kHighestNoteIndex = 9 * 12 + 11;
constexpr int kLastWave = 200;
// Tracker row bytes after note, wave and volume: effect and its data.
constexpr int kTrackerEffectByte = 3;
constexpr int kTrackerDataByte = 4;

// Little-endian u16 helpers that work in place inside a row.
std::uint16_t getU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

void putU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Calls f(row) for every track row of a pattern.
template <class F> void forEachTrackRow(PatternRecord& pattern, int tracks, int rowBytes, F f) {
    if (rowBytes <= 0)
        return;
    const std::size_t count = static_cast<std::size_t>(tracks) * pattern.rows;
    // The walk stops early when the tracks block holds fewer whole rows than tracks × rows, so it
    // never reads past the block's end.
    for (std::size_t i = 0; i < count && (i + 1) * rowBytes <= pattern.tracks.size(); ++i)
        f(pattern.tracks.data() + i * static_cast<std::size_t>(rowBytes));
}

// Each row of `rows` rows of `width` bytes, then factor - 1 rows of `added`
// (or of the row itself when added is null).
std::vector<std::uint8_t> expandRows(const std::uint8_t* data, std::size_t rows, int width, int factor,
                                     const std::uint8_t* added) {
    std::vector<std::uint8_t> out;
    const std::size_t w = static_cast<std::size_t>(width);
    out.reserve(rows * w * static_cast<std::size_t>(factor));
    // With rows A and B and factor 3: if added is null the result is A A A B B B; if added is E
    // the result is A E E B E E.
    for (std::size_t r = 0; r < rows; ++r) {
        const std::uint8_t* row = data + r * w;
        out.insert(out.end(), row, row + w);
        for (int i = 1; i < factor; ++i)
            out.insert(out.end(), added ? added : row, (added ? added : row) + w);
    }
    return out;
}

} // namespace

std::uint8_t transpose_note(std::uint8_t note, int semitones) {
    // 0 and 255 are returned unchanged.
    if (note == 0 || note == 255)
        return note;
    // Example: note 0x45 gives 12*4 + 5 - 1 = 52. Adding 3 semitones gives 55, which is packed
    // back as 16*4 + 7 + 1 = 0x48. A result outside 0..119 gives 0.
    const int n = 12 * (note >> 4) + (note & 15) - 1 + semitones;
    if (n < 0 || n > kHighestNoteIndex)
        return 0;
    return static_cast<std::uint8_t>(16 * (n / 12) + n % 12 + 1);
}

std::uint16_t scaledTempo(std::uint16_t bpm, int factor) {
    if (bpm == 0xFFFF)
        return bpm;
    // 0xFFFF passes through unchanged. A scaled value is capped at 0xFFFE, so scaling never
    // produces 0xFFFF. For example, 200 with factor 3 gives 600.
    return static_cast<std::uint16_t>(std::min<long>(long{bpm} * factor, 0xFFFE));
}

RowShape rowShapeOf(const MachineCatalogEntry& entry, bool master) {
    RowShape shape;
    shape.globalBytes = entry.globalBytes;
    shape.trackBytes = entry.trackBytes;
    shape.generator = entry.type == 1 && !master;
    shape.master = master;
    // New rows are filled from secondDefaults only for a generator whose defaults cover both the
    // global and the track bytes. Otherwise each row is repeated.
    if (shape.generator && entry.secondDefaults.size() >= static_cast<std::size_t>(entry.globalBytes + entry.trackBytes))
        shape.emptyRow = &entry.secondDefaults;
    return shape;
}

MasterTempo blownTempo(int bpm, int ticksPerBeat, int factor) {
    return masterTempoFor(static_cast<double>(bpm) * factor, ticksPerBeat);
}

int blowUpPattern(PatternRecord& pattern, int tracks, int factor, const RowShape& shape, MasterTempo* notKept) {
    const std::size_t rows = pattern.rows;
    int lost = 0;
    // ticks is true when the global row is long enough to hold the ticks-per-beat byte.
    const bool ticks = shape.globalBytes > kMasterTicksOffset;
    // Tempos are rewritten only for the master, only when the factor is above 1, and only when the
    // global row holds the tempo word. Pattern rows are expected to be global rows of
    // shape.globalBytes each.
    if (factor > 1 && shape.master && shape.globalBytes >= kMasterTempoOffset + 2) {
        // The ticks a beat in effect: the pattern's last, else the master's.
        int inEffect = shape.ticksPerBeat;
        for (std::size_t r = 0; r < rows; ++r) {
            std::uint8_t* row = pattern.global.data() + r * static_cast<std::size_t>(shape.globalBytes);
            if (ticks && row[kMasterTicksOffset] != 0xFF)
                inEffect = row[kMasterTicksOffset];
            const std::uint16_t bpm = getU16(row + kMasterTempoOffset);
            if (bpm == 0xFFFF)
                continue;
            // Without a ticks byte, the tempo is simply multiplied and capped.
            if (!ticks) {
                putU16(row + kMasterTempoOffset, scaledTempo(bpm, factor));
                continue;
            }
            // Every tempo row names its ticks a beat: a later one in range
            // must not keep the ticks of an earlier one that was remapped.
            const MasterTempo tempo = blownTempo(bpm, inEffect, factor);
            putU16(row + kMasterTempoOffset, static_cast<std::uint16_t>(tempo.bpm));
            row[kMasterTicksOffset] = static_cast<std::uint8_t>(tempo.ticksPerBeat);
            // lost counts the rows whose tempo masterTempoFor could not keep. notKept receives the
            // last of them.
            if (!tempo.kept) {
                ++lost;
                if (notKept)
                    *notKept = tempo;
            }
        }
    }
    // With a factor of 1 or less, the rows are left as they are.
    if (factor <= 1)
        return lost;
    for (InputColumnRecord& column : pattern.inputs)
        column.cells = expandRows(column.cells.data(), rows, 4, factor, nullptr);
    const std::uint8_t* emptyGlobal = shape.emptyRow ? shape.emptyRow->data() : nullptr;
    const std::uint8_t* emptyTrack = shape.emptyRow ? shape.emptyRow->data() + shape.globalBytes : nullptr;
    if (shape.globalBytes > 0)
        pattern.global = expandRows(pattern.global.data(), rows, shape.globalBytes, factor, emptyGlobal);
    // Each track is expanded on its own because track rows are stored track after track. Expanding
    // the block as a whole would interleave the tracks.
    if (shape.trackBytes > 0) {
        std::vector<std::uint8_t> blown;
        const std::size_t perTrack = rows * static_cast<std::size_t>(shape.trackBytes);
        for (int t = 0; t < tracks; ++t) {
            const auto part = expandRows(pattern.tracks.data() + static_cast<std::size_t>(t) * perTrack, rows,
                                         shape.trackBytes, factor, emptyTrack);
            blown.insert(blown.end(), part.begin(), part.end());
        }
        pattern.tracks = std::move(blown);
    }
    // The new row count is the old one times the factor.
    pattern.rows = static_cast<std::uint16_t>(rows * static_cast<std::size_t>(factor));
    return lost;
}

void transposeNotes(PatternRecord& pattern, int tracks, const MachineCatalogEntry& entry, int semitones) {
    // Positions in the catalogue entry count from 1. A position of 0, or one past the track row,
    // disables the change.
    const int at = entry.notePosition - 1;
    if (semitones == 0 || at < 0 || at >= entry.trackBytes)
        return;
    forEachTrackRow(pattern, tracks, entry.trackBytes,
                    [&](std::uint8_t* row) { row[at] = transpose_note(row[at], semitones); });
}

void shiftWaves(PatternRecord& pattern, int tracks, const MachineCatalogEntry& entry, int shift) {
    const int at = entry.wavePosition - 1;
    if (shift == 0 || at < 0 || at >= entry.trackBytes)
        return;
    forEachTrackRow(pattern, tracks, entry.trackBytes, [&](std::uint8_t* row) {
        // 0 and values above kLastWave stay as they are. A shift that passes kLastWave turns the
        // wave into 0.
        if (row[at] == 0 || row[at] > kLastWave)
            return;
        const int wave = row[at] + shift;
        row[at] = static_cast<std::uint8_t>(wave <= kLastWave ? wave : 0);
    });
}

PatternRecord clonePattern(const PatternRecord& source, int tracks, const CloneSpec& spec) {
    const MachineCatalogEntry& from = *spec.source;
    const MachineCatalogEntry& to = *spec.clone;
    PatternRecord clone;
    clone.name = source.name;
    clone.rows = source.rows;
    const std::size_t rows = source.rows;
    const std::size_t globalBytes = static_cast<std::size_t>(to.globalBytes);
    const std::size_t trackBytes = static_cast<std::size_t>(to.trackBytes);
    const std::vector<std::uint8_t>& empty = to.secondDefaults;
    auto emptyByte = [&](std::size_t at) { return at < empty.size() ? empty[at] : std::uint8_t{0}; };

    // Global byte 0 of each row is copied from the source only when both machines are trackers and
    // the source has global bytes. All other global bytes come from the clone's secondDefaults, or
    // 0 beyond its end.
    const bool subdivFromSource = spec.cloneIsTracker && spec.sourceIsTracker && from.globalBytes >= 1;
    clone.global.resize(rows * globalBytes);
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t b = 0; b < globalBytes; ++b)
            clone.global[r * globalBytes + b] =
                subdivFromSource && b == 0 ? source.global[r * static_cast<std::size_t>(from.globalBytes)]
                                           : emptyByte(b);

    const std::size_t sourceBytes = static_cast<std::size_t>(from.trackBytes);
    auto at = [](int position) { return static_cast<std::size_t>(position - 1); };
    clone.tracks.resize(static_cast<std::size_t>(tracks) * rows * trackBytes);
    for (int t = 0; t < tracks; ++t)
        for (std::size_t r = 0; r < rows; ++r) {
            const std::uint8_t* in = source.tracks.data() + (static_cast<std::size_t>(t) * rows + r) * sourceBytes;
            std::uint8_t* out = clone.tracks.data() + (static_cast<std::size_t>(t) * rows + r) * trackBytes;
            for (std::size_t b = 0; b < trackBytes; ++b)
                out[b] = emptyByte(globalBytes + b);
            const std::uint8_t note = in[at(from.notePosition)];
            const std::uint8_t wave = in[at(from.wavePosition)];
            out[at(to.notePosition)] = transpose_note(note, spec.transpose);
            // The wave byte is written only when the row has a note or a wave. A nonzero spec.wave
            // replaces the source's wave.
            if (note != 0 || wave != 0)
                out[at(to.wavePosition)] = spec.wave != 0 ? static_cast<std::uint8_t>(spec.wave) : wave;
            out[at(to.volumePosition)] = in[at(from.volumePosition)];
            // Effect and data bytes are carried over only between two trackers whose rows reach
            // the data byte, and only nonzero values replace the defaults.
            if (spec.cloneIsTracker && spec.sourceIsTracker && trackBytes > kTrackerDataByte &&
                sourceBytes > kTrackerDataByte) {
                if (in[kTrackerEffectByte] != 0)
                    out[kTrackerEffectByte] = in[kTrackerEffectByte];
                if (in[kTrackerDataByte] != 0)
                    out[kTrackerDataByte] = in[kTrackerDataByte];
            }
        }
    return clone;
}

// Picks the smallest width that holds the position: 0xFF gives 1, 0x100 gives 2, 0x10000 gives 4.
int positionWidthFor(std::uint32_t position) { return position < 0x100 ? 1 : position < 0x10000 ? 2 : 4; }

bool blowUpAndRepeat(SequenceTrackRecord& track, int factor, int repeat, std::uint64_t passLength,
                     std::uint64_t limit) {
    // A track without events needs no change and counts as success.
    if (track.events.empty())
        return true;
    std::vector<SequenceEvent> events;
    events.reserve(track.events.size() * static_cast<std::size_t>(repeat));
    std::uint64_t highest = 0;
    for (int copy = 0; copy < repeat; ++copy)
        for (const SequenceEvent& e : track.events) {
            // Each copy's events are shifted by one more pass. With position 4, factor 2,
            // passLength 64 and copy 1, the new position is 72.
            const std::uint64_t position = std::uint64_t{e.position} * static_cast<std::uint64_t>(factor) +
                                           static_cast<std::uint64_t>(copy) * passLength;
            // Any position at or past limit makes the call return false and leaves the track
            // untouched, because events replaces the track's events only at the end.
            if (position >= limit)
                return false;
            highest = std::max(highest, position);
            events.push_back({static_cast<std::uint32_t>(position), e.value});
        }
    track.events = std::move(events);
    // positionBytes can only grow, so the width the track was read with is kept when it is already
    // wide enough.
    track.positionBytes = static_cast<std::uint8_t>(
        std::max<int>(track.positionBytes, positionWidthFor(static_cast<std::uint32_t>(highest))));
    return true;
}

} // namespace m2quom
