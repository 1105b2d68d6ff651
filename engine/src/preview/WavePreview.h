// The built-in voice that plays one wave on the master output: a wave of
// the song from the wave table editor, or a wave loaded from a file only to
// be heard (owned: the voice frees it).
//
// Start and Stop run on the user-interface thread under the song lock; Mix
// runs on the player's thread under the same lock. A voice that ends while
// mixing frees nothing there: an owned wave waits until the next Start,
// Stop or CollectEnded on the user-interface thread.
#pragma once

#include "wave/WaveTableEvents.h"

class CWave;

class CWavePreview {
public:
    CWavePreview() = default;
    CWavePreview(const CWavePreview&) = delete;
    CWavePreview& operator=(const CWavePreview&) = delete;
    ~CWavePreview();

    // Replaces what plays (freeing an owned wave) and starts at sample 0.
    bool Start(CWave* wave, bool owned);
    void Stop();
    bool IsPlaying() const { return wave != nullptr; }
    const CWave* PlayingWave() const { return wave; }
    bool Owned() const { return owned; }
    // Frees an owned wave whose voice has ended.
    void CollectEnded();

    // Adds n stereo frames of the voice into output at gain volume *
    // masterAmp; step from the first layer's rate to the output rate.
    void Mix(float* output, int n, float masterAmp, int outputRate);

    // A wave of the song is about to be freed: stop first when it plays.
    void WaveReleasing(const CWave& released);

private:
    void End();

    CWave* wave = nullptr;
    bool owned = false;
    double position = 0.0;
    CWave* ended = nullptr;  // an owned wave that stopped playing on the player's thread
};

// The wave table's events with the preview stopped before a wave goes; the
// other events go on to next (the editor's), when given.
class CPreviewWaveEvents : public CWaveTableEvents {
public:
    CPreviewWaveEvents(CWavePreview& preview, CWaveTableEvents* next) : preview(preview), next(next) {}
    void WaveReleasing(const CWave& wave) override;
    void WaveEntryChanged(int slot) override;

private:
    CWavePreview& preview;
    CWaveTableEvents* next;
};
