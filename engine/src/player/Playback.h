// Playback state: the timing record, the master gain, the values posted to
// the main frame and the wave preview voice. The song session has one and
// lends it to the driver host and the song, whose master and player share
// it with the editor.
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

// Starts the preview voice on a wave (a song wave, or one loaded only to be
// heard when owned); under the song lock. Always true.
bool g_StartPlayWave(CPlayback& playback, CWave* wave, bool owned = false);
// Adds the preview voice into n stereo frames at the master gain; the
// master's work block calls it under the song lock.
void MixWavePreview(CPlayback& playback, float* output, int n);
