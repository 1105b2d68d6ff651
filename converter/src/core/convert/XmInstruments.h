// Instruments in the XM instrument layout: every instrument of an XM module
// (after its patterns), or one XI instrument file.
#pragma once

#include "core/convert/ConvModel.h"
#include "core/convert/ModuleReader.h"

namespace m2quom {

// read_xm_instruments: for an XM input reads instruments 0 to the
// instrument count - 1, for an XI file the one instrument into the record
// firstIndex. Fills the instrument and sample records and gives each
// instrument with samples its wave; in the converting pass of a song with
// waves decodes the delta-coded samples into the wave data, and for an XM
// converted into a song without waves writes every instrument that has
// samples as an XI file into the XI folder. Runs in each pass and reads the
// same bytes each time.
void read_xm_instruments(Conversion& conv, InputBytes& in, int firstIndex);

} // namespace m2quom
