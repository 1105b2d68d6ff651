// Runs the outside converter programs: found on the program path (or at the
// path the options give), started without a shell, in a private folder of
// the run, and waited for.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace m2quom {

class CancelToken;

// A folder of its own for one run's outside files, removed with everything
// in it when the run ends.
class PrivateFolder {
public:
    PrivateFolder(); // throws std::system_error when none can be made
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

struct ProgramRun {
    bool started = false;
    int status = 0;      // exit status; 128 + signal for a program killed by one
    std::string output;  // what it printed, at most a few kilobytes
};

// The program gets its own name as argument 0, then `arguments`; it runs in
// `folder` with no input. Cancelling the run stops it.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::filesystem::path& folder, const CancelToken& cancel);

} // namespace m2quom
