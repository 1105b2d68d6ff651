// The MIDI input on a real JACK MIDI connection: another client's output
// port feeds the input's port; its note-ons and controllers reach the
// machines and the bound parameter. Needs a running JACK server
// (scripts/jack-dummy starts one).
#include "MidiTestSong.h"

#include <RtMidi.h>
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

using namespace miditest;

bool JackAnswers()
{
    jack_status_t status;
    jack_client_t* client = jack_client_open("quom-midi-probe", JackNoStartServer, &status);
    if (!client)
        return false;
    jack_client_close(client);
    return true;
}

template <typename Condition>
bool WaitFor(Condition condition)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(MidiJack, NotesAndControllersFromAnotherClientReachTheSong)
{
    if (!JackAnswers()) {
        if (std::getenv("QUOM_JACK_RUNNING"))
            FAIL() << "QUOM_JACK_RUNNING is set but no JACK server answers";
        GTEST_SKIP() << "no JACK server answers; source scripts/jack-dummy to run this";
    }
    TestSong t;
    CHostMachine* a = t.Probe("a");
    CHostMachine* b = t.Probe("b");
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(ConnectMachines(a, t.Master(), ConnectionPanCentre));

    RtMidiOut keyboard(RtMidi::UNIX_JACK, "QuomKeyboard");
    keyboard.openVirtualPort("keys");

    std::string error;
    std::unique_ptr<platform::MidiIn> port = platform::CreateMidiIn(platform::MidiBackend::Jack, "QuomMidiTest", error);
    ASSERT_TRUE(port) << error;
    CMidiInput input(std::move(port), &t.song);
    std::vector<std::string> names = input.DeviceNames();
    auto keys = std::find_if(names.begin(), names.end(),
                             [](const std::string& n) { return n.find("QuomKeyboard:keys") != std::string::npos; });
    ASSERT_NE(keys, names.end());
    ASSERT_TRUE(input.OpenByName(*keys)) << input.LastError();
    ASSERT_TRUE(input.BindController(MidiControllerBinding{2, 7, "Volume"}, a, ParameterGroupGlobal, 0, 0));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // let JACK connect the ports

    const unsigned char noteOn[] = {0x92, 64, 99};
    const unsigned char controller[] = {0xB2, 7, 64};
    keyboard.sendMessage(noteOn, 3);
    keyboard.sendMessage(controller, 3);

    auto keysOf = [&](CHostMachine* m) {
        // The keys are written under the song lock.
        EXPECT_TRUE(t.song.Lock());
        std::vector<MidiKey> got = TestSong::ProbeOf(m).keys;
        t.song.Unlock();
        return got;
    };
    ASSERT_TRUE(WaitFor([&] { return keysOf(b).size() == 1; }));
    for (CHostMachine* m : {a, b})
        EXPECT_EQ(keysOf(m), (std::vector<MidiKey>{{2, 64, 99, m}})) << m->GetName();
    ASSERT_TRUE(WaitFor([&] { return a->GetParameterValue(ParameterGroupGlobal, 0, 0) == 128; }));
    t.TickOnce();
    EXPECT_EQ(TestSong::ProbeOf(a).ticks.back()[0], 128);

    input.Close();
    keyboard.sendMessage(noteOn, 3);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(keysOf(b).size(), 1u) << "nothing arrives after Close";
}

}  // namespace
