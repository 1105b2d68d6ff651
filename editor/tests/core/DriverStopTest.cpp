// A driver whose server goes away while the song plays: the test starts a
// JACK server of its own (a name of its own, the dummy backend), plays
// through the JACK driver on it and kills the server. The user is told, a
// stop that waits for the player ends within its bound though no callback
// comes any more, the studio goes on, and a new server with the
// preferences' Apply brings the sound back. libjack serves one server per
// process: every client of this binary goes to the test's own.
#include "JackTestSupport.h"
#include "SessionTestSupport.h"
#include "WaitUntil.h"

#include <driverhost/AudioDriverHost.h>

#include <core/prefs/PreferenceEdits.h>

#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// jackd -n name on the dummy backend, as a child of the test.
class PrivateJackServer {
public:
    explicit PrivateJackServer(const std::string& name) : name(name) {}
    ~PrivateJackServer() { Stop(SIGTERM); }
    PrivateJackServer(const PrivateJackServer&) = delete;
    PrivateJackServer& operator=(const PrivateJackServer&) = delete;

    // Starts the server and waits until it answers. The test asks through
    // jack_lsp, in a process of its own: a client of this process on the new
    // server would take over libjack's view of the server from the driver's
    // client of the old one, which the driver has still to close. A server
    // that ends at once is started again: libjack's table of servers holds
    // eight, and other test programs' servers leave it as they end.
    bool Start()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        do {
            pid = Spawn({"jackd", "-n", name, "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256"});
            if (pid <= 0)
                return false;
            const bool answered = WaitUntil([&] {
                if (Exited())
                    return true;
                const pid_t ask = Spawn({"jack_lsp", "-s", name});
                int status = 0;
                return ask > 0 && waitpid(ask, &status, 0) == ask && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            });
            if (!Exited())
                return answered;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    // The way a crash or the user ends it: no goodbye to its clients.
    void Kill() { Stop(SIGKILL); }

private:
    // The program with its output thrown away; -1 when it did not start.
    static pid_t Spawn(std::vector<std::string> args)
    {
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t child = -1;
        const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return spawned == 0 ? child : -1;
    }
    bool Exited()
    {
        int status = 0;
        if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid)
            pid = -1;
        return pid <= 0;
    }
    void Stop(int signal)
    {
        if (pid <= 0)
            return;
        kill(pid, signal);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
    }

    std::string name;
    pid_t pid = -1;
};

bool JackdThere() { return std::system("command -v jackd >/dev/null 2>&1 && command -v jack_lsp >/dev/null 2>&1") == 0; }

bool Told(RecordedMessages& messages, const std::string& text)
{
    std::lock_guard hold(messages.guard);
    return std::find(messages.texts.begin(), messages.texts.end(), text) != messages.texts.end();
}

TEST(DriverStop, TheJackServerGoingAwayIsToldAndANewOneBringsTheSoundBack)
{
    if (!JackdThere())
        GTEST_SKIP() << "no jackd and jack_lsp to start and ask a server of the test's own";
    const std::string server = jacktest::OwnName("quom-stop-server");
    // Whatever opens a client without a server name reaches this one too.
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    PrivateJackServer jack(server);
    ASSERT_TRUE(jack.Start()) << "jackd -n " << server << " did not come up";

    RecordedMessages messages;
    platform::Settings settings{std::make_unique<platform::MemorySettingsStorage>(
        "[Settings]\nAudioDriver=JACK\n[JACK]\nServer=" + server + "\nClientName=" +
        jacktest::OwnName("quom-stop-player") + "\nConnectPorts=0\n")};
    CMachineTypeRegistry types;
    SongSessionSetup setup;
    setup.settings = &settings;
    setup.messages = &messages;
    setup.machineTypes = &types;
    auto session = std::make_unique<CSongSession>(setup);
    ASSERT_EQ(session->StartAudioDriver(std::string(EDITOR_TEST_PROGRAM) + "/WaveOutput"), AudioDriverStart::Ready);
    session->LoadMachineTypes(EDITOR_TEST_PROGRAM);
    session->CreateSong();
    const CMachineType* noise = types.FindMachineType("Test Noise");
    ASSERT_NE(noise, nullptr);
    CHostMachine* machine = session->Machines().AddMachine(*noise, "Noise", 0.0f, 0.0f);
    ASSERT_TRUE(session->Machines().Connect(machine, session->Song().Machines().front(), 16384));
    session->Transport().Play();
    CAudioDriverHost& drivers = *session->Drivers();
    // The server takes the frames: the driver plays.
    const auto playing = [&] {
        const int from = drivers.PlayPosition();
        return WaitUntil([&] { return drivers.PlayPosition() - from > 48000 / 4; });
    };
    ASSERT_TRUE(playing());

    jack.Kill();
    EXPECT_TRUE(WaitUntil([&] { return Told(messages, "JACK: the server stopped"); }));
    // No callback comes any more: a stop that waits for the player's
    // acknowledgement gives up after its limit (the rest is room for a
    // loaded machine), and the song's lock is there to be had.
    const auto before = std::chrono::steady_clock::now();
    session->Song().Stop(true);
    EXPECT_LT(std::chrono::steady_clock::now() - before, CSong::StopWaitLimit + 20s);
    // The studio goes on: edits, a new song, playing (into no driver).
    CHostMachine* second = session->Machines().AddMachine(*noise, "Noise 2", 10.0f, 10.0f);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(session->Machines().Connect(second, session->Song().Machines().front(), 16384));
    session->Transport().Play();

    // A new server, and Apply on the driver's page with its settings as
    // they are: the driver opens on it and plays again, and nothing more
    // goes wrong.
    ASSERT_TRUE(jack.Start());
    {
        std::lock_guard hold(messages.guard);
        messages.texts.clear();
    }
    CPreferenceEdits& preferences = session->Preferences();
    ASSERT_TRUE(preferences.ConfigureAudioDriver(preferences.CurrentDriverSettings()));
    EXPECT_TRUE(playing());
    {
        std::lock_guard hold(messages.guard);
        EXPECT_EQ(messages.texts, std::vector<std::string>{});
    }
    session.reset();
    types.FreeAll();
}

}  // namespace
