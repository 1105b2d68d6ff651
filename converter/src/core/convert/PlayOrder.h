// The order in which a module's song plays its order entries: one after
// the other, but a position jump goes to the entry it names, and the song
// ends at the end of the order list or where it comes back to an entry it
// has played.
#pragma once

#include "core/convert/ConvModel.h"

#include <functional>

namespace m2quom {

// The entry the song plays after entry e (past the list's end: none).
int next_order_entry(const Conversion& conv, int e);

// Reads each of the file's patterns once: in the converting pass in the
// order the song first plays them (as far as the jumps read so far tell),
// each from the row its first entry starts at, then the patterns the song
// never plays; in the other passes in file order.
void for_each_pattern_as_played(Conversion& conv, int filePatterns, const std::function<void(int pattern)>& read);

// After the converting pass: the order list becomes the entries as the
// song plays them, so that a song closed by a jump ends there and entries a
// jump passes over are left out. A song without jumps keeps its list.
void follow_position_jumps(Conversion& conv);

} // namespace m2quom
