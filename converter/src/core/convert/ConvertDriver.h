// One input file to one song file: decides the kind of input, runs the
// readers' passes, sets the model up between them and writes the song.
#pragma once

#include "core/RunContext.h"
#include "core/convert/ConvModel.h"

#include <span>
#include <string>
#include <vector>

namespace m2quom {

enum class InputKind { Module, Mod, Xm, S3m, It, Midi, Xi, SongWithoutWaves, SongWithWaves };

// By the extension of the file's own name, letter case ignored.
InputKind inputKindOf(const std::string& path);

// Runs every pass on bytes already read and answers the song file's bytes.
std::vector<std::uint8_t> convertModuleBytes(Conversion& conv, std::span<const std::uint8_t> bytes);
// An XI instrument: a song of the master alone with the instrument as its wave.
std::vector<std::uint8_t> convertXiBytes(Conversion& conv, std::span<const std::uint8_t> bytes);

// True when a song file was written.
bool convert_file(RunContext& ctx, const std::string& input, const std::string& output);

} // namespace m2quom
