// Whole-file reads with a size bound, and atomic replacement of a file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

enum class ReadResult { Ok, Missing, Failed };

// Reads a regular file of at most maxBytes. Missing: no such file (text is
// empty). Failed: anything else, with a reason in error.
ReadResult ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string& text,
                           std::string& error);

// Writes data to a temporary file in the same folder (making the folder when
// needed), flushes it and renames it over path, so readers see the old file
// or the new one, never a part. On failure the old file is left untouched
// and no temporary file remains.
bool WriteFileAtomically(const std::string& path, std::string_view data, std::string& error);

}  // namespace platform
