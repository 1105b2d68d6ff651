// Finding the program's own folder and the libraries in a folder.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The absolute folder of the running program, without a trailing '/';
// empty when it cannot be told.
std::string ProgramDirectory();

// The names (not paths) of the regular files in folder whose names end in
// ".so" with something before it, symbolic links followed; sorted byte-wise.
// A missing or unreadable folder gives none.
std::vector<std::string> ListLibraries(const std::string& folder);

}  // namespace platform
