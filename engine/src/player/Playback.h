// Playback state of which the program has one: the timing record, the
// master gain, the values posted to the main frame and the wave preview
// voice. The master machine, the player and the editor share it.
#pragma once

#include "player/PlayerPosts.h"
#include "player/PlayerTiming.h"
#include "preview/WavePreview.h"

#include <atomic>

struct CPlayback {
    CPlayerTiming timing;
    // Linear master gain: set by the master's Volume and by the master slider.
    std::atomic<float> masterAmp{1.0f};
    CPlayerPosts posts;
    CWavePreview preview;
};

CPlayback& Playback();

// Starts the preview voice on a wave (a song wave, or one loaded only to be
// heard when owned); under the song lock. Always true.
bool g_StartPlayWave(CWave* wave, bool owned = false);
// Adds the preview voice into n stereo frames at the master gain; the
// master's work block calls it under the song lock.
void MixWavePreview(float* output, int n);
