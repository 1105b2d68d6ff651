// The studio's JACK clients, the audio driver's and the MIDI ports', while
// the servers under them stop, come back and change: two servers of this
// test's own (A and B, dummy backends), the real JACK driver loaded by the
// driver host as the studio loads it, and a MIDI input and output on JACK
// open on a sequencer and a dump client (jackd's example programs, run as
// processes of their own on each server). Each row of the table runs its
// steps many times; after every round the driver plays again, and the MIDI
// input hears the sequencer of the server the studio is on.
//
// The test never opens a JACK client of its own: all of the process's
// clients are the studio's, as in the studio. Whether a server answers is
// asked through jack_lsp.
#include "support/FakeDrivers.h"

#include "driverhost/AudioDriverHost.h"

#include <platform/MidiDevices.h>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

namespace {

using hosttest::MemorySettings;
using namespace std::chrono_literals;

// Polls a condition that another process or thread makes true.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s)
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

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Whether the server answers, asked by jack_lsp (a process of its own).
bool Answers(const std::string& server)
{
    Child lsp({"jack_lsp", "-s", server}, server);
    return lsp.WaitExit(30s) == 0;
}

// A dummy JACK server of this test's own, with a MIDI sequencer and a MIDI
// dump client of the same names on every server.
class Server {
public:
    Server(std::string name, std::string tag) : name(std::move(name)), tag(std::move(tag)) {}

    const std::string name;
    const std::string tag;  // names the sequencer and the dump

    std::string Sequencer() const { return "quomseq-" + tag + ":out"; }
    std::string Dump() const { return "quomdump-" + tag + ":input"; }

    // Starts the server and its two clients and waits until they are there.
    // libjack's table holds eight servers: other test programs' servers
    // leave a place as they end.
    ::testing::AssertionResult Start()
    {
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
                return ::testing::AssertionFailure() << "jackd -n " << name << " did not come up:\n"
                                                     << ReadFile(log);
            std::this_thread::sleep_for(1s);
        }
        if (!jackd)
            return ::testing::AssertionFailure() << "no place for jackd -n " << name;
        sequencer = std::make_unique<Child>(
            std::vector<std::string>{"jack_midiseq", "quomseq-" + tag, "4800", "0", "60", "2400"}, name);
        dump = std::make_unique<Child>(std::vector<std::string>{"jack_midi_dump", "quomdump-" + tag}, name);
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
    std::unique_ptr<Child> jackd;
    std::unique_ptr<Child> sequencer;
    std::unique_ptr<Child> dump;
};

// A sine-ish square at a low level, and how often the driver asked.
float toneBlock[2 * MaxAudioBlockFrames];
std::atomic<long> audioCalls{0};
float* ToneCallback(int* frames)
{
    *frames = std::min(*frames, MaxAudioBlockFrames);
    audioCalls.fetch_add(1, std::memory_order_relaxed);
    return toneBlock;
}

// The studio's side: the driver host on the JACK driver, a MIDI input on
// the sequencer and a MIDI output into the dump of the server it is on.
class Studio {
public:
    explicit Studio(const std::string& server)
        : settings("[Settings]\nAudioDriver=JACK\n[JACK]\nServer=" + server + "\nConnectPorts=0\n"),
          host(*settings.settings, nullptr, &ToneCallback, {&notify, nullptr})
    {
    }

    ::testing::AssertionResult Start(const Server& on)
    {
        if (host.InitAudioDrivers(QUOM_DRIVER_DIR) != AudioDriverStart::Ready)
            return ::testing::AssertionFailure() << "no driver";
        std::string error;
        in = platform::CreateMidiIn(platform::MidiBackend::Jack, "QuomServerTest", error);
        if (!in)
            return ::testing::AssertionFailure() << "MIDI input: " << error;
        out = platform::CreateMidiOut(platform::MidiBackend::Jack, "QuomServerTest", error);
        if (!out)
            return ::testing::AssertionFailure() << "MIDI output: " << error;
        if (!in->OpenByName(on.Sequencer(), [this](std::uint8_t, std::uint8_t, std::uint8_t) { ++heard; }))
            return ::testing::AssertionFailure() << "MIDI input: " << in->LastError();
        if (!out->OpenByName(on.Dump()))
            return ::testing::AssertionFailure() << "MIDI output: " << out->LastError();
        return ::testing::AssertionSuccess();
    }

    // Preferences > Wave Output > Config with another server, then OK.
    void Configure(const std::string& server)
    {
        settings.settings->WriteString("JACK", "Server", server);
        host.Configure();
    }

    // The driver plays (its play position moves on), the MIDI input hears
    // the sequencer and the output sends.
    ::testing::AssertionResult Works()
    {
        const int played = host.PlayPosition();
        if (!WaitUntil([&] { return host.PlayPosition() - played >= 4800; }))
            return ::testing::AssertionFailure() << "no sound: the play position stays at " << played;
        const int before = heard.load();
        if (!WaitUntil([&] { return heard.load() >= before + 2; }))
            return ::testing::AssertionFailure() << "the MIDI input hears nothing: " << in->LastError();
        if (!out->IsOpen() || !out->Send(0x00403c90u))
            return ::testing::AssertionFailure() << "the MIDI output does not send: " << out->LastError();
        return ::testing::AssertionSuccess();
    }

    // Waits for the driver's word that the server stopped.
    ::testing::AssertionResult ToldServerStopped()
    {
        const bool told = WaitUntil([&] {
            const std::vector<std::string> messages = notify.Texts();
            return std::count(messages.begin(), messages.end(), "JACK: the server stopped") > stopsSeen;
        });
        if (!told)
            return ::testing::AssertionFailure() << "\"JACK: the server stopped\" was not shown";
        ++stopsSeen;
        return ::testing::AssertionSuccess();
    }

private:
    RecordingNotify notify;
    MemorySettings settings;
    CAudioDriverHost host;
    std::unique_ptr<platform::MidiIn> in;
    std::unique_ptr<platform::MidiOut> out;
    std::atomic<int> heard{0};
    long stopsSeen = 0;
};

int Rounds()
{
    const char* rounds = std::getenv("QUOM_JACK_SERVER_ROUNDS");
    return rounds ? std::max(1, std::atoi(rounds)) : 3;
}

enum class Row { KilledWhilePlaying, StoppedWhileIdleAfterASwitch, RestartedAndReconfigured, SwitchedAToBToA };

struct Case {
    Row row;
    const char* name;
};

class JackServerChange : public ::testing::TestWithParam<Case> {
protected:
    static bool HaveJack()
    {
        Child probe({"sh", "-c", "command -v jackd && command -v jack_lsp && command -v jack_midiseq && "
                                 "command -v jack_midi_dump"},
                    "none");
        return probe.WaitExit(30s) == 0;
    }
};

TEST_P(JackServerChange, TheStudioSurvivesEveryRoundWithSoundBack)
{
    if (!HaveJack()) {
        if (std::getenv("QUOM_JACK_RUNNING"))
            FAIL() << "QUOM_JACK_RUNNING is set but jackd or its example clients are missing";
        GTEST_SKIP() << "jackd, jack_lsp, jack_midiseq and jack_midi_dump are needed";
    }
    const std::string pid = std::to_string(getpid());
    Server a("quom-server-a-" + pid, pid);
    Server b("quom-server-b-" + pid, pid);
    // Server "" (the default one) is A, as the studio's default server.
    setenv("JACK_DEFAULT_SERVER", a.name.c_str(), 1);
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());

    Studio studio(a.name);
    ASSERT_TRUE(studio.Start(a));
    ASSERT_TRUE(studio.Works());

    const Row row = GetParam().row;
    for (int round = 0; round < Rounds(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        switch (row) {
        case Row::KilledWhilePlaying:
            // The server dies under a playing studio; it comes back, and
            // Config > OK takes it again.
            a.Stop(SIGKILL);
            ASSERT_TRUE(studio.ToldServerStopped());
            ASSERT_TRUE(a.Start());
            studio.Configure(a.name);
            break;
        case Row::StoppedWhileIdleAfterASwitch:
            // On A, to B through Config, then B stops while nobody does a
            // thing; later B is back and Config takes it.
            studio.Configure(b.name);
            ASSERT_TRUE(studio.Works());
            b.Stop(SIGTERM);
            ASSERT_TRUE(studio.ToldServerStopped());
            ASSERT_TRUE(b.Start());
            studio.Configure(b.name);
            ASSERT_TRUE(studio.Works());
            studio.Configure(a.name);
            break;
        case Row::RestartedAndReconfigured:
            // On B, B stops and starts again, then Config with the server
            // cleared (the default one, A).
            studio.Configure(b.name);
            ASSERT_TRUE(studio.Works());
            b.Stop(SIGTERM);
            ASSERT_TRUE(studio.ToldServerStopped());
            ASSERT_TRUE(b.Start());
            studio.Configure("");
            break;
        case Row::SwitchedAToBToA:
            studio.Configure(b.name);
            ASSERT_TRUE(studio.Works());
            studio.Configure(a.name);
            break;
        }
        ASSERT_TRUE(studio.Works());
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, JackServerChange,
                         ::testing::Values(Case{Row::KilledWhilePlaying, "KilledWhilePlaying"},
                                           Case{Row::StoppedWhileIdleAfterASwitch, "StoppedWhileIdleAfterASwitch"},
                                           Case{Row::RestartedAndReconfigured, "RestartedAndReconfigured"},
                                           Case{Row::SwitchedAToBToA, "SwitchedAToBToA"}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
