// The MIDI ports on JACK while the audio plays elsewhere (Silent, or ALSA on
// its null device) and their server stops under them: killed and started
// again, or stopped (SIGSTOP) so that every request to it hangs and goes on
// later. The driver's thread sends through the studio's MIDI output devices
// about every block and the input listens to a sequencer. A killed server
// is told, and once it is back the ports open again by themselves. After
// the fault the MIDI Out page makes its port again (through the calls the
// page uses), the JACK driver is chosen, then the audio goes back, and the
// studio ends. Neither page ever lists the studio's own ports.
//
// Every round ends with the input hearing, the output sending what reaches
// the server's dump, and the driver's thread never held up by a MIDI port:
// it goes on sending while the server is gone, and while the user-interface
// thread is held inside the ports' calls into a stopped server for seconds.
// How long the driver's calls into a port took is measured and printed, but
// not judged by the clock: on a loaded machine (and under the sanitizers)
// a call of a few instructions is preempted, or waits in the kernel for
// memory another thread is mapping, and neither is the port's doing.
#include "JackServerFixture.h"

#include "support/FakeDrivers.h"

#include "driverhost/AudioDriverHost.h"
#include "host/MidiOutDevices.h"

#include <platform/MidiDevices.h>
#include <platform/MidiMessage.h>

#include <gtest/gtest.h>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using hosttest::MemorySettings;
using namespace jackserver;

// What the driver's thread did with the MIDI output devices.
struct SendProbe {
    std::atomic<CMidiOutDevices*> devices{nullptr};
    std::atomic<long> calls{0};
    std::atomic<long> sends{0};
    std::atomic<long> sent{0};
    std::atomic<long> overOneMs{0};
    std::atomic<long long> longestNs{0};
    long long lastSendNs = 0;  // the driver's thread's own
};
SendProbe probe;
float silentBlock[2 * MaxAudioBlockFrames];

long long Nanos(clockid_t clock)
{
    timespec at{};
    clock_gettime(clock, &at);
    return at.tv_sec * 1'000'000'000LL + at.tv_nsec;
}

void RaiseTo(std::atomic<long long>& longest, long long value)
{
    long long seen = longest.load();
    while (value > seen && !longest.compare_exchange_weak(seen, value)) {
    }
}

// The driver's callback: a note-on to device 0 about every block at the
// audio rate (an ALSA null device asks for blocks as fast as it can), in the
// way machines send, never waiting for the device.
float* SendingCallback(int* frames)
{
    *frames = std::min(*frames, MaxAudioBlockFrames);
    probe.calls.fetch_add(1);
    CMidiOutDevices* devices = probe.devices.load();
    const long long now = Nanos(CLOCK_MONOTONIC);
    if (devices == nullptr || now - probe.lastSendNs < 2'000'000)
        return silentBlock;
    probe.lastSendNs = now;
    const long long start = Nanos(CLOCK_MONOTONIC);
    const CMidiOutDevices::SendResult result = devices->Send(0, platform::PackMidiMessage(0x90, 60, 64), false);
    const long long took = Nanos(CLOCK_MONOTONIC) - start;
    RaiseTo(probe.longestNs, took);
    if (took >= 1'000'000)
        probe.overOneMs.fetch_add(1);
    probe.sends.fetch_add(1);
    if (result == CMidiOutDevices::SendResult::Sent)
        probe.sent.fetch_add(1);
    return silentBlock;
}

int IndexOf(const CAudioDriverHost& host, const std::string& name)
{
    for (std::size_t i = 0; i < host.Drivers().size(); ++i)
        if (host.Drivers()[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// The studio's side: the driver host on the audio driver of the row, a
// MIDI input on the sequencer and the MIDI output device 0 into the dump of
// the server, both on JACK.
class Studio {
public:
    Studio(const std::string& audio, const Server& on)
        : audio(audio), server(on),
          settings("[Settings]\nAudioDriver=" + audio + "\n[JACK]\nServer=" + on.name +
                   "\nConnectPorts=0\nClientName=" + audioName + "\n"),
          host(*settings.settings, nullptr, &SendingCallback, {&notify, nullptr})
    {
    }
    ~Studio()
    {
        // The exit: the MIDI input closes, the driver's thread stops
        // sending, the driver goes, then the MIDI output devices.
        in.reset();
        probe.devices.store(nullptr);
    }

    ::testing::AssertionResult Start()
    {
        if (host.InitAudioDrivers(QUOM_DRIVER_DIR) != AudioDriverStart::Ready ||
            host.Drivers()[static_cast<std::size_t>(host.CurrentIndex())].name != audio)
            return ::testing::AssertionFailure() << "no " << audio << " driver";
        std::string error;
        in = platform::CreateMidiIn(platform::MidiBackend::Jack, midiName, error);
        if (!in)
            return ::testing::AssertionFailure() << "MIDI input: " << error;
        if (!in->OpenByName(server.Sequencer(), [this](std::uint8_t, std::uint8_t, std::uint8_t) { ++heard; }))
            return ::testing::AssertionFailure() << "MIDI input: " << in->LastError();
        probe.devices.store(&devices);
        return MakeOutputAgain();
    }

    // Both pages' lists: the server's other programs' ports (the sequencer,
    // the dump), never the studio's own.
    ::testing::AssertionResult ListsOthersPorts()
    {
        std::string error;
        std::unique_ptr<platform::MidiOut> lister =
            platform::CreateMidiOut(platform::MidiBackend::Jack, midiName, error);
        if (!lister)
            return ::testing::AssertionFailure() << "MIDI output: " << error;
        const std::vector<std::string> outputs = lister->PortNames();
        const std::vector<std::string> inputs = in->PortNames();
        for (const std::vector<std::string>* list : {&outputs, &inputs})
            for (const std::string& name : *list)
                if (name.rfind(midiName, 0) == 0)
                    return ::testing::AssertionFailure() << "the studio's own port " << name << " is offered";
        if (std::find(outputs.begin(), outputs.end(), server.Dump()) == outputs.end())
            return ::testing::AssertionFailure() << "the MIDI Out page does not list " << server.Dump();
        if (std::find(inputs.begin(), inputs.end(), server.Sequencer()) == inputs.end())
            return ::testing::AssertionFailure() << "the MIDI Input page does not list " << server.Sequencer();
        return ::testing::AssertionSuccess();
    }

    // The MIDI Out page: its list of the system's output ports (a port made
    // for the listing alone), then its Apply with device 0 unticked and
    // another Apply with it ticked again: the open port closes and a new
    // one opens on the dump. Without the list the device number of the last
    // one is ticked.
    ::testing::AssertionResult MakeOutputAgain(bool list = true)
    {
        std::string error;
        if (list) {
            index = -1;
            if (auto lister = platform::CreateMidiOut(platform::MidiBackend::Jack, midiName, error)) {
                const std::vector<std::string> names = lister->PortNames();
                const auto found = std::find(names.begin(), names.end(), server.Dump());
                if (found != names.end())
                    index = static_cast<int>(found - names.begin());
            }
        }
        if (std::unique_ptr<platform::MidiOut> old = devices.Replace(0, nullptr))
            old->Close();
        if (index < 0)
            return ::testing::AssertionFailure() << "the MIDI Out page does not list the dump: " << error;
        std::unique_ptr<platform::MidiOut> port =
            platform::CreateMidiOut(platform::MidiBackend::Jack, midiName, error);
        if (!port)
            return ::testing::AssertionFailure() << "MIDI output: " << error;
        if (!port->Open(static_cast<unsigned>(index)))
            return ::testing::AssertionFailure() << "MIDI output: " << port->LastError();
        devices.Replace(0, std::move(port));
        return ::testing::AssertionSuccess();
    }

    // Preferences > Wave Output: another driver.
    ::testing::AssertionResult Choose(const std::string& driver)
    {
        const int index = IndexOf(host, driver);
        if (index < 0 || !host.Switch(index, nullptr))
            return ::testing::AssertionFailure() << "cannot switch to " << driver;
        return ::testing::AssertionSuccess();
    }

    // The driver calls back, the input hears the sequencer, and the output
    // sends what reaches the dump.
    ::testing::AssertionResult Works()
    {
        const long calls = probe.calls.load();
        if (!WaitUntil([&] { return probe.calls.load() >= calls + 20; }))
            return ::testing::AssertionFailure() << "the driver's thread stopped calling back";
        const int before = heard.load();
        if (!WaitUntil([&] { return heard.load() >= before + 2; }))
            return ::testing::AssertionFailure() << "the MIDI input hears nothing: " << in->LastError();
        const long sent = probe.sent.load();
        const std::size_t dumped = ReadFile(server.DumpLog()).size();
        if (!WaitUntil([&] { return probe.sent.load() >= sent + 20; }))
            return ::testing::AssertionFailure() << "the MIDI output takes nothing";
        const long sentBefore = probe.sent.load();
        if (!WaitUntil([&] { return ReadFile(server.DumpLog()).size() > dumped; })) {
            std::string told;
            for (const std::string& text : notify.Texts())
                told += text + "\n";
            return ::testing::AssertionFailure()
                   << "nothing the MIDI output sent reaches the server (" << probe.sent.load() - sentBefore
                   << " sent meanwhile); connections:\n"
                   << PortsOf(server.name, true) << "told:\n"
                   << told;
        }
        return ::testing::AssertionSuccess();
    }

    // The driver's thread goes on calling back (and sending) while the
    // server is away.
    ::testing::AssertionResult KeepsCallingBack()
    {
        const long sends = probe.sends.load();
        if (!WaitUntil([&] { return probe.sends.load() >= sends + 50; }))
            return ::testing::AssertionFailure() << "the driver's thread is held up in a MIDI port";
        return ::testing::AssertionSuccess();
    }

    // What the MIDI Out page does (MakeOutputAgain without the list) on a
    // thread standing for the user-interface thread: it comes back, and
    // the driver's thread went on sending while it was held in the ports.
    ::testing::AssertionResult SendsGoOnWhileTheApplyIsHeld(bool& made)
    {
        std::atomic<bool> done{false};
        const long sends = probe.sends.load();
        bool sentMeanwhile = false;
        std::thread ui([&] {
            made = bool(MakeOutputAgain(false));
            done.store(true);
        });
        WaitUntil([&] { return done.load() || probe.sends.load() >= sends + 50; }, 120s);
        sentMeanwhile = !done.load() && probe.sends.load() >= sends + 50;
        const bool returned = WaitUntil([&] { return done.load(); }, 120s);
        ui.join();
        if (!returned)
            return ::testing::AssertionFailure() << "the MIDI Out page's Apply never came back";
        if (!sentMeanwhile)
            return ::testing::AssertionFailure() << "the driver's thread stopped sending while the Apply was held";
        return ::testing::AssertionSuccess();
    }

    bool Told(const std::string& part) const { return CountTold(part) > 0; }
    int CountTold(const std::string& part) const
    {
        int count = 0;
        for (const std::string& text : notify.Texts())
            if (text.find(part) != std::string::npos)
                ++count;
        return count;
    }
    bool OutputOpen() { return devices.IsOpen(0); }

public:
    const std::string audioName = OwnClientName("Quom");
    const std::string midiName = OwnClientName("QuomMidiStopTest");

private:
    const std::string audio;
    const Server& server;
    RecordingNotify notify;
    MemorySettings settings;
    // Outlives the driver, whose thread sends through it.
    CMidiOutDevices devices;
    CAudioDriverHost host;
    std::unique_ptr<platform::MidiIn> in;
    int index = -1;  // the dump's device number
    std::atomic<int> heard{0};
};

enum class Fault { Killed, Stopped };

struct Case {
    const char* audio;
    Fault fault;
    const char* name;
};

class JackMidiServerStop : public ::testing::TestWithParam<Case> {};

TEST_P(JackMidiServerStop, TheMidiPortsComeBackAndNeverHoldUpTheDriver)
{
    JACKSERVER_NEEDS_JACK();
    const Case row = GetParam();
    probe.sends.store(0);
    probe.overOneMs.store(0);
    probe.longestNs.store(0);
    const std::string pid = std::to_string(getpid());
    Server a(0, pid);
    // Server "" (the default one) is A, as the studio's default server.
    setenv("JACK_DEFAULT_SERVER", a.name.c_str(), 1);
    ASSERT_TRUE(a.Start());
    {
        Studio studio(row.audio, a);
        ASSERT_TRUE(studio.Start());
        ASSERT_TRUE(studio.Works());
        ASSERT_TRUE(studio.ListsOthersPorts());
        const std::string stopped = "MIDI: the JACK server \"" + a.name + "\" stopped";
        const std::string dropped = "MIDI: the MIDI output on JACK dropped ";
        // A round of a stopped server waits out the limits of the calls that
        // hang: one by default.
        const int rounds = Rounds(row.fault == Fault::Killed ? 2 : 1);
        for (int round = 0; round < rounds; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            if (row.fault == Fault::Killed) {
                const int toldBefore = studio.CountTold(stopped);
                a.Stop(SIGKILL);
                // The ports heard their server go: the output no longer says
                // it is open, the driver's thread is never held up, and the
                // user is told.
                ASSERT_TRUE(WaitUntil([&] { return !studio.OutputOpen(); }));
                ASSERT_TRUE(studio.KeepsCallingBack());
                ASSERT_TRUE(WaitUntil([&] { return studio.CountTold(stopped) > toldBefore; }));
                ASSERT_TRUE(a.Start());
                // A server of that name is back: without an Apply or a
                // change of audio driver, the chosen ports are open again,
                // the input hears and the output sends, and the pages list
                // the server's ports.
                ASSERT_TRUE(WaitUntil([&] { return studio.OutputOpen(); }, 60s));
                ASSERT_TRUE(studio.Works());
                ASSERT_TRUE(studio.ListsOthersPorts());
                EXPECT_EQ(studio.CountTold(stopped), toldBefore + 1);
                // A client of the killed server had nothing to wait for.
                EXPECT_FALSE(studio.Told("did not close")) << "a client of the killed server kept the others waiting";
                ASSERT_TRUE(studio.MakeOutputAgain());
            } else {
                const int droppedBefore = studio.CountTold(dropped);
                a.Pause();
                ASSERT_TRUE(studio.KeepsCallingBack());
                // No cycle drains the output's queue: once it is full, the
                // user is told how many messages were dropped, once.
                ASSERT_TRUE(WaitUntil([&] { return studio.CountTold(dropped) > droppedBefore; }, 60s));
                EXPECT_EQ(studio.CountTold(dropped), droppedBefore + 1);
                // The old port's disconnection and close hang in libjack:
                // the page's Applies come back, the user is told, and no
                // client opens beside the calls still in libjack.
                bool made = true;
                EXPECT_TRUE(studio.SendsGoOnWhileTheApplyIsHeld(made));
                EXPECT_FALSE(made);
                EXPECT_TRUE(studio.Told("MIDI: a port's JACK client"));
                ASSERT_TRUE(studio.KeepsCallingBack());
                a.Resume();
                ASSERT_TRUE(WaitUntil([&] { return bool(studio.MakeOutputAgain()); }, 120s));
            }
            ASSERT_TRUE(studio.Works());
            ASSERT_TRUE(studio.Choose("JACK"));
            ASSERT_TRUE(studio.Works());
            // The MIDI ports' clients never take the audio client's name.
            const std::string ports = PortsOf(a.name);
            EXPECT_NE(ports.find(studio.audioName + ":out_left\n"), std::string::npos) << ports;
            EXPECT_EQ(ports.find(studio.audioName + "-0"), std::string::npos) << ports;
            ASSERT_TRUE(studio.Choose(row.audio));
            ASSERT_TRUE(studio.Works());
        }
    }
    std::printf("%ld sends from the driver's thread; the longest took %.3f ms, %ld took 1 ms or more\n",
                probe.sends.load(), static_cast<double>(probe.longestNs.load()) / 1e6, probe.overOneMs.load());
    a.Stop(SIGTERM);
}

INSTANTIATE_TEST_SUITE_P(Rows, JackMidiServerStop,
                         ::testing::Values(Case{"Silent", Fault::Killed, "SilentServerKilled"},
                                           Case{"ALSA", Fault::Killed, "AlsaServerKilled"},
                                           Case{"Silent", Fault::Stopped, "SilentServerStopped"},
                                           Case{"ALSA", Fault::Stopped, "AlsaServerStopped"}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
