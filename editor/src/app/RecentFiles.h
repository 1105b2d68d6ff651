// The four most recently used song files, newest first, kept in the
// settings section "Recent File List" as File1..File4.
#pragma once

#include <platform/Settings.h>

#include <string>
#include <vector>

class CRecentFiles {
public:
    static constexpr int Size = 4;

    void Load(const platform::Settings& settings);
    void Save(platform::Settings& settings) const;
    void Add(const std::string& path);
    void Remove(const std::string& path);
    const std::vector<std::string>& Files() const { return files; }

private:
    std::vector<std::string> files;
};
