// The built-in master: takes every signal of the song and has no outputs.
#pragma once

#include "graph/HostMachine.h"

#include <vector>

class CMasterMachine : public CHostMachine {
public:
    CMasterMachine(CSongGraph& song, const CMachineType& type);
    ~CMasterMachine() override;

    void TickTree() override;
    void PushParameters() override;

protected:
    // The master's own work at each tick, from the values set this tick.
    virtual void MasterTick() {}

    std::vector<uint8_t> masterValues;  // the built-in plug-in's global row
};
