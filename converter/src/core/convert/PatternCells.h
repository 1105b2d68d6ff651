// The model's pattern rows as the readers fill them: one track row in the
// layout of the machine that plays it.
#pragma once

#include "core/convert/ConvModel.h"

#include <cstdint>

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

// Sets the effect and data of the tracker's track row at the cursors and
// leaves its note, wave and volume as they are.
void put_pattern_effect(Conversion& conv, std::uint8_t effect, std::uint8_t data);

} // namespace m2quom
