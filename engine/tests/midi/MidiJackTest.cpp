// The MIDI input on a real JACK MIDI connection: another client's output
// port feeds the input's port; its note-ons and controllers reach the
// machines and the bound parameter. Needs a running JACK server
// (scripts/jack-dummy starts one).
#include "JackMidiSender.h"
#include "JackTestSupport.h"
#include "MidiTestSong.h"

#include <RtMidi.h>
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace miditest;

TEST(MidiJack, NotesAndControllersFromAnotherClientReachTheSong)
{
    if (!jacktest::ServerAnswers()) {
        if (std::getenv("QUOM_JACK_RUNNING"))
            FAIL() << "QUOM_JACK_RUNNING is set but no JACK server answers";
        GTEST_SKIP() << "no JACK server answers; source scripts/jack-dummy to run this";
    }
    const jacktest::MidiPortsLock portsLock;
    TestSong t;
    CHostMachine* a = t.Probe("a");
    CHostMachine* b = t.Probe("b");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(ConnectMachines(a, t.Master(), ConnectionPanCentre));

    // Names of this process's own: another test process may use the server.
    const std::string keyboardName = jacktest::OwnName("QuomKeyboard");
    const std::string keys = keyboardName + ":keys";
    jacktest::JackMidiSender keyboard(keyboardName, "keys");
    const std::string watcher = jacktest::OwnName("QuomWatch");
    std::atomic<int> watched{0};
    RtMidiIn watch(RtMidi::UNIX_JACK, watcher);
    watch.setCallback([](double, std::vector<unsigned char>*, void* count) { ++*static_cast<std::atomic<int>*>(count); },
                      &watched);
    watch.openVirtualPort("watch");
    jacktest::Observer observer;
    ASSERT_NE(observer.Client(), nullptr);
    ASSERT_EQ(jack_connect(observer.Client(), keys.c_str(), (watcher + ":watch").c_str()), 0);

    std::string error;
    std::unique_ptr<platform::MidiIn> port =
        platform::CreateMidiIn(platform::MidiBackend::Jack, jacktest::OwnName("QuomMidiTest"), error);
    ASSERT_TRUE(port) << error;
    CMidiInput input(std::move(port), &t.song);
    std::vector<std::string> names = input.DeviceNames();
    ASSERT_NE(std::find(names.begin(), names.end(), keys), names.end());
    ASSERT_TRUE(input.OpenByName(keys)) << input.LastError();
    ASSERT_TRUE(input.BindController(MidiControllerBinding{2, 7, "Volume"}, a, ParameterGroupGlobal, 0, 0));
    ASSERT_TRUE(jacktest::WaitUntil(
        [&] { return jack_port_connected(jack_port_by_name(observer.Client(), keys.c_str())) == 2; }));

    auto keysOf = [&](CHostMachine* m) {
        // The keys are written under the song lock.
        EXPECT_TRUE(t.song.Lock());
        std::vector<MidiKey> got = TestSong::ProbeOf(m).keys;
        t.song.Unlock();
        return got;
    };
    // A loaded server may lose a cycle's messages: each attempt sends the
    // note once, and no machine gets it more often than it was sent.
    const unsigned char noteOn[] = {0x92, 64, 99};
    const unsigned char controller[] = {0xB2, 7, 64};
    const int notes = jacktest::SendUntilHeard([&](int) { keyboard.sendMessage(noteOn, 3); },
                                               [&] { return !keysOf(b).empty(); });
    ASSERT_GT(notes, 0);
    const size_t heard = keysOf(b).size();
    for (CHostMachine* m : {a, b}) {
        const std::vector<MidiKey> got = keysOf(m);
        EXPECT_LE(static_cast<int>(got.size()), notes) << m->GetName();
        for (const MidiKey& key : got)
            EXPECT_EQ(key, (MidiKey{2, 64, 99, m})) << m->GetName();
    }
    ASSERT_GT(jacktest::SendUntilHeard([&](int) { keyboard.sendMessage(controller, 3); },
                                       [&] { return a->GetParameterValue(ParameterGroupGlobal, 0, 0) == 128; }),
              0);
    t.TickOnce();
    EXPECT_EQ(TestSong::ProbeOf(a).ticks.back()[0], 128);

    // After Close nothing arrives, though the watcher hears the notes.
    input.Close();
    ASSERT_TRUE(jacktest::WaitUntil(
        [&] { return jack_port_connected(jack_port_by_name(observer.Client(), keys.c_str())) == 1; }));
    const int before = watched.load();
    ASSERT_GT(jacktest::SendUntilHeard([&](int) { keyboard.sendMessage(noteOn, 3); },
                                       [&] { return watched.load() > before; }),
              0);
    EXPECT_EQ(keysOf(b).size(), heard) << "nothing arrives after Close";
}

}  // namespace
