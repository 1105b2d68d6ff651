// Turns one module pattern cell into one tracker row at the conversion's
// cursors, with the speed, tempo and pattern-break commands it carries.
#pragma once

#include "core/convert/ConvModel.h"

namespace m2quom {

void translate_cell(Conversion& conv, int note, int instrument, int volume, int effect, int parameter);

} // namespace m2quom
