/*
 * Makes a temporary folder for each run and starts an outside program in it through posix_spawnp,
 * then polls until it ends. PrivateFolder supplies the folder that runProgram uses as the
 * program's working directory and as the home of the captured output file; the folder's destructor
 * removes whatever the run left there. runProgram points standard input at /dev/null and sends
 * standard output and error into one file. After the program ends it reads back at most
 * kKeptOutput bytes of that file and deletes it.
 */
#include "core/convert/OutsideProgram.h"

#include "core/RunLog.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace m2quom {

namespace fs = std::filesystem;

PrivateFolder::PrivateFolder() {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; mkdtemp needs the trailing XXXXXX, which it
    // replaces in place, so pattern ends up holding the created folder's name.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/m2quom.XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::system_error(errno, std::generic_category(), "private folder");
    path_ = pattern;
}

PrivateFolder::~PrivateFolder() {
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing; a folder that cannot be removed
    // stays where it is.
    fs::remove_all(path_, ec);
}

namespace {

constexpr std::size_t kKeptOutput = 4096;

} // namespace

ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const fs::path& folder, const CancelToken& cancel) {
    ProgramRun run;
    const fs::path outputFile = folder / ".program-output";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error is duplicated from the new standard output, so both streams land interleaved
    // in the one file.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    std::vector<std::string> words;
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into the strings of words, which must outlive the spawn call; posix_spawnp
    // expects the array to end with a null pointer.
    std::vector<char*> argv;
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int error = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn returns with started false, status 0 and no output.
    if (error != 0)
        return run;

    int status = 0;
    // Polling with WNOHANG every 10 ms, rather than blocking, lets a cancellation be noticed while
    // the program runs; an EINTR just polls again.
    for (;;) {
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0 && errno != EINTR)
            break;
        if (cancel.cancelled()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            cancel.check();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    run.started = true;
    // A program ended by a signal reports 128 plus the signal number, so SIGKILL (9) gives 137.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream out(outputFile, std::ios::binary);
    run.output.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
    if (run.output.size() > kKeptOutput)
        run.output.resize(kKeptOutput);
    std::error_code ec;
    fs::remove(outputFile, ec);
    return run;
}

} // namespace m2quom
