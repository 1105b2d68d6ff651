// After a song without wave data is read, each wave is refilled from the
// file it came from, or from a file of the same name in the wave
// directories when it has moved.
#pragma once

#include "wave/WaveLimits.h"
#include "wave/WaveTable.h"

#include <cstdint>
#include <string>
#include <string_view>

// Finds wave files by name in the user's wave directories.
class IWaveFileFinder {
public:
    // The full path of the first file called fileName (lower case, no
    // folder) in the wave directories, or an empty text.
    virtual std::string FindWaveFile(const std::string& fileName) = 0;

protected:
    ~IWaveFileFinder() = default;
};

// Shows the user a message and returns when it has been read.
class IWaveMessages {
public:
    virtual void ShowMessage(const std::string& text) = 0;

protected:
    ~IWaveMessages() = default;
};

// The file name of a path, after the last '/' or '\' (song files may hold
// names with drive letters and backslashes, such as "C:\Samples\Kick.WAV"),
// in lower case.
std::string WaveFileBaseName(std::string_view path);

// For each wave whose first layer waits for its samples: load its file;
// failing that, look the name up with the finder and, when found, say so
// and load that one; a wave that cannot be loaded is said so and removed.
// Layers that still have no samples afterwards become silent, so that no
// player meets a layer without its buffer. Run without the song lock: the
// loads take it themselves, and no message is shown while it is held.
void ReloadMissingWaves(CWaveTable& table, IWaveFileFinder& finder, IWaveMessages& messages);

// Gives each layer still waiting for its samples a zeroed buffer of its
// length, in slot and layer order, while the silence made stays within
// budget samples in all; a layer that would pass it is emptied. A song file
// announces a length for a few bytes, so what is made from nothing is
// bounded here rather than in what the headers may announce.
void SilenceMissingSamples(CWaveTable& table, int64_t budget = wavelimits::MaxWaveSamples);
