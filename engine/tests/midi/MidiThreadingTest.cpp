// MIDI messages arriving on their own thread while the editor adds, binds
// and removes machines and a player thread ticks the song. Run under the
// thread checker: no race, no use of a removed machine, and every note-on
// reaches the machine that stays.
#include "MidiTestSong.h"

#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>

namespace {

using namespace miditest;

class PlayerLoop {
public:
    explicit PlayerLoop(TestSong& t) : thread([this, &t] {
        while (!done) {
            if (t.song.LockForPlayer()) {
                ++t.song.tickCounter;
                t.song.Tick();
                t.Master()->TickTree();
                t.song.Unlock();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    })
    {
    }
    ~PlayerLoop()
    {
        done = true;
        thread.join();
    }

private:
    std::atomic<bool> done{false};
    std::thread thread;
};

std::atomic<int> hookCalls{0};
void CountingHook(int, int, int) { ++hookCalls; }

TEST(MidiThreading, MessagesArriveWhileMachinesComeAndGo)
{
    TestSong t;
    CHostMachine* keep = t.Probe("keep");
    ASSERT_NE(keep, nullptr);
    ASSERT_TRUE(ConnectMachines(keep, t.Master(), ConnectionPanCentre));
    FakeInput midi{&t.song};
    ASSERT_TRUE(midi.input.Open(0));
    const MidiControllerBinding level{0, 1, "Level"};
    ASSERT_TRUE(midi.input.BindController(level, keep, ParameterGroupGlobal, 0, 0));

    PlayerLoop player(t);
    std::atomic<bool> editing{true};
    int noteOns = 0;
    std::thread feeding([&] {
        for (; editing || noteOns < 1000; ++noteOns) {
            midi.port->Deliver(0x90, static_cast<uint8_t>(noteOns % 128), 100);
            midi.port->Deliver(0xB0, 1, static_cast<uint8_t>(noteOns % 128));
            // Stays well inside the queue, and keeps the input's holds of
            // the song lock (a batch each) short on a loaded machine.
            if (noteOns % 16 == 15)
                midi.input.WaitUntilHandled(std::chrono::seconds(10));
        }
    });
    // Ends the feeding also when an assertion leaves the test early.
    struct Feeder {
        std::atomic<bool>& editing;
        std::thread& thread;
        void Join()
        {
            editing = false;
            if (thread.joinable())
                thread.join();
        }
        ~Feeder() { Join(); }
    } feeder{editing, feeding};

    std::vector<CHostMachine*> dynamic;
    std::mt19937 random(7);
    int named = 0;
    for (int step = 0; step < 600; ++step) {
        switch (random() % 4) {
        case 0:
        case 1: {
            CHostMachine* machine = t.Probe("d" + std::to_string(named++));
            ASSERT_NE(machine, nullptr);
            ConnectMachines(machine, t.Master(), ConnectionPanCentre);
            ASSERT_TRUE(midi.input.BindController(level, machine, ParameterGroupGlobal, 0, 0));
            ASSERT_TRUE(midi.input.BindController(level, t.Master(), ParameterGroupInput,
                                                  static_cast<int>(random() % 4), 0));
            dynamic.push_back(machine);
            break;
        }
        case 2:
            if (!dynamic.empty()) {
                size_t i = random() % dynamic.size();
                ASSERT_TRUE(t.Remove(dynamic[i]));
                dynamic.erase(dynamic.begin() + static_cast<long>(i));
            }
            break;
        case 3:
            midi.input.SetLearnHook(random() % 2 ? &CountingHook : nullptr);
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    feeder.Join();
    ASSERT_TRUE(midi.input.WaitUntilHandled(std::chrono::seconds(10)));
    EXPECT_EQ(TestSong::ProbeOf(keep).keys.size(), static_cast<size_t>(noteOns));
    EXPECT_EQ(midi.input.GetBindings(0, 1).front(), (CMidiBinding{keep, ParameterGroupGlobal, 0, 0}));
    EXPECT_GT(named, 100);
}

TEST(MidiThreading, TheMidiSystemsThreadNeverWaitsForTheSongLock)
{
    TestSong t;
    CHostMachine* keep = t.Probe("keep");
    ASSERT_NE(keep, nullptr);
    FakeInput midi{&t.song};
    ASSERT_TRUE(midi.input.Open(0));

    // While the editor holds the lock, the MIDI system's thread delivers
    // more than the queue holds: each message is queued or dropped at once.
    constexpr int Sent = static_cast<int>(platform::MidiMessageQueue::Capacity) + 500;
    ASSERT_TRUE(t.song.Lock());
    std::thread midiSystem([&] {
        for (int i = 0; i < Sent; ++i)
            midi.port->Deliver(0x90, 60, 100);
    });
    midiSystem.join();
    t.song.Unlock();

    ASSERT_TRUE(midi.input.WaitUntilHandled(std::chrono::seconds(10)));
    size_t got = TestSong::ProbeOf(keep).keys.size();
    EXPECT_GE(got, platform::MidiMessageQueue::Capacity);
    EXPECT_LT(got, static_cast<size_t>(Sent)) << "a full queue drops what comes";
}

}  // namespace
