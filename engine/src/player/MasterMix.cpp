/*
 * Turns a connection's amp and pan and the master gain into left and right gains, then adds one
 * mono or stereo input into the master's interleaved stereo output.
 */
#include "player/MasterMix.h"

#include "graph/MachineConnection.h"

#include <sigkit/sigkit.h>

namespace {

// An amp of 16384 with masterAmp 1 gives a gain of 1.0.
constexpr float Scale = 6.103515625e-05f;  // 1 / 16384

}  // namespace

CMasterGains ComputeMasterGains(int amp, int pan, float masterAmp)
{
    float v = static_cast<float>(amp) * Scale * masterAmp;
    // Left stays at v and right shrinks with pan. With amp 16384, masterAmp 1 and pan 0, the gains
    // are {1, 0}.
    if (pan < ConnectionPanCentre)
        return {v, v * static_cast<float>(pan) * Scale};
    // Mirror of the left side: at pan equal to ConnectionPanRight the left gain is 0.
    if (pan > ConnectionPanCentre)
        return {v * static_cast<float>(ConnectionPanRight - pan) * Scale, v};
    return {v, v};
}

void MixMonoInput(const float* mono, float* output, int n, int amp, int pan, float masterAmp)
{
    const unsigned long frames = static_cast<unsigned long>(n);
    if (pan == ConnectionPanCentre) {
        // Unity amp and master gain skip the multiply; any other centre gain is the same on both
        // channels, so one gain is enough.
        if (amp == ConnectionAmpUnity && masterAmp == 1.0f)
            DSP_AddM2S(output, mono, frames);
        else
            DSP_AddM2S(output, mono, frames, ComputeMasterGains(amp, pan, masterAmp).left);
        return;
    }
    CMasterGains g = ComputeMasterGains(amp, pan, masterAmp);
    DSP_AddM2S(output, mono, frames, g.left, g.right);
}

void MixStereoInput(const float* stereo, float* output, int n, int amp, int pan, float masterAmp)
{
    const unsigned long frames = static_cast<unsigned long>(n);
    CMasterGains g = ComputeMasterGains(amp, pan, masterAmp);
    // When one side's gain is zero, only the other channel is added; the right channel starts one
    // float in.
    if (pan == ConnectionPanCentre)
        DSP_AddS2S(output, stereo, frames, g.left);
    else if (g.left == 0.0f)
        DSP_AddS2SOneChannel(output + 1, stereo + 1, frames, g.right);
    else if (g.right == 0.0f)
        DSP_AddS2SOneChannel(output, stereo, frames, g.left);
    else
        DSP_AddS2S(output, stereo, frames, g.left, g.right);
}
