// write_machine_entry: one machine of a song's "MACH" section for a machine
// the converter makes (a converted generator, or a clone), from its
// catalogue entry: its attributes and its first default set.
#pragma once

#include "core/MachineCatalog.h"

#include <cstdint>
#include <string>
#include <vector>

namespace m2quom {

// The entry's bytes. The tracker machine (catalogue entry 1) gets its three
// attributes, `firstGlobal` as its Subdiv and empty track rows; entry 2 its
// three attributes; every other entry none. All but the tracker take their
// state rows from the entry's first default set.
std::vector<std::uint8_t> write_machine_entry(const MachineCatalogEntry& entry, int catalogIndex, int tracks,
                                              float x, float y, const std::string& name, std::uint8_t firstGlobal);

} // namespace m2quom
