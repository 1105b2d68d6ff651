/*
 * Keeps at most Size song paths, newest first and without repeats. Load reads them from the
 * settings keys File1 upward and skips empty and repeated values. Add moves a path to the front
 * and cuts the tail. Save writes each held path and removes the keys past the list's end.
 * SongDialogFolder uses the list's first entry as its fallback folder.
 */
#include "app/RecentFiles.h"

#include <algorithm>
#include <filesystem>

namespace {
constexpr const char* Section = "Recent File List";
// Keys count from 1: index 0 is "File1" and index 3 is "File4".
std::string Key(int i) { return "File" + std::to_string(i + 1); }
}  // namespace

void CRecentFiles::Load(const platform::Settings& settings)
{
    files.clear();
    for (int i = 0; i < Size; ++i) {
        std::string path = settings.GetString(Section, Key(i));
        if (!path.empty() && std::find(files.begin(), files.end(), path) == files.end())
            files.push_back(path);
    }
}

void CRecentFiles::Save(platform::Settings& settings) const
{
    for (int i = 0; i < Size; ++i) {
        // Keys past the list's end are removed, so a shorter list leaves no older entries for Load
        // to read back.
        if (i < static_cast<int>(files.size()))
            settings.WriteString(Section, Key(i), files[static_cast<size_t>(i)]);
        else
            settings.Remove(Section, Key(i));
    }
}

void CRecentFiles::Add(const std::string& path)
{
    // Removing first keeps each path only once: adding C to C,A,B gives C,A,B, and adding D to
    // A,B,C,E gives D,A,B,C.
    Remove(path);
    files.insert(files.begin(), path);
    if (files.size() > Size)
        files.resize(Size);
}

void CRecentFiles::Remove(const std::string& path) { std::erase(files, path); }

std::string SongDialogFolder(const std::string& songPath, const CRecentFiles& recent, const std::string& home)
{
    for (const std::string& path : {songPath, recent.Files().empty() ? std::string() : recent.Files().front()}) {
        const std::filesystem::path file(path);
        // A relative path, or the empty one used when nothing is recent, has no absolute parent
        // and falls through to the next candidate.
        if (file.is_absolute() && file.has_parent_path())
            return file.parent_path().string();
    }
    return home;
}
