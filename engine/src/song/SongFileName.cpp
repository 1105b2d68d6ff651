/*
 * Decides from a path's last component whether a song is saved without waves, comparing the
 * extension in any letter case. It also appends the Save dialog filter's extension to a chosen
 * path unless the file name already contains either song extension. Both functions strip folders
 * with FileNameOf first.
 */
#include "song/SongFileName.h"

#include <algorithm>

namespace {

std::string FileNameOf(const std::string& path)
{
    // Only '/' counts as a separator, so "dir/a.qsn" gives "a.qsn", while a path split by
    // backslashes stays whole.
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsSongWithoutWaves(const std::string& path)
{
    std::string name = FileNameOf(path);
    size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return extension == SongWithoutWavesExtension;
}

std::string CompleteSongFileName(const std::string& path, int filter)
{
    std::string name = FileNameOf(path);
    // This is a plain substring search in which letter case counts: "a.qsx.bak" is returned
    // unchanged, while "a.QSX" gets an extension appended.
    if (name.find(SongWithWavesExtension) != std::string::npos ||
        name.find(SongWithoutWavesExtension) != std::string::npos)
        return path;
    return path + (filter == SongFileFilterWithoutWaves ? SongWithoutWavesExtension : SongWithWavesExtension);
}
