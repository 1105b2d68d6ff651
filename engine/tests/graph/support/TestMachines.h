// In-process machines and a small song for driving the graph in tests: a
// constant generator, a gain effect, a stereo-output effect and an effect
// that sounds with no input, under a master stand-in that pulls its inputs.
#pragma once

#include "graph/CurrentMachine.h"
#include "graph/MasterMachine.h"
#include "graph/PluginMachine.h"

#include <memory>
#include <string>
#include <vector>

namespace testgraph {

inline std::vector<std::string>& CallLog()
{
    static std::vector<std::string> log;
    return log;
}

// Counts, per plug-in, what the host did to it.
struct ProbeBase : CMachinePlugin {
    std::string label;
    int renders = 0;
    int ticks = 0;
    int lastMode = -1;
    float lastInput = 0.0f;             // first input sample when the input was valid
    CHostMachine* currentAtRender = nullptr;
    CHostMachine* currentAtTick = nullptr;
    static inline int destroyed = 0;
    ~ProbeBase() override { ++destroyed; }
    void Tick() override
    {
        ++ticks;
        currentAtTick = GetCurrentMachine();
        CallLog().push_back(label);
    }
    void Note(float* buffer, int mode)
    {
        ++renders;
        lastMode = mode;
        currentAtRender = GetCurrentMachine();
        lastInput = (mode & RenderModeInputValid) ? buffer[0] : 0.0f;
    }
};

struct ConstantGenerator : ProbeBase {
    float value = 1000.0f;
    bool Render(float* buffer, int n, int mode) override
    {
        Note(buffer, mode);
        for (int i = 0; i < n; ++i)
            buffer[i] = value;
        return true;
    }
};

struct GainEffect : ProbeBase {
    float gain = 0.5f;
    bool Render(float* buffer, int n, int mode) override
    {
        Note(buffer, mode);
        if (!(mode & RenderModeInputValid))
            return false;
        for (int i = 0; i < n; ++i)
            buffer[i] *= gain;
        return true;
    }
};

// Left = input, right = input * -2.
struct StereoEffect : ProbeBase {
    bool RenderMonoToStereo(const float* input, float* output, int n, int mode) override
    {
        Note(const_cast<float*>(input), mode);
        if (!(mode & RenderModeInputValid))
            return false;
        for (int i = 0; i < n; ++i) {
            output[2 * i] = input[i];
            output[2 * i + 1] = -2.0f * input[i];
        }
        return true;
    }
};

// A reverb tail: sounds (7.0) whatever its input.
struct TailEffect : ProbeBase {
    bool Render(float* buffer, int n, int mode) override
    {
        Note(buffer, mode);
        for (int i = 0; i < n; ++i)
            buffer[i] = (mode & RenderModeInputValid) ? buffer[i] + 7.0f : 7.0f;
        return true;
    }
};

inline CMachineDesc PlainDesc(int kind, int flags = 0)
{
    return CMachineDesc{kind, 12, flags, 0, 0, 0, 0, nullptr, 0, nullptr, "Test", "Test", "Tests", nullptr};
}

template <typename T>
CMachinePlugin* Create()
{
    return new T;
}

struct Types {
    CMachineDesc masterDesc = PlainDesc(MachineKindMaster);
    CMachineDesc generatorDesc = PlainDesc(MachineKindGenerator);
    CMachineDesc effectDesc = PlainDesc(MachineKindEffect);
    CMachineDesc stereoDesc = PlainDesc(MachineKindEffect, MachineFlagStereoOutput);
    CMachineType master{MachineKindMaster, "", nullptr, &masterDesc, nullptr};
    CMachineType generator{MachineKindGenerator, "Constant", nullptr, &generatorDesc, &Create<ConstantGenerator>};
    CMachineType gain{MachineKindEffect, "Gain", nullptr, &effectDesc, &Create<GainEffect>};
    CMachineType stereo{MachineKindEffect, "Stereo", nullptr, &stereoDesc, &Create<StereoEffect>};
    CMachineType tail{MachineKindEffect, "Tail", nullptr, &effectDesc, &Create<TailEffect>};
};

// A song with a master; machines are deleted in list order with it.
class TestSong : public CSongGraph {
public:
    explicit TestSong(const CSongServices& services = {}) : CSongGraph(services)
    {
        master = Add(types.master, "Master");
    }
    ~TestSong() override
    {
        while (!machines.empty()) {
            delete machines.back();
            machines.pop_back();
        }
    }

    CHostMachine* Add(const CMachineType& type, const std::string& name)
    {
        CHostMachine* machine = CreateHostMachine(*this, type);
        if (machine) {
            machines.push_back(machine);
            machine->Rename(name);
        }
        return machine;
    }

    // Removes and deletes one machine, as the song does.
    void Remove(CHostMachine* machine)
    {
        std::erase(machines, machine);
        delete machine;
    }

    template <typename T>
    static T& Probe(CHostMachine* machine)
    {
        return *static_cast<T*>(machine->GetPlugin());
    }

    // One tick: parameters, then the walk from the master.
    void TickOnce()
    {
        ++tickCounter;
        for (CHostMachine* machine : machines) {
            machine->ClearPluginParameters();
            machine->TransferChangedParameters();
        }
        master->TickTree();
    }

    // One master block: what each master input delivered (first sample of
    // the mono signal, or left and right for a stereo source; 0 when silent).
    struct Delivered {
        bool sounded;
        float mono;
        float left;
        float right;
    };
    std::vector<Delivered> RenderBlock(int n = MaxBlockFrames)
    {
        ++workCounter;
        std::vector<Delivered> result;
        for (auto it = master->FirstInput(); it != master->InputsEnd(); ++it) {
            CHostMachine* source = (*it)->source;
            bool stereo = source->IsStereoSource();
            bool ok = source->RenderOutput(mono, stereo ? this->stereo : nullptr, n);
            result.push_back({ok, ok && !stereo ? mono[0] : 0.0f, ok && stereo ? this->stereo[0] : 0.0f,
                              ok && stereo ? this->stereo[1] : 0.0f});
        }
        return result;
    }

    Types types;
    CHostMachine* master = nullptr;
    float mono[MaxBlockFrames] = {};
    float stereo[2 * MaxBlockFrames] = {};
};

}  // namespace testgraph
