// A pattern the song plays again is converted again from where the module
// has got to by then (its channels' volumes and pitches, its pace), since
// a module keeps that state from row to row and pattern to pattern. Each
// machine then plays, at that order entry, the rows of the pattern's first
// playing where they came out the same, nothing where it has nothing to
// play, and a copy of the new rows elsewhere (the writer gives a copy a
// pattern while the machine has room for it).
#pragma once

#include "core/convert/ConvModel.h"

#include <functional>

namespace m2quom {

// The rows the playing just converted plays from startRow: to the row that
// cut it, else to the pattern's end.
int played_rows(const Conversion& conv, int p, int startRow);

// Converts the playing of pattern p from startRow (read(p) reads its
// rows), keeping the pattern's first conversion as it was, and says what
// each machine plays at `entry` of the order list as the song plays it.
void replay_pattern(Conversion& conv, int entry, int p, int startRow, const std::function<void(int)>& read);

} // namespace m2quom
