// The song file's layout, written down once: the header and its directory,
// the section ids, and the fixed sizes of the records. The song reader, the
// converter's song writer and the merge all take them from here.
//
// All numbers are little-endian. The header is the magic, the section count
// and a directory of 31 entries (id, offset, length); the sections follow.
#pragma once

#include <cstdint>
#include <cstring>

namespace m2quom {

// The sections by their number in the song reader's selectors.
enum SongSectionNumber : int {
    kSectionMach = 1,
    kSectionConn,
    kSectionWavt,
    kSectionPatt,
    kSectionSequ,
    kSectionBlah,
    kSectionWave,
    kSectionCount = 7,
};

// The ids of sections 1 to kSectionCount, in the order they are written.
inline constexpr const char* kSectionIds[kSectionCount] = {"MACH", "CONN", "WAVT", "PATT", "SEQU", "BLAH", "WAVE"};

// The four-character id of a section number, "" for none.
inline const char* sectionId(int number) {
    return number >= 1 && number <= kSectionCount ? kSectionIds[number - 1] : "";
}

// The section number of a directory id, 0 for an id the reader passes over.
inline int sectionNumber(const char id[4]) {
    for (int i = 0; i < kSectionCount; ++i)
        if (std::memcmp(id, kSectionIds[i], 4) == 0)
            return i + 1;
    return 0;
}

// The header: magic (read in any case), section count, directory.
inline constexpr char kSongMagic[] = "Quom";
constexpr int kSongMagicBytes = 4;
constexpr int kDirectoryEntries = 31;
constexpr std::uint64_t kDirectoryStart = 4 + 4;
constexpr std::uint64_t kDirectoryEntryBytes = 4 + 4 + 4;
constexpr std::uint32_t kSongHeaderBytes = kDirectoryStart + kDirectoryEntries * kDirectoryEntryBytes;

// The master's machine type in "MACH": its entry names no library.
constexpr std::uint8_t kMasterMachineType = 0;

// Least bytes of one record, to hold a count against what is left:
// a "MACH" entry with empty names, data and attributes;
constexpr std::uint64_t kMachineEntryBytes = 1 + 1 + 8 + 4 + 2 + 2;
// one attribute (empty name, value);
constexpr std::uint64_t kAttributeBytes = 1 + 4;
// a "CONN" entry (source, destination, amp, pan);
constexpr std::uint64_t kConnectionBytes = 2 + 2 + 2 + 2;
// a "WAVT" entry with empty names, no envelopes and no layers;
constexpr std::uint64_t kWaveHeaderBytes = 2 + 1 + 1 + 4 + 1 + 1;
// one envelope (attack, decay, sustain, release, resolution, flags, points);
constexpr std::uint64_t kEnvelopeBytes = 2 + 2 + 2 + 2 + 1 + 1 + 2;
// one envelope point (x, y, flags);
constexpr std::uint64_t kPointBytes = 2 + 2 + 1;
// one wave layer (samples, loop start, loop end, rate, root note);
constexpr std::uint64_t kLayerBytes = 4 + 4 + 4 + 4 + 1;
// a pattern with an empty name and no rows;
constexpr std::uint64_t kPatternBytes = 1 + 2;
// a "SEQU" track without events (machine, event count);
constexpr std::uint64_t kTrackBytes = 2 + 4;
// the head of a "WAVE" entry (slot, kind, length).
constexpr std::uint64_t kWaveDataHeadBytes = 2 + 1 + 4;

// The u16 count that opens "WAVE".
constexpr std::uint64_t kWaveCountBytes = 2;
// An input column of a pattern: the source machine, then per row amp and pan.
constexpr std::uint64_t kInputSourceBytes = 2;
constexpr std::uint64_t kInputCellBytes = 2 + 2;

// The master's global row: volume (u16), beats per minute (u16), ticks a
// beat (u8); 0xFF bytes hold no value.
constexpr int kMasterGlobalBytes = 5;
constexpr int kMasterTempoOffset = 2;
constexpr int kMasterTicksOffset = 4;

} // namespace m2quom
