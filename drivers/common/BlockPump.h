// Pulls sound from the host's audio callback into a driver's own buffer.
#pragma once

#include <quom/WaveOutputDriver.h>

namespace quom::drivers {

// Fills `frames` interleaved stereo frames at `out`, asking the host for at
// most MaxAudioBlockFrames at a time and again for the rest after a short
// answer. An answer of 0 frames (or no buffer) ends the request: the rest
// is silence, so a host with nothing to give never makes the driver spin.
// Returns the number of frames the host gave.
int PullFrames(AudioWorkCallback callback, float* out, int frames);

}  // namespace quom::drivers
