// A song for driving the player's callback directly: the real master, a few
// in-process machines, and the song's side of the player (tick, hold).
#pragma once

#include "graph/MasterMachine.h"
#include "graph/PluginMachine.h"
#include "player/Playback.h"
#include "player/Player.h"
#include "player/PlayerSong.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace playertest {

// What a machine saw: posInTick at every Tick and every Render.
struct Event {
    char what;  // 'T' tick, 'R' render
    int posInTick;
    int n;
    bool operator==(const Event&) const = default;
};

struct Recorder {
    std::vector<Event> events;
    Recorder() { events.reserve(4096); }
};

// Renders a constant; logs its ticks and renders when a recorder is set.
struct ConstantGenerator : CMachinePlugin {
    float value = 1000.0f;
    Recorder* recorder = nullptr;
    int ticks = 0;
    int renders = 0;
    void Tick() override
    {
        ++ticks;
        if (recorder)
            recorder->events.push_back({'T', timingInfo->posInTick, 0});
    }
    bool Render(float* buffer, int n, int /*mode*/) override
    {
        ++renders;
        if (recorder)
            recorder->events.push_back({'R', timingInfo->posInTick, n});
        for (int i = 0; i < n; ++i)
            buffer[i] = value;
        return true;
    }
};

// Left = input, right = input * -2.
struct StereoEffect : CMachinePlugin {
    bool RenderMonoToStereo(const float* input, float* output, int n, int mode) override
    {
        if (!(mode & RenderModeInputValid))
            return false;
        for (int i = 0; i < n; ++i) {
            output[2 * i] = input[i];
            output[2 * i + 1] = -2.0f * input[i];
        }
        return true;
    }
};

template <typename T>
CMachinePlugin* Create()
{
    return new T;
}

inline CMachineDesc PlainDesc(int kind, int flags = 0)
{
    return CMachineDesc{kind, 12, flags, 0, 0, 0, 0, nullptr, 0, nullptr, "Test", "Test", "Tests", nullptr};
}

class PlayerSong : public CSongGraph, public IPlayerSong {
public:
    // The song keeps a playback state of its own unless services lend one.
    explicit PlayerSong(int sampleRate = 44100, const CSongServices& services = {}) : CSongGraph(services)
    {
        GetPlayback().timing.SetDriverSampleRate(sampleRate);
        master = static_cast<CMasterMachine*>(Add(MasterMachineType()));
    }
    ~PlayerSong() override
    {
        while (!machines.empty()) {
            delete machines.back();
            machines.pop_back();
        }
    }

    CTimingInfo& Timing() { return GetPlayback().timing.info; }

    CHostMachine* Add(const CMachineType& type)
    {
        CHostMachine* machine = CreateHostMachine(*this, type);
        if (machine)
            machines.push_back(machine);
        return machine;
    }
    CHostMachine* AddGenerator(float value = 1000.0f)
    {
        CHostMachine* g = Add(generatorType);
        static_cast<ConstantGenerator*>(g->GetPlugin())->value = value;
        return g;
    }
    static ConstantGenerator& Generator(CHostMachine* machine)
    {
        return *static_cast<ConstantGenerator*>(machine->GetPlugin());
    }

    // The song's tick: every machine's parameter hand-over.
    void Tick() override
    {
        ++songTicks;
        for (CHostMachine* machine : machines) {
            machine->ClearPluginParameters();
            machine->TransferChangedParameters();
        }
    }
    bool OutputHeld() const override { return held.load(); }
    void AcknowledgeHold() override { acknowledged.store(true); }

    // One callback of n frames; the frames answered come back in n.
    float* Callback(CPlayer& player, int& n) { return player.AudioCallback(&n); }

    CMachineDesc generatorDesc = PlainDesc(MachineKindGenerator);
    CMachineDesc stereoDesc = PlainDesc(MachineKindEffect, MachineFlagStereoOutput);
    CMachineType generatorType{MachineKindGenerator, "Constant", nullptr, &generatorDesc, &Create<ConstantGenerator>};
    CMachineType stereoType{MachineKindEffect, "Stereo", nullptr, &stereoDesc, &Create<StereoEffect>};
    CMasterMachine* master = nullptr;
    int songTicks = 0;
    std::atomic<bool> held{false};
    std::atomic<bool> acknowledged{false};
};

// Another thread, an editor, holds the song lock from construction until
// destruction: every player callback meanwhile times out.
class SongLockKeeper {
public:
    explicit SongLockKeeper(CSongGraph& song)
        : thread([this, &song] {
              const bool got = song.Lock();
              std::unique_lock hold(gate);
              locked = true;
              changed.notify_all();
              changed.wait(hold, [&] { return release; });
              hold.unlock();
              if (got)
                  song.Unlock();
          })
    {
        std::unique_lock hold(gate);
        changed.wait(hold, [&] { return locked; });
    }
    ~SongLockKeeper()
    {
        {
            std::lock_guard hold(gate);
            release = true;
        }
        changed.notify_all();
        thread.join();
    }
    SongLockKeeper(const SongLockKeeper&) = delete;
    SongLockKeeper& operator=(const SongLockKeeper&) = delete;

private:
    std::mutex gate;
    std::condition_variable changed;
    bool locked = false;
    bool release = false;
    std::thread thread;  // last: it starts once the rest is made
};

}  // namespace playertest
