/*
 * Gives the host this library's driver description and makes new silent drivers.
 */
#include "silent/SilentDriver.h"

namespace {
const CADInfo info{"Silent"};
}

extern "C" {
QUOM_DRIVER_EXPORT const CADInfo* GetADInfo() { return &info; }
QUOM_DRIVER_EXPORT CWaveOutputDriver* NewAD() { return new quom::drivers::SilentDriver(); }
}
