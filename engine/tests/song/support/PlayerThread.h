// A player stand-in on its own thread: driver callbacks as the player makes
// them (hold check, the player's lock, hold check again, a tick of the song
// and of the master, then a block pulled from the master's inputs).
#pragma once

#include "hostmachine/HostMachine.h"
#include "song/Song.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace songtest {

class PlayerThread {
public:
    explicit PlayerThread(CSong& song) : song(song), thread([this] { Run(); }) {}
    ~PlayerThread()
    {
        done = true;
        thread.join();
    }

    unsigned Ticks() const { return ticks.load(); }
    unsigned Callbacks() const { return callbacks.load(); }

    void WaitForTicks(unsigned count) const
    {
        WaitUntil([&] { return ticks.load() >= count; });
    }
    void WaitForCallbacks(unsigned more) const
    {
        unsigned target = callbacks.load() + more;
        WaitUntil([&] { return callbacks.load() >= target; });
    }

private:
    template <typename Condition>
    static void WaitUntil(Condition condition)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the player made no progress";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void Run()
    {
        while (!done) {
            Callback();
            ++callbacks;
            // A driver calls back every few milliseconds, not back to back.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    void Callback()
    {
        if (song.PlayerOutputHeld() || !song.LockForPlayer())
            return;
        if (song.PlayerOutputHeld()) {
            song.Unlock();
            return;
        }
        CHostMachine* master = song.Machines().front();
        ++song.tickCounter;
        song.Tick();
        master->TickTree();
        ++song.workCounter;
        for (auto it = master->FirstInput(); it != master->InputsEnd(); ++it) {
            CHostMachine* source = (*it)->source;
            source->RenderOutput(mono, source->IsStereoSource() ? stereo : nullptr, MaxBlockFrames);
        }
        ++ticks;
        song.Unlock();
    }

    CSong& song;
    std::atomic<bool> done{false};
    std::atomic<unsigned> ticks{0};
    std::atomic<unsigned> callbacks{0};
    float mono[MaxBlockFrames] = {};
    float stereo[2 * MaxBlockFrames] = {};
    std::thread thread;
};

}  // namespace songtest
