// The studio's JACK clients, the audio driver's and the MIDI ports', while
// the servers under them stop, come back and change: two servers of this
// test's own (A and B, dummy backends), the real JACK driver loaded by the
// driver host as the studio loads it, and a MIDI input and output on JACK
// open on a sequencer and a dump client (jackd's example programs, run as
// processes of their own on each server). Each row of the table runs its
// steps many times; after every round the driver plays again, and the MIDI
// input hears the sequencer of the server the studio is on.
//
// The servers are the fixture's (JackServerFixture.h).
#include "JackServerFixture.h"

#include "support/FakeDrivers.h"

#include "driverhost/AudioDriverHost.h"

#include <platform/MidiDevices.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using hosttest::MemorySettings;
using namespace jackserver;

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
    // The studio starts on a; b is the other server of the test.
    Studio(const std::string& a, const std::string& b)
        : a(a), b(b), on(a),
          settings("[Settings]\nAudioDriver=JACK\n[JACK]\nServer=" + a + "\nConnectPorts=0\nClientName=" + audioName +
                   "\n"),
          host(*settings.settings, nullptr, &ToneCallback, {&notify, nullptr})
    {
    }

    ::testing::AssertionResult Start(const Server& on)
    {
        if (host.InitAudioDrivers(QUOM_DRIVER_DIR) != AudioDriverStart::Ready)
            return ::testing::AssertionFailure() << "no driver";
        std::string error;
        in = platform::CreateMidiIn(platform::MidiBackend::Jack, midiName, error);
        if (!in)
            return ::testing::AssertionFailure() << "MIDI input: " << error;
        out = platform::CreateMidiOut(platform::MidiBackend::Jack, midiName, error);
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
        on = server.empty() ? a : server;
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
        return AllClientsOn(on);
    }

    // Every client of the studio is on server, the audio one under the name
    // it is configured with (JACK would have added "-01" to a name taken),
    // and none stayed on the other server.
    ::testing::AssertionResult AllClientsOn(const std::string& server) const
    {
        const std::string here = PortsOf(server);
        const std::string there = PortsOf(server == a ? b : a);
        if (here.find(audioName + ":out_left\n") == std::string::npos ||
            here.find(audioName + "-0") != std::string::npos)
            return ::testing::AssertionFailure() << "the audio ports are not " << audioName << "'s on " << server
                                                 << ":\n" << here;
        if (here.find(midiName + " MIDI In:in\n") == std::string::npos ||
            here.find(midiName + " MIDI Out:out\n") == std::string::npos)
            return ::testing::AssertionFailure() << "the MIDI ports are not on " << server << ":\n" << here;
        if (there.find(audioName) != std::string::npos || there.find(midiName) != std::string::npos)
            return ::testing::AssertionFailure() << "a client of the studio stayed on the other server:\n" << there;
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
    const std::string audioName = OwnClientName("Quom");
    const std::string midiName = OwnClientName("QuomServerTest");
    const std::string a;
    const std::string b;
    std::string on;  // the server the studio is configured for
    RecordingNotify notify;
    MemorySettings settings;
    CAudioDriverHost host;
    std::unique_ptr<platform::MidiIn> in;
    std::unique_ptr<platform::MidiOut> out;
    std::atomic<int> heard{0};
    long stopsSeen = 0;
};

enum class Row { KilledWhilePlaying, StoppedWhileIdleAfterASwitch, RestartedAndReconfigured, SwitchedAToBToA };

struct Case {
    Row row;
    const char* name;
};

class JackServerChange : public ::testing::TestWithParam<Case> {};

TEST_P(JackServerChange, TheStudioSurvivesEveryRoundWithSoundBack)
{
    JACKSERVER_NEEDS_JACK();
    const std::string pid = std::to_string(getpid());
    Server a(0, pid);
    Server b(1, pid);
    // Server "" (the default one) is A, as the studio's default server.
    setenv("JACK_DEFAULT_SERVER", a.name.c_str(), 1);
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());

    Studio studio(a.name, b.name);
    ASSERT_TRUE(studio.Start(a));
    ASSERT_TRUE(studio.Works());

    const Row row = GetParam().row;
    for (int round = 0; round < Rounds(3); ++round) {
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
