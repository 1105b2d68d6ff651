// The XI instrument files of a conversion: where they lie, what each
// instrument's file is called, and the loading of the user's own XI files
// that give a MIDI or XI input its waves.
#pragma once

#include "core/convert/ConvModel.h"
#include "core/convert/ModuleReader.h"

#include <filesystem>
#include <string>

namespace m2quom {

// The options' XI folder; a relative one lies in the folder the converter
// was started in, and an empty one is that folder itself.
std::filesystem::path xiFolder(const Conversion& conv);

// Makes the XI folder when it is missing; one that cannot be made ends the run.
void makeXiFolder(Conversion& conv);

// The file of instrument `index` as the song's wave table names it: for an
// XI input the input itself; otherwise the options' XI folder as it is
// written and, for MIDI, the user's "gmc_" (by channel) or "gmp_" (by
// program) file, for a module the file the converter writes for a song
// without waves: the input's name up to its first '.', the index as two hex
// digits and ".xi".
std::string instrumentFile(const Conversion& conv, int index);

// Where the converter reads or writes a file the song names: a relative name
// lies in the folder the converter was started in.
std::filesystem::path onDisk(const Conversion& conv, const std::string& file);

// The instruments of a MIDI or XI input, read from their XI files before the
// song is written (the input's own bytes for an XI input). A file that does
// not open leaves its wave out and is said in the log.
void load_instrument_files(Conversion& conv, InputBytes* xiInput);

} // namespace m2quom
