// The order in which a module's song plays its order entries: one after
// the other, but a position jump goes to the entry it names, a break
// starts the next entry at the row it names, and the song ends at the end
// of the order list or where it comes back to an entry it has played.
#pragma once

#include "core/convert/ConvModel.h"

#include <functional>

namespace m2quom {

// Reads the file's patterns. In the converting pass: each order entry the
// song plays, in the order it plays them, from the row it is entered at
// (a pattern played again is converted again, see PlayingCopies.h), then
// the patterns the song never plays; the order list then becomes the
// entries as the song plays them, each with the rows it plays, so that a
// song closed by a jump ends there and entries a jump passes over are left
// out, as are entries naming a pattern the file does not hold. In the
// other passes each pattern once, in file order.
void for_each_pattern_as_played(Conversion& conv, int filePatterns, const std::function<void(int pattern)>& read);

} // namespace m2quom
