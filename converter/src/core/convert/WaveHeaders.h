// The "WAVT" section of a converted song: one wave header a read instrument,
// with its envelope and one layer a sample, in the song writer's two passes.
#pragma once

#include "core/convert/ConvModel.h"
#include "core/convert/SongOut.h"

#include <string>
#include <vector>

namespace m2quom {

// Writes "WAVT" to out. The counting pass (writing false) makes each wave's
// instrument file name into waveFiles; the writing pass writes the same.
void write_wave_headers(const Conversion& conv, SongOut& out, std::vector<std::string>& waveFiles, bool writing);

} // namespace m2quom
