// JACK servers of a test's own for the tests of the studio's JACK clients:
// dummy backends with a MIDI sequencer and a MIDI dump on each (jackd's
// example programs, run as processes of their own), and waits on what
// another process does. The tests never open a JACK client of their own:
// all of the process's clients are the studio's, as in the studio. Whether
// a server answers is asked through jack_lsp.
#pragma once

#include <JackServerNames.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace jackserver {

using namespace std::chrono_literals;

// Polls a condition that another process or thread makes true.
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A program of its own, with JACK_DEFAULT_SERVER naming server. It ends
// (SIGTERM) with its object, and with the test process when that one dies.
class Child {
public:
    Child(std::vector<std::string> words, const std::string& server, const std::string& log = "/dev/null")
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("JACK_DEFAULT_SERVER=", 0) != 0)
                env.emplace_back(*e);
        env.push_back("JACK_DEFAULT_SERVER=" + server);
        env.push_back("JACK_NO_START_SERVER=1");
        env.push_back("JACK_NO_AUDIO_RESERVATION=1");
        std::vector<char*> argv, envp;
        for (std::string& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        for (std::string& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const pid_t parent = getpid();
        pid = fork();
        if (pid == 0) {
            // Only calls that are safe after a fork, up to the exec. A
            // server ended by SIGTERM gives back its place in libjack's
            // table of servers; one killed keeps it until a server of its
            // name starts again.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent)
                _exit(127);
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int in = open("/dev/null", O_RDONLY);
            if (out >= 0) {
                dup2(out, 1);
                dup2(out, 2);
            }
            if (in >= 0)
                dup2(in, 0);
            execvpe(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~Child() { Stop(SIGTERM); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // False once the program has ended (it is reaped here).
    bool Running()
    {
        if (pid <= 0)
            return false;
        if (waitpid(pid, &status, WNOHANG) != pid)
            return true;
        pid = -1;
        return false;
    }
    void Signal(int signal)
    {
        if (pid > 0)
            kill(pid, signal);
    }
    // Ends the program with signal and waits for it.
    void Stop(int signal)
    {
        if (pid <= 0)
            return;
        kill(pid, signal);
        if (!WaitUntil([&] { return !Running(); }, 10s)) {
            kill(pid, SIGKILL);
            WaitUntil([&] { return !Running(); }, 60s);
        }
    }
    // The exit status once it ended by itself within limit, else -1.
    int WaitExit(std::chrono::milliseconds limit)
    {
        if (!WaitUntil([&] { return !Running(); }, limit))
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

private:
    pid_t pid = -1;
    int status = 0;
};

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The last line of a file that is not empty: what a program said last.
inline std::string LastLine(const std::string& path)
{
    std::istringstream in(ReadFile(path));
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty())
            last = line;
    return last;
}

// Whether the server answers, asked by jack_lsp (a process of its own).
inline bool Answers(const std::string& server)
{
    Child lsp({"jack_lsp", "-s", server}, server);
    return lsp.WaitExit(30s) == 0;
}

// A dummy JACK server of this test's own, with a MIDI sequencer and a MIDI
// dump client of the same names on every server. The server's name comes
// from the tests' pool, taken once for the process (slot 0 or 1), so that
// every test of the program names the same servers.
class Server {
public:
    Server(int slot, std::string tag) : name(PoolName(slot)), tag(std::move(tag)) {}

    const std::string name;  // empty when the pool had none free
    const std::string tag;   // names the sequencer and the dump

    std::string Sequencer() const { return "quomseq-" + tag + ":out"; }
    std::string Dump() const { return "quomdump-" + tag + ":input"; }
    // What the dump has printed of the MIDI it got.
    std::string DumpLog() const { return ::testing::TempDir() + "quomdump-" + tag + "-" + name + ".log"; }

    // Starts the server and its two clients and waits until they are there.
    // libjack's table holds eight servers: other test programs' servers
    // leave a place as they end.
    ::testing::AssertionResult Start()
    {
        if (name.empty())
            return ::testing::AssertionFailure() << "no JACK server for the test: all names of its pool stayed taken";
        const std::string log = ::testing::TempDir() + "jackd-" + name + ".log";
        for (int attempt = 0; attempt < 300; ++attempt) {
            jackd = std::make_unique<Child>(
                std::vector<std::string>{"jackd", "-n", name, "--no-realtime", "-d", "dummy", "-r", "48000", "-p",
                                         "256"},
                name, log);
            if (WaitUntil([&] { return !jackd->Running() || Answers(name); }, 60s) && jackd->Running())
                break;
            jackd.reset();
            if (ReadFile(log).find("Too many servers") == std::string::npos)
                return ::testing::AssertionFailure() << "jackd -n " << name << " did not come up: " << LastLine(log);
            std::this_thread::sleep_for(1s);
        }
        if (!jackd)
            return ::testing::AssertionFailure()
                   << "no JACK server for the test: libjack's table of servers stayed full (" << name << ")";
        sequencer = std::make_unique<Child>(
            std::vector<std::string>{"jack_midiseq", "quomseq-" + tag, "4800", "0", "60", "2400"}, name);
        dump = std::make_unique<Child>(std::vector<std::string>{"jack_midi_dump", "quomdump-" + tag}, name, DumpLog());
        const bool ready = WaitUntil([&] {
            Child lsp({"sh", "-c", "jack_lsp -s \"$0\" | grep -qx \"$1\" && jack_lsp -s \"$0\" | grep -qx \"$2\"",
                       name, Sequencer(), Dump()},
                      name);
            return lsp.WaitExit(30s) == 0;
        });
        if (!ready)
            return ::testing::AssertionFailure() << "the MIDI clients on " << name << " did not come up";
        return ::testing::AssertionSuccess();
    }
    // Stops the server's process (SIGSTOP), so that every request to it
    // hangs, and lets it go on (SIGCONT).
    void Pause() { jackd->Signal(SIGSTOP); }
    void Resume() { jackd->Signal(SIGCONT); }
    // Stops the server as a crash (SIGKILL) or as its user (SIGTERM) does.
    void Stop(int signal)
    {
        if (jackd)
            jackd->Stop(signal);
        jackd.reset();
        sequencer.reset();
        dump.reset();
    }

private:
    static std::string PoolName(int slot)
    {
        // Held until the process ends; the servers inherit the locks.
        static jacktest::PooledServerName names[2];
        return names[slot].Name();
    }

    std::unique_ptr<Child> jackd;
    std::unique_ptr<Child> sequencer;
    std::unique_ptr<Child> dump;
};

// The ports of a server, one a line, as jack_lsp lists them. libjack names
// a client's socket after the client alone, so a jack_lsp of another
// program at the same moment, on any server, may make this one fail: it is
// asked again.
inline std::string PortsOf(const std::string& server, bool connections = false)
{
    const std::string list = ::testing::TempDir() + "ports-" + server + ".txt";
    WaitUntil([&] {
        std::vector<std::string> words{"jack_lsp", "-s", server};
        if (connections)
            words.emplace_back("-c");
        Child lsp(words, server, list);
        return lsp.WaitExit(30s) == 0;
    });
    return ReadFile(list);
}

// Client names of this process's own: libjack names a client's socket
// after the client alone, so two programs with clients of the same name,
// even on two servers, trouble each other.
inline std::string OwnClientName(const std::string& base) { return base + "-" + std::to_string(getpid()); }

// jackd and the example clients the tests run.
inline bool HaveJack()
{
    Child probe({"sh", "-c", "command -v jackd && command -v jack_lsp && command -v jack_midiseq && "
                             "command -v jack_midi_dump"},
                "none");
    return probe.WaitExit(30s) == 0;
}

// How many rounds each row runs: QUOM_JACK_SERVER_ROUNDS, else byDefault.
inline int Rounds(int byDefault)
{
    const char* rounds = std::getenv("QUOM_JACK_SERVER_ROUNDS");
    return rounds ? std::max(1, std::atoi(rounds)) : byDefault;
}

}  // namespace jackserver

// In a test body: skips without jackd and its example clients, and fails
// when the suite said they are there.
#define JACKSERVER_NEEDS_JACK()                                                                      \
    do {                                                                                             \
        if (!jackserver::HaveJack()) {                                                               \
            if (std::getenv("QUOM_JACK_RUNNING"))                                                    \
                FAIL() << "QUOM_JACK_RUNNING is set but jackd or its example clients are missing";   \
            GTEST_SKIP() << "jackd, jack_lsp, jack_midiseq and jack_midi_dump are needed";           \
        }                                                                                            \
    } while (false)
