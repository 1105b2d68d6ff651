// A standard MIDI file converted by the converter itself. Three readings of
// the file: the first measures it (tracks with notes, the polyphony of each,
// the first and last note, the programs, the tempo map), an additional one
// finds the voices each track needs when notes may not share a row, and the
// last stores every note-on and note-off as a tracker row. Each MIDI track
// with notes becomes one tracker machine whose tracks are its voices; time
// becomes rows by the tempo map, the resolution, scale and shift; the
// instruments are one per channel or one per program, and their waves come
// from the user's XI files.
#pragma once

#include "core/convert/ConvModel.h"

#include <cstdint>
#include <span>
#include <vector>

namespace m2quom {

std::vector<std::uint8_t> convertMidiBytes(Conversion& conv, std::span<const std::uint8_t> bytes);

} // namespace m2quom
