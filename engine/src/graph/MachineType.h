// One machine type: a loaded machine library, or the built-in master.
#pragma once

#include <quom/MachineInterface.h>

#include <string>

struct CMachineType {
    int kind = MachineKindGenerator;       // MachineKind, from the folder it was found in
    std::string name;                      // library file name without extension
    void* module = nullptr;                // loaded library; none for the master
    const CMachineDesc* desc = nullptr;
    CreateMachineFunction create = nullptr;
};

// A new plug-in object of the type with the host's fields stored (the song's
// timing record and host callbacks, either may be null) and the attributes
// at their defaults; nullptr when the library made none.
CMachinePlugin* CreatePluginObject(const CMachineType& type, const CTimingInfo* timing = nullptr,
                                   CHostCallbacks* callbacks = nullptr);

// True when the description can be used without the host reading or writing
// outside the records it points to: counts not negative, minTracks no greater
// than maxTracks, every descriptor pointer set. why receives the first fault.
bool IsUsableDescription(const CMachineDesc* desc, const char** why = nullptr);
