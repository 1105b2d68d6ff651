/*
 * Opens an ALSA playback device and negotiates it in two stages. The hardware stage fixes
 * interleaved 16-bit stereo and asks for the nearest rate, period and buffer the device accepts.
 * The software stage then sets when playback starts and when a write may go on. The values the
 * device agreed to come back through the shape and feed the software stage, so hardware must come
 * first. Any failure closes the handle and returns the negative ALSA code.
 */
#include "alsa/AlsaPcm.h"

namespace quom::drivers {
namespace {

int SetHardware(snd_pcm_t* pcm, const AlsaSettings& settings, AlsaShape* shape) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    int err = snd_pcm_hw_params_any(pcm, hw);
    if (err < 0) return err;
    if ((err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED)) < 0) return err;
    if ((err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16)) < 0) return err;
    if ((err = snd_pcm_hw_params_set_channels(pcm, hw, 2)) < 0) return err;
    unsigned rate = static_cast<unsigned>(settings.rate);
    if ((err = snd_pcm_hw_params_set_rate_near(pcm, hw, &rate, nullptr)) < 0) return err;
    snd_pcm_uframes_t period = static_cast<snd_pcm_uframes_t>(settings.periodFrames);
    if ((err = snd_pcm_hw_params_set_period_size_near(pcm, hw, &period, nullptr)) < 0) return err;
    snd_pcm_uframes_t buffer = static_cast<snd_pcm_uframes_t>(settings.bufferFrames);
    // The buffer is raised to at least two of the granted periods; a granted period of 256 with a
    // requested buffer of 300 asks for 512.
    if (buffer < 2 * period) buffer = 2 * period;
    if ((err = snd_pcm_hw_params_set_buffer_size_near(pcm, hw, &buffer)) < 0) return err;
    if ((err = snd_pcm_hw_params(pcm, hw)) < 0) return err;
    // The _near calls may have moved each value, so the shape reports what was read back after
    // commit.
    snd_pcm_hw_params_get_rate(hw, &rate, nullptr);
    snd_pcm_hw_params_get_period_size(hw, &period, nullptr);
    snd_pcm_hw_params_get_buffer_size(hw, &buffer);
    shape->rate = static_cast<int>(rate);
    shape->periodFrames = static_cast<int>(period);
    shape->bufferFrames = static_cast<int>(buffer);
    return 0;
}

int SetSoftware(snd_pcm_t* pcm, const AlsaShape& shape) {
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    int err = snd_pcm_sw_params_current(pcm, sw);
    if (err < 0) return err;
    // Start once the buffer is full, so playback begins with a margin.
    if ((err = snd_pcm_sw_params_set_start_threshold(pcm, sw, static_cast<snd_pcm_uframes_t>(shape.bufferFrames))) < 0)
        return err;
    // A wait on the device ends only once a whole period can be written.
    if ((err = snd_pcm_sw_params_set_avail_min(pcm, sw, static_cast<snd_pcm_uframes_t>(shape.periodFrames))) < 0)
        return err;
    return snd_pcm_sw_params(pcm, sw);
}

}  // namespace

int OpenAlsaPcm(const AlsaSettings& settings, snd_pcm_t** pcm, AlsaShape* shape) {
    *pcm = nullptr;
    snd_pcm_t* opened = nullptr;
    int err = snd_pcm_open(&opened, settings.device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) return err;
    // SetSoftware runs only after SetHardware succeeded, because it reads the shape that
    // SetHardware filled.
    if ((err = SetHardware(opened, settings, shape)) < 0 || (err = SetSoftware(opened, *shape)) < 0) {
        // On failure the half-configured handle is closed and *pcm stays null.
        snd_pcm_close(opened);
        return err;
    }
    *pcm = opened;
    return 0;
}

}  // namespace quom::drivers
