/*
 * C entry points as in the ALSA library, plus one that hands the host's shared client-turn record
 * to the turn functions before any JACK driver is made.
 */
#include "common/DriverMessages.h"
#include "jack/JackClientTurn.h"
#include "jack/JackDriver.h"

namespace {
const CADInfo info{"JACK"};
}

extern "C" {
QUOM_DRIVER_EXPORT const CADInfo* GetADInfo() { return &info; }
QUOM_DRIVER_EXPORT void SetADMessageFunction(DriverMessageFunction function) {
    quom::drivers::SetMessageFunction(function);
}
QUOM_DRIVER_EXPORT void SetADClientTurn(const CADClientTurn* turn) { quom::drivers::jackturn::SetHostTurn(turn); }
QUOM_DRIVER_EXPORT CWaveOutputDriver* NewAD() { return new quom::drivers::JackDriver(); }
}
