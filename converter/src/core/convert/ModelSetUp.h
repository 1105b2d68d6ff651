// The conversion model between a reader's counting pass and its converting
// pass: the song's generator, the order list and sample map before the
// passes, and the machines with their empty patterns after the count.
#pragma once

#include "core/convert/ConvModel.h"

namespace m2quom {

// The tracker machine, or the alternate generator the options choose; one
// that is no generator ends the run.
void chooseGenerator(Conversion& conv);

// Entry i of the order list plays pattern i, and the sample map is the identity.
void resetOrders(Conversion& conv);

// Sizes every machine's pattern data from the counts of the first pass,
// every row empty until written; a machine with more tracks than its catalogue
// entry allows ends the run.
void setUpModel(Conversion& conv);

// Pattern p's track rows (track after track) and global rows of machine k,
// made empty when first asked for. The indices are the caller's to bound.
std::vector<std::uint8_t>& patternTracks(Conversion& conv, int k, int p);
std::vector<std::uint8_t>& patternGlobals(Conversion& conv, int k, int p);

} // namespace m2quom
