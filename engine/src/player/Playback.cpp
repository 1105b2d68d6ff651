#include "player/Playback.h"

CPlayback& Playback()
{
    static CPlayback playback;
    return playback;
}

bool g_StartPlayWave(CWave* wave, bool owned) { return Playback().preview.Start(wave, owned); }

void MixWavePreview(float* output, int n)
{
    CPlayback& playback = Playback();
    playback.preview.Mix(output, n, playback.masterAmp.load(std::memory_order_relaxed),
                         playback.timing.info.samplesPerSecond);
}
