// Values written from another thread while the player ticks: each value is
// taken exactly once, none is lost and no word arrives half-written.
#include "ParamProbe.h"

#include "params/ValueRow.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace testgraph;
using namespace testparams;

namespace {

// The high byte mirrors the low one, so a torn word shows.
int Tagged(int n) { return (n & 0x7F) | ((n & 0x7F) ^ 0x5A) << 8; }
bool IsTagged(int word) { return ((word >> 8) & 0xFF) == ((word & 0x7F) ^ 0x5A) && (word & 0x80) == 0; }

struct Counter : ParamProbe {
    std::atomic<int> lastSeen{-1};
    std::atomic<int> torn{0};
    int seenCount[128] = {};
    void Tick() override
    {
        int word = ReadRowWord(global + 1);
        if (word == 0xFFFF)
            return;
        if (!IsTagged(word))
            torn.fetch_add(1);
        ++seenCount[word & 0x7F];
        lastSeen.store(word & 0x7F);
    }
};

TEST(ParameterThreading, ValuesFromAnotherThreadArriveOnceAndWhole)
{
    TestSong song;
    CMachineType type = probeType;
    type.create = [] { return static_cast<CMachinePlugin*>(new Counter); };
    CHostMachine* machine = song.Add(type, "probe");
    ASSERT_NE(machine, nullptr);
    ASSERT_TRUE(ConnectMachines(machine, song.master, ConnectionPanCentre));
    Counter& probe = TestSong::Probe<Counter>(machine);

    std::atomic<bool> stop{false};
    std::thread player([&] {
        while (!stop.load()) {
            if (song.LockForPlayer()) {
                song.TickOnce();
                song.Unlock();
            }
        }
    });

    // Hand-shake: each value is written once and must be seen once.
    constexpr int Values = 100;
    bool delivered = true;
    for (int n = 0; n < Values && delivered; ++n) {
        machine->SetParameterValue(ParameterGroupGlobal, 0, 1, Tagged(n));
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (probe.lastSeen.load() != n) {
            if (std::chrono::steady_clock::now() > deadline) {
                delivered = false;
                break;
            }
            std::this_thread::yield();
        }
    }
    int onceEach = 0;
    for (int n = 0; n < Values; ++n)
        onceEach += probe.seenCount[n] == 1;
    EXPECT_EQ(onceEach, Values);
    // Free run: writes as fast as possible while the player ticks.
    for (int n = 0; n < 20000; ++n)
        machine->SetParameterValue(ParameterGroupGlobal, 0, 1, Tagged(n % 100));
    machine->SetParameterValue(ParameterGroupGlobal, 0, 1, Tagged(127));
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (probe.lastSeen.load() != 127 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    stop = true;
    player.join();

    EXPECT_TRUE(delivered);
    EXPECT_EQ(probe.lastSeen.load(), 127);
    EXPECT_EQ(probe.torn.load(), 0);
    EXPECT_EQ(probe.seenCount[127], 1);
}

}  // namespace
