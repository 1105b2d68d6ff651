// Machines that do realistic work per block, shared by the benchmarks so
// they all measure the host's cost against the same load.
#pragma once

#include "graph/MachineType.h"
#include "graph/SongGraph.h"
#include "hostmachine/HostMachine.h"

#include <quom/MachineInterface.h>

#include <cmath>

namespace benchmachines {

// A saw and a sine through a one-pole low-pass.
struct Oscillator : CMachinePlugin {
    float phase = 0.0f, step = 0.01f, state = 0.0f;
    bool Render(float* buffer, int n, int) override
    {
        for (int i = 0; i < n; ++i) {
            phase += step;
            phase -= std::floor(phase);
            float saw = 2.0f * phase - 1.0f;
            state += 0.2f * (saw - state);
            buffer[i] = 8000.0f * std::sin(6.2831853f * phase) * 0.5f + 4000.0f * state;
        }
        return true;
    }
};

// A damped comb filter over its input.
struct Filter : CMachinePlugin {
    float delay[64] = {};
    int at = 0;
    bool Render(float* buffer, int n, int mode) override
    {
        if (!(mode & RenderModeInputValid))
            return false;
        for (int i = 0; i < n; ++i) {
            float out = buffer[i] + 0.5f * delay[at];
            delay[at] = out;
            at = (at + 1) & 63;
            buffer[i] = out * 0.7f;
        }
        return true;
    }
};

inline CMachineDesc Desc(int kind)
{
    return CMachineDesc{kind, 12, 0, 0, 0, 0, 0, nullptr, 0, nullptr, "Bench", "Bench", "", nullptr};
}

// The master, the oscillator and the filter as machine types.
struct Types {
    CMachineDesc masterDesc = Desc(MachineKindMaster), genDesc = Desc(MachineKindGenerator),
                 fxDesc = Desc(MachineKindEffect);
    CMachineType masterType{MachineKindMaster, "", nullptr, &masterDesc, nullptr};
    CMachineType genType{MachineKindGenerator, "osc", nullptr, &genDesc,
                         [] { return static_cast<CMachinePlugin*>(new Oscillator); }};
    CMachineType fxType{MachineKindEffect, "flt", nullptr, &fxDesc,
                        [] { return static_cast<CMachinePlugin*>(new Filter); }};
};

// A song graph of these machines that owns the machines it adds.
struct Graph : CSongGraph, Types {
    ~Graph() override
    {
        while (!machines.empty()) {
            delete machines.back();
            machines.pop_back();
        }
    }
    CHostMachine* Add(const CMachineType& type)
    {
        CHostMachine* machine = CreateHostMachine(*this, type);
        machines.push_back(machine);
        return machine;
    }
};

}  // namespace benchmachines
