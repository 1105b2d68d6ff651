// How a machine's patterns follow its connections and track counts. The
// machine owns no pattern type yet, so the map stays empty and these have
// nothing to do; the pattern code gives them their bodies.
#include "graph/HostMachine.h"

#include <cassert>

void CHostMachine::AddInputColumnToPatterns(CMachineConnection& /*connection*/) { assert(patterns.empty()); }

void CHostMachine::DetachInputColumnFromPatterns(CMachineConnection& /*connection*/) { assert(patterns.empty()); }

void CHostMachine::ResizePatternTracks(int /*from*/, int /*to*/) { assert(patterns.empty()); }

void CHostMachine::DeleteAllPatterns() { assert(patterns.empty()); }
