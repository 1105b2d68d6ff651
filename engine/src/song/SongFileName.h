// Song file names: which kind of song a name asks for, and the name the
// Save dialog's choice becomes.
#pragma once

#include <string>

// The two kinds the Save dialog offers, in its filter order.
enum SongFileFilter : int {
    SongFileFilterWithWaves = 0,     // "Song with waves (*.qsx)"
    SongFileFilterWithoutWaves = 1,  // "Song without waves (*.qsn)"
};

inline constexpr const char* SongWithWavesExtension = ".qsx";
inline constexpr const char* SongWithoutWavesExtension = ".qsn";

// True when the file name's extension (from its last '.') is ".qsn" in any
// letter case: such a song is saved without its wave data.
bool IsSongWithoutWaves(const std::string& path);

// The path chosen in the Save dialog with the filter's extension appended,
// unless the file name already holds ".qsx" or ".qsn" (letter case counts).
// Folder names are not looked at: a folder called "x.qsn.d" does not make
// its songs extension-less.
std::string CompleteSongFileName(const std::string& path, int filter);
