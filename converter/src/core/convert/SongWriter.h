// Writes the conversion model as a song file: a counting pass that only
// measures, then a writing pass that must produce exactly the counted bytes.
#pragma once

#include "core/convert/ConvModel.h"
#include "core/song/SongFormat.h"

#include <cstdint>
#include <vector>

namespace m2quom {

// The song file's bytes. Ends the run when the two passes disagree.
std::vector<std::uint8_t> write_song(Conversion& conv);

} // namespace m2quom
