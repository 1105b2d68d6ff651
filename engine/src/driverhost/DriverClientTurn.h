// The turn functions the host hands a driver library that is a JACK client
// (its SetADClientTurn export): the driver's client opens and closes in the
// same turns as the MIDI ports' clients, on the same server.
#pragma once

#include <quom/WaveOutputDriver.h>

// Valid for the program's life.
const CADClientTurn* HostClientTurn();
