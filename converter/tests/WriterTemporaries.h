// The temporaries a ByteWriter of a path has open beside it: the files
// ".<name of path>.*" in the path's folder.
#pragma once

#include <filesystem>
#include <string>

inline int temporariesOf(const std::filesystem::path& path) {
    int count = 0;
    const std::string start = "." + path.filename().string() + ".";
    for (const auto& entry : std::filesystem::directory_iterator(path.parent_path()))
        count += entry.path().filename().string().rfind(start, 0) == 0 ? 1 : 0;
    return count;
}
