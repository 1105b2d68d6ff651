/*
 * Builds the set of file locations the converter uses, either from the current folder and the
 * program's own folder or all from one given folder, and picks which catalogue candidate to read.
 */
#include "core/ConverterPaths.h"

#include <system_error>

namespace m2quom {

std::filesystem::path ConverterPaths::catalogFile() const {
    for (const auto& candidate : catalogCandidates) {
        std::error_code ec;
        // Candidates are tried in order; an error while checking counts as not found.
        if (std::filesystem::is_regular_file(candidate, ec))
            return candidate;
    }
    // With no candidates at all, a relative "machines.ini" is used.
    return catalogCandidates.empty() ? std::filesystem::path("machines.ini") : catalogCandidates.front();
}

std::filesystem::path programFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without /proc/self/exe the current folder stands in; if that fails too an empty path comes
    // back.
    if (ec)
        return std::filesystem::current_path(ec);
    return exe.parent_path();
}

ConverterPaths ConverterPaths::forProgram() {
    std::error_code ec;
    ConverterPaths paths;
    // If the current folder cannot be found, workFolder is empty and the files below become
    // relative names.
    paths.workFolder = std::filesystem::current_path(ec);
    const auto exeFolder = programFolder();
    paths.optionsFile = paths.workFolder / "m2quom.ini";
    paths.catalogCandidates = {paths.workFolder / "machines.ini", exeFolder / "machines.ini"};
    paths.helpPage = exeFolder / "m2quom.html";
    return paths;
}

ConverterPaths ConverterPaths::inFolder(const std::filesystem::path& folder) {
    ConverterPaths paths;
    paths.workFolder = folder;
    paths.optionsFile = folder / "m2quom.ini";
    paths.catalogCandidates = {folder / "machines.ini"};
    paths.helpPage = folder / "m2quom.html";
    return paths;
}

} // namespace m2quom
