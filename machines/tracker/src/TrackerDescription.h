// The tracker's description record and the static data the host reads in place.
#pragma once

#include <quom/MachineInterface.h>

namespace tracker {

extern const CMachineDesc TrackerDescription;
extern const CEnvelopeDesc* const TrackerEnvelopeDescs[];

// Index of the Effect parameter, counting the global one first.
constexpr int EffectParameterIndex = 4;

}  // namespace tracker
