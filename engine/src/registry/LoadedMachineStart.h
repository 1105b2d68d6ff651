// The first calls a machine of a loaded song gets, once the song loader has
// created it: Init with the reader over its saved block (nullptr for an empty
// block), ApplyAttributes, SetTrackCount with the saved track count (bounded
// by the type's range), then its state rows and a first Tick. A new machine
// gets the same through CSong::NewMachine, with Init(nullptr) and minTracks.
#pragma once

#include <quom/MachineInterface.h>

class CHostMachine;

// Runs on the user-interface thread while the player is held silent; takes
// the song lock for the track count itself.
void StartLoadedMachine(CHostMachine& machine, CMachineDataReader* savedData, int savedTrackCount);
