// What a transformation does to the records of a song: notes moved by
// semitones, patterns blown up, a generator's patterns cloned for another
// machine, sequence tracks blown up and repeated.
#pragma once

#include "core/MachineCatalog.h"
#include "core/MasterTempo.h"
#include "core/song/SongFormat.h"
#include "core/song/SongRecords.h"

#include <cstdint>

namespace m2quom {

// A packed note (octave high nibble, semitone 1..12 low) moved by
// semitones; 0 (none) and 255 (note off) stay, a note that would leave the
// octaves 0 to 9 becomes 0.
std::uint8_t transpose_note(std::uint8_t note, int semitones);

// Beats per minute times a blow-up factor, kept below 0xFFFF (no value),
// which itself stays.
std::uint16_t scaledTempo(std::uint16_t bpm, int factor);

// The row layout of a machine as its catalogue entry gives it.
struct RowShape {
    int globalBytes = 0;
    int trackBytes = 0;
    bool generator = false; // added rows are the entry's empty row
    bool master = false;    // the tempo word is scaled
    const std::vector<std::uint8_t>* emptyRow = nullptr; // global bytes, then track bytes
    int ticksPerBeat = 4;   // the master's, for tempo rows that name none
};
RowShape rowShapeOf(const MachineCatalogEntry& entry, bool master);

// After each row factor - 1 more: input cells and the rows of masters and
// effects repeat, a generator's added rows are its empty row; the master's
// tempo rows play factor times as many rows a minute, as a tempo pair
// (see blownTempo). The caller has checked that rows * factor fits 16 bits.
// Answers how many tempo rows no pair keeps the pace of; *notKept gets the
// last of them.
int blowUpPattern(PatternRecord& pattern, int tracks, int factor, const RowShape& shape, MasterTempo* notKept);

// A tempo (BPM at ticks a beat) blown up by factor: factor times its rows a
// minute. BPM times factor while that lies in the master's range, as the
// song had it; past the range a pair of BPM and ticks a beat.
MasterTempo blownTempo(int bpm, int ticksPerBeat, int factor);

// The note byte (at the entry's note position) of every track row moved.
void transposeNotes(PatternRecord& pattern, int tracks, const MachineCatalogEntry& entry, int semitones);

// The wave byte of every track row, other than 0, moved by shift; a wave
// that would pass the last of 200 becomes 0.
void shiftWaves(PatternRecord& pattern, int tracks, const MachineCatalogEntry& entry, int shift);

// What the clone plays: each source row's note, wave and volume in the
// clone's empty row.
struct CloneSpec {
    const MachineCatalogEntry* source = nullptr;
    bool sourceIsTracker = false;
    const MachineCatalogEntry* clone = nullptr;
    bool cloneIsTracker = false;
    int transpose = 0; // clone_trans
    int wave = 0;      // clone_wave; 0 keeps the source's wave
};
PatternRecord clonePattern(const PatternRecord& source, int tracks, const CloneSpec& spec);

// The least position width (1, 2 or 4 bytes) that holds the position.
int positionWidthFor(std::uint32_t position);

// Positions times factor, then the events again repeat - 1 times, copy i
// later by i * passLength. The position width grows when it has to.
// False when a position would reach `limit`.
bool blowUpAndRepeat(SequenceTrackRecord& track, int factor, int repeat, std::uint64_t passLength,
                     std::uint64_t limit);

} // namespace m2quom
