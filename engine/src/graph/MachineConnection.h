// One connection of the machine graph, listed in the source's outputs and in
// the destination's inputs.
#pragma once

#include <atomic>

class CHostMachine;

constexpr int ConnectionAmpUnity = 16384;   // 1.0
constexpr int ConnectionPanCentre = 16384;
constexpr int ConnectionPanRight = 32768;

struct CMachineConnection {
    CHostMachine* source = nullptr;
    CHostMachine* destination = nullptr;
    // Dragged in the machine view and set from MIDI while the player reads them.
    std::atomic<int> amp{ConnectionAmpUnity};
    std::atomic<int> pan{ConnectionPanCentre};
};
