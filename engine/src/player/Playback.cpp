/*
 * Forwards preview start and mixing to the playback record's voice, mixing at the current master
 * gain and sample rate.
 */
#include "player/Playback.h"

bool g_StartPlayWave(CPlayback& playback, CWave* wave, bool owned) { return playback.preview.Start(wave, owned); }

void MixWavePreview(CPlayback& playback, float* output, int n)
{
    playback.preview.Mix(output, n, playback.masterAmp.load(std::memory_order_relaxed),
                         playback.timing.info.samplesPerSecond);
}
