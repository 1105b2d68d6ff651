// A machine's CPU account while the player adds to it and the CPU monitor
// takes it from another thread: every bit of time is taken exactly once.
#include "support/TestMachines.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace testgraph;

namespace {

TEST(CpuTimingThreading, TimeAddedIsTakenExactlyOnce)
{
    TestSong song;
    CHostMachine* machine = song.Add(song.types.generator, "g");
    constexpr int Adds = 200000;
    std::atomic<bool> done{false};
    std::thread player([&] {
        for (int i = 0; i < Adds; ++i)
            machine->AddCpuTicks(1.0);
        done = true;
    });
    double taken = 0.0;
    while (!done.load())
        taken += machine->TakeCpuTicks();
    player.join();
    taken += machine->TakeCpuTicks();
    EXPECT_EQ(taken, static_cast<double>(Adds));
}

}  // namespace
