// Writes the conversion model as a song file: a counting pass that only
// measures, then a writing pass that must produce exactly the counted bytes.
#pragma once

#include "core/convert/ConvModel.h"

#include <cstdint>
#include <vector>

namespace m2quom {

// Writes one track row of machine m into `row`: the tracker gets the five
// bytes as they are; an alternate generator gets its empty row with note,
// wave and volume at its own positions.
void fill_cell(const Conversion& conv, const ConvMachine& m, std::uint8_t* row, std::uint8_t note, std::uint8_t wave,
               std::uint8_t volume, std::uint8_t effect, std::uint8_t data);

// Stores one track row at the conversion's cursors (machine, pattern, track,
// row), as fill_cell makes it.
void put_pattern_cell(Conversion& conv, std::uint8_t note, std::uint8_t wave, std::uint8_t volume,
                      std::uint8_t effect, std::uint8_t data);

// The song file's bytes. Ends the run when the two passes disagree.
std::vector<std::uint8_t> write_song(Conversion& conv);

// Bytes of the fixed header: magic, count and 31 directory entries.
constexpr int kSongHeaderBytes = 4 + 4 + 31 * 12;

} // namespace m2quom
