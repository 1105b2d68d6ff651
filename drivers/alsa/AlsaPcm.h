// Opens an ALSA playback device for 16-bit interleaved stereo.
#pragma once

#include <alsa/asoundlib.h>

#include <string>

namespace quom::drivers {

struct AlsaSettings {
    std::string device = "default";
    int rate = 44100;
    int periodFrames = 256;
    int bufferFrames = 1024;
};

// What the device agreed to.
struct AlsaShape {
    int rate = 0;
    int periodFrames = 0;
    int bufferFrames = 0;
};

// Opens `settings.device` in non-blocking mode, so that the driver's thread
// can always be stopped. Returns 0 or a negative ALSA error code.
int OpenAlsaPcm(const AlsaSettings& settings, snd_pcm_t** pcm, AlsaShape* shape);

}  // namespace quom::drivers
