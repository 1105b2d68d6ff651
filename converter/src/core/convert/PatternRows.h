// A machine's rows of one pattern as the song file holds them after the
// pattern's name and row count: the master's input columns (each after its
// source machine) and global rows, or a generator's global rows (the first
// generator's, for every generator with global bytes) and its tracks.
#pragma once

#include "core/convert/ConvModel.h"
#include "core/convert/SongOut.h"

#include <cstdint>
#include <vector>

namespace m2quom {

// Rows from..from + count - 1 of machine k's pattern p; the caller keeps
// them within the pattern.
void write_pattern_rows(const Conversion& conv, SongOut& out, int k, int p, int from, int count);

// The same rows as bytes.
std::vector<std::uint8_t> pattern_rows(const Conversion& conv, int k, int p, int from, int count);

} // namespace m2quom
