// The program's wave directories: the folders the wave table window shows as
// its directory tree (subfolders included). Stored in the section "Settings"
// as "numWaveDirs" and one path "WaveDir<i>" per entry; the Wavetable page
// of the preferences edits them.
//
// The settings file is untrusted: at most MaxWaveDirectories are read, and
// a missing or empty path is left out.
// User-interface thread only.
#pragma once

#include <string>
#include <vector>

namespace platform {
class Settings;
}

inline constexpr int MaxWaveDirectories = 64;
inline constexpr const char* WaveDirCountKey = "numWaveDirs";

// "WaveDir<index>".
std::string WaveDirKey(int index);

class CWaveDirectories {
public:
    const std::vector<std::string>& Paths() const { return paths; }
    // Keeps the first MaxWaveDirectories, in the order given.
    void SetPaths(std::vector<std::string> list);

    void Load(const platform::Settings& settings);
    // Writes the count and every path, and removes the paths of entries
    // that were stored before and are no longer. False when a write failed.
    bool Save(platform::Settings& settings) const;

private:
    std::vector<std::string> paths;
};
