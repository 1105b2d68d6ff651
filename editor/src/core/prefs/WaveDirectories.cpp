/*
 * Reads and writes the wave directory list as a clamped count plus one keyed path per index. Empty
 * paths are dropped on load, and keys past the new count are removed on save.
 */
#include "core/prefs/WaveDirectories.h"

#include <platform/Settings.h>

#include <algorithm>

namespace {

constexpr const char* SettingsSection = "Settings";

int StoredCount(const platform::Settings& settings)
{
    // The count is clamped to 0..MaxWaveDirectories: a stored -5 reads 0 and 500 reads 64.
    return std::clamp(settings.GetInt(SettingsSection, WaveDirCountKey, 0), 0, MaxWaveDirectories);
}

}  // namespace

std::string WaveDirKey(int index) { return "WaveDir" + std::to_string(index); }

void CWaveDirectories::SetPaths(std::vector<std::string> list)
{
    if (list.size() > static_cast<size_t>(MaxWaveDirectories))
        list.resize(static_cast<size_t>(MaxWaveDirectories));
    paths = std::move(list);
}

void CWaveDirectories::Load(const platform::Settings& settings)
{
    paths.clear();
    int count = StoredCount(settings);
    for (int i = 0; i < count; ++i) {
        // A path that is not there names no folder of this system.
        std::string path = settings.GetString(SettingsSection, WaveDirKey(i));
        // Dropped paths shift the later ones down: three stored with WaveDir1 empty give two
        // paths.
        if (!path.empty())
            paths.push_back(std::move(path));
    }
}

bool CWaveDirectories::Save(platform::Settings& settings) const
{
    // The old count says which paths are left over and go.
    int old = StoredCount(settings);
    int count = static_cast<int>(paths.size());
    bool saved = settings.WriteInt(SettingsSection, WaveDirCountKey, count);
    // With 5 stored before and 2 now, WaveDir0 and WaveDir1 are written and WaveDir2..4 removed.
    // Every step is attempted, and the result is false if any one failed.
    for (int i = 0; i < std::max(old, count); ++i) {
        std::string key = WaveDirKey(i);
        if (i < count)
            saved &= settings.WriteString(SettingsSection, key, paths[static_cast<size_t>(i)]);
        else
            saved &= settings.Remove(SettingsSection, key);
    }
    return saved;
}
