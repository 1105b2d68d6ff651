// Song files listed without being changed: the generators a merge may
// clone from, and a song given to Convert, shown in the run's log.
#pragma once

#include "core/ConversionSteps.h"
#include "core/RunContext.h"

#include <string>
#include <vector>

namespace m2quom {

// merge_songs in generator-list mode: the machines of input I's "MACH".
std::vector<ListedMachine> list_generators(RunContext& ctx, const std::string& inputI);

// Lists a song file given to Convert in the log, machines and patterns in
// detail only when do_mscale1 asks for it and the catalogue is there.
void list_song_file(RunContext& ctx, const std::string& input);

} // namespace m2quom
