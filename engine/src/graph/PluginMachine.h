// Machines whose plug-in object comes from a machine library.
#pragma once

#include "hostmachine/HostMachine.h"

constexpr int UnlimitedConnections = 99999;

class CPluginMachine : public CHostMachine {
protected:
    CPluginMachine(CSongGraph& song, const CMachineType& type, CMachinePlugin* plugin, int maxInputs,
                   int maxOutputs);
};

class CGeneratorMachine : public CPluginMachine {
public:
    CGeneratorMachine(CSongGraph& song, const CMachineType& type, CMachinePlugin* plugin);
    bool RenderOutput(float* mono, float* stereo, int n) override;
};

class CEffectMachine : public CPluginMachine {
public:
    CEffectMachine(CSongGraph& song, const CMachineType& type, CMachinePlugin* plugin);
    bool RenderOutput(float* mono, float* stereo, int n) override;

    // Mixes the inputs into buffer with each connection's amp, then has the
    // plug-in render (into stereo when given, else in place).
    bool MixInputsAndRender(float* buffer, float* stereo, int n);
};
