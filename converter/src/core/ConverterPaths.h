// Where the converter finds its files. The options file and the working files
// live in the folder the program was started in, fixed as an absolute path at
// start-up so that nothing later (a file dialog, a child program) can move
// them. The catalogue is looked for there first, then beside the program.
#pragma once

#include <filesystem>
#include <vector>

namespace m2quom {

struct ConverterPaths {
    std::filesystem::path workFolder;
    std::filesystem::path optionsFile;
    std::vector<std::filesystem::path> catalogCandidates;
    std::filesystem::path helpPage;

    // The first catalogue candidate that exists (the first one when none does).
    std::filesystem::path catalogFile() const;

    // For the running program: the current folder and the program's own.
    static ConverterPaths forProgram();
    // Everything in one folder (tests).
    static ConverterPaths inFolder(const std::filesystem::path& folder);
};

// The folder of the running program, from /proc/self/exe.
std::filesystem::path programFolder();

} // namespace m2quom
