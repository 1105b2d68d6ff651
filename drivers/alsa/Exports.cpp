/*
 * C entry points the host loads to find, message and create the ALSA driver.
 */
#include "common/DriverMessages.h"
#include "alsa/AlsaDriver.h"

namespace {
const CADInfo info{"ALSA"};
}

extern "C" {
// The static record outlives every call.
QUOM_DRIVER_EXPORT const CADInfo* GetADInfo() { return &info; }
QUOM_DRIVER_EXPORT void SetADMessageFunction(DriverMessageFunction function) {
    quom::drivers::SetMessageFunction(function);
}
QUOM_DRIVER_EXPORT CWaveOutputDriver* NewAD() { return new quom::drivers::AlsaDriver(); }
}
