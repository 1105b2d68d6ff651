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

// Where the Open and Save As dialogs start: the current song's folder, else
// the folder of the song opened or saved last, else home; never the
// program's working folder.
std::string SongDialogFolder(const std::string& songPath, const CRecentFiles& recent, const std::string& home);
