// How the master mixes one input into its stereo output: the connection's
// amp and pan and the master gain.
#pragma once

struct CMasterGains {
    float left;
    float right;
};

// v = amp / 16384 * masterAmp; centre pan gives v on both sides, a pan to
// one side lowers the other side linearly.
CMasterGains ComputeMasterGains(int amp, int pan, float masterAmp);

// mono: n samples added into both channels of output (n frames).
void MixMonoInput(const float* mono, float* output, int n, int amp, int pan, float masterAmp);
// stereo: n frames added channel by channel.
void MixStereoInput(const float* stereo, float* output, int n, int amp, int pan, float masterAmp);
