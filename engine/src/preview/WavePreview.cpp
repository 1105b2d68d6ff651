#include "preview/WavePreview.h"

#include "wave/Wave.h"

#include <cmath>

CWavePreview::~CWavePreview()
{
    Stop();
}

bool CWavePreview::Start(CWave* newWave, bool ownsIt)
{
    Stop();
    wave = newWave;
    owned = newWave != nullptr && ownsIt;
    position = 0.0;
    return true;
}

void CWavePreview::Stop()
{
    CollectEnded();
    if (wave && owned)
        delete wave;
    wave = nullptr;
    owned = false;
}

void CWavePreview::CollectEnded()
{
    delete ended;
    ended = nullptr;
}

void CWavePreview::End()
{
    if (owned) {
        // Freed later on the user-interface thread; a second one cannot
        // come before it, as only Start gives the voice a wave.
        delete ended;
        ended = wave;
    }
    wave = nullptr;
    owned = false;
}

void CWavePreview::WaveReleasing(const CWave& released)
{
    if (wave == &released)
        Stop();
}

void CWavePreview::Mix(float* output, int n, float masterAmp, int outputRate)
{
    if (!wave)
        return;
    const CWaveLayer* layer = wave->Layer(0);
    // A wave without samples (not loaded yet, or empty) has nothing to play.
    if (!layer || layer->sampleCount <= 0 || !layer->samples || outputRate <= 0 || layer->samplesPerSecond <= 0) {
        End();
        return;
    }
    const int count = layer->sampleCount;
    const int16_t* samples = layer->samples;
    if (!(position >= 0.0) || static_cast<long>(position) >= count)
        position = 0.0;
    const double step = static_cast<double>(layer->samplesPerSecond) / outputRate;
    const float gain = wave->volume * masterAmp;
    // Loop points are written without the lock: read them once and use them
    // only when they make a loop inside the layer.
    const int loopStart = layer->loopStart;
    const int loopEnd = layer->loopEnd;
    const bool loops = (wave->flags & WaveFlagLoop) != 0 && loopStart >= 0 && loopEnd <= count && loopStart < loopEnd;
    if (loops) {
        const double loopLength = loopEnd - loopStart;
        for (int f = 0; f < n; ++f) {
            if (position >= loopEnd)
                position = loopStart + std::fmod(position - loopStart, loopLength);
            long i = static_cast<long>(position);
            if (i >= loopEnd)
                i = loopEnd - 1;
            float v = samples[i] * gain;
            output[2 * f] += v;
            output[2 * f + 1] += v;
            position += step;
        }
        return;
    }
    for (int f = 0; f < n && static_cast<long>(position) < count; ++f) {
        float v = samples[static_cast<long>(position)] * gain;
        output[2 * f] += v;
        output[2 * f + 1] += v;
        position += step;
    }
    if (static_cast<long>(position) >= count)
        End();
}

void CPreviewWaveEvents::WaveReleasing(const CWave& wave)
{
    preview.WaveReleasing(wave);
    if (next)
        next->WaveReleasing(wave);
}

void CPreviewWaveEvents::WaveEntryChanged(int slot)
{
    if (next)
        next->WaveEntryChanged(slot);
}
