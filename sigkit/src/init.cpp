// The library's set-up: called each time an audio driver is made, configured
// or switched.
#include <sigkit/sigkit.h>

#include <atomic>

namespace {
// The primitives work per frame and need no tables, so the rate is all that
// is kept. The user-interface thread sets it while the audio thread may run.
std::atomic<int> g_samplesPerSecond{44100};
}  // namespace

void DSP_Init(int samplesPerSecond)
{
    if (samplesPerSecond > 0)
        g_samplesPerSecond.store(samplesPerSecond, std::memory_order_relaxed);
}
