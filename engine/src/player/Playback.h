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
