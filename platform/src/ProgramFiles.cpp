/*
 * Finds the folder of the running executable through /proc/self/exe and lists the regular files
 * there whose names end in .so, sorted by name.
 */
#include <platform/ProgramFiles.h>

#include <algorithm>
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::string ProgramDirectory() {
    char path[PATH_MAX];
    // readlink writes no terminating null, so exactly n bytes are copied into the string below.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string exe(path, static_cast<std::size_t>(n));
    std::size_t slash = exe.rfind('/');
    if (slash == std::string::npos) return {};
    // An executable at the root, such as /prog, yields "/" rather than an empty string.
    return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::vector<std::string> ListLibraries(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    static constexpr std::string_view suffix = ".so";
    while (dirent* entry = readdir(dir)) {
        std::string_view name = entry->d_name;
        // A name that is only ".so" is skipped, since it must be longer than the suffix.
        if (name.size() <= suffix.size() || name.substr(name.size() - suffix.size()) != suffix) continue;
        // The entry's type from readdir may be unknown or a link: ask stat.
        struct stat st;
        std::string path = folder + "/" + std::string(name);
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        names.emplace_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace platform
