// A MOD sample as the XI instrument file that a song without waves loads
// its wave back from, as an XM's instruments are written: one 8-bit sample
// on every key, no envelope.
#pragma once

#include "core/convert/ConvModel.h"

#include <cstdint>

namespace m2quom {

// Writes instrument `index` (its record and its n sample bytes as the MOD
// holds them) to its XI file; a file that cannot be written is said in the log.
void write_mod_xi_file(Conversion& conv, int index, const std::uint8_t* bytes, std::uint32_t n);

} // namespace m2quom
