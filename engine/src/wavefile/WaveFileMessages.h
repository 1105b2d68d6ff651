// The texts the user sees when waves cannot be loaded.
#pragma once

#include <string>
#include <string_view>

namespace wavemsg {

// A wave file or instrument could not be put into a slot.
inline constexpr const char* LoadWaveFailed = "LoadWave failed (only 16bit mono waves are supported)";
// A file could not be added as a level, or previewed.
inline constexpr const char* WaveLoadFailed = "CWave::Load() failed";
inline constexpr const char* SaveQvfFailed = "CFile::SaveQVF() failed";

// A song's wave file was found elsewhere in the wave directories.
inline std::string Moved(std::string_view stored, std::string_view found) {
    return std::string(stored) + " does not exist. Using '" + std::string(found) + "'";
}

inline std::string CantLoad(std::string_view path) { return "Can't load '" + std::string(path) + "'"; }

}  // namespace wavemsg
