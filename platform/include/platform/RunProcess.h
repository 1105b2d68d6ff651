// Starting an outside program and waiting for it to end. The program is
// found along PATH unless its name holds a '/'; arguments are passed as they
// are, without a shell.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct ProcessRequest {
    std::string program;
    std::vector<std::string> arguments;  // without the program's own name
    std::string workingFolder;           // empty: this process's current folder
};

struct ProcessResult {
    bool started = false;  // false: the program could not be started (see error)
    int exitCode = -1;     // its exit status; 128 + the signal when a signal ended it
    std::string error;     // why it did not start, or which signal ended it
};

ProcessResult RunProcess(const ProcessRequest& request);

// What callers hold, so that tests can stand in for the outside program.
using ProcessRunner = std::function<ProcessResult(const ProcessRequest&)>;

}  // namespace platform
