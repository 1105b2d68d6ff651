/*
 * Starts a private Xvfb in a child process and learns its display from the number Xvfb writes on a
 * pipe. On any failure the display stays empty and Error names the cause. The destructor stops the
 * child with SIGTERM and reaps it.
 */
#include "PrivateXServer.h"

#include <cerrno>
#include <string>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Xvfb writes its display number once it accepts clients; a loaded
// machine may take a while to get there.
constexpr int ReadyWaitMs = 60000;

}  // namespace

CPrivateXServer::CPrivateXServer()
{
    int fds[2];
    if (::pipe(fds) != 0) {
        error = "no pipe";
        return;
    }
    // The child passes the pipe's write end as the displayfd. If exec fails, _exit closes that
    // end, so the parent reads end-of-file and gets no number.
    pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "1280x1024x24",
                 // Gone with the test process, its last client.
                 "-terminate",
                 static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        error = "no fork";
        return;
    }
    std::string number;
    pollfd ready{fds[0], POLLIN, 0};
    // Reads one character at a time until a newline, end-of-file, an error or the timeout; a
    // signal interruption retries the poll.
    for (;;) {
        int n = ::poll(&ready, 1, ReadyWaitMs);
        if (n < 0 && errno == EINTR)
            continue;
        char c = 0;
        if (n <= 0 || ::read(fds[0], &c, 1) != 1)
            break;
        if (c == '\n')
            break;
        number += c;
    }
    ::close(fds[0]);
    if (number.empty()) {
        error = "Xvfb did not start (is it installed?)";
        return;
    }
    display = ":" + number;
}

CPrivateXServer::~CPrivateXServer()
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    // Retries on EINTR so the child is always reaped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}
