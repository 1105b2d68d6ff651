/*
 * Runs a program, looked up on PATH when its name has no slash, with the given arguments and
 * optional working folder, then waits for it to end. Any failure before the child is running
 * leaves started false and puts the reason in error. A program that ran sets started and exitCode.
 * A death by signal still counts as started but also fills error.
 */
#include <platform/RunProcess.h>

#include <cerrno>
#include <cstring>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

namespace platform {

ProcessResult RunProcess(const ProcessRequest& request) {
    ProcessResult result;
    if (request.program.empty()) {
        result.error = "no program named";
        return result;
    }
    if (!request.workingFolder.empty()) {
        // Checked here: the spawn itself would report a bad folder as a missing program.
        struct stat st;
        if (stat(request.workingFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            result.error = "cannot start " + request.program + ": working folder " +
                           request.workingFolder + " does not exist";
            return result;
        }
    }

    // argv[0] is the program name as given, followed by the arguments and the null terminator that
    // posix_spawnp needs; the const_cast only satisfies its signature, and the pointers stay valid
    // while request lives.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(request.program.c_str()));
    for (const std::string& argument : request.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!request.workingFolder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, request.workingFolder.c_str());
    pid_t pid = 0;
    int error = posix_spawnp(&pid, request.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        result.error = "cannot start " + request.program + ": " +
                       (error == ENOENT ? std::string("no such program") : std::strerror(error));
        return result;
    }

    int status = 0;
    // A signal arriving during the wait interrupts waitpid with EINTR, so it is retried; any other
    // failure means the child's status can no longer be collected.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.error = "lost track of " + request.program + ": " + std::strerror(errno);
            return result;
        }
    }
    result.started = true;
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        // Follows the shell convention, e.g. SIGKILL (9) gives exit code 137, so callers can tell
        // a signal from a normal exit by the code alone.
        result.exitCode = 128 + WTERMSIG(status);
        result.error = request.program + " was ended by signal " + std::to_string(WTERMSIG(status)) +
                       " (" + strsignal(WTERMSIG(status)) + ")";
    }
    return result;
}

}  // namespace platform
