/*
 * Owns each layer's sample buffer through the record's raw pointer, which the destructor frees
 * with delete[]. The constructor builds a zeroed layer looped over its whole length. SwapSamples
 * exchanges buffers and then renormalises, so shrinking a layer pulls its loop in.
 */
#include "wave/WaveLayer.h"

#include "wave/WaveLimits.h"

#include <utility>

CHostWaveLayer::CHostWaveLayer(int root, int count) : CWaveLayer{} {
    const int n = count > 0 ? count : 0;
    samples = n > 0 ? new int16_t[static_cast<size_t>(n)]() : nullptr;
    sampleCount = n;
    rootNote = root;
    samplesPerSecond = wavelimits::DefaultSampleRate;
    loopStart = 0;
    loopEnd = n;
}

CHostWaveLayer::~CHostWaveLayer() { delete[] samples; }

void CHostWaveLayer::SwapSamples(std::unique_ptr<int16_t[]>& buffer, int count) {
    int16_t* old = samples;
    samples = buffer.release();
    // A null buffer always gives a count of 0.
    sampleCount = samples != nullptr && count > 0 ? count : 0;
    buffer.reset(old);
    NormaliseLayer(*this);
}

void NormaliseLayer(CWaveLayer& layer) {
    if (layer.sampleCount < 0)
        layer.sampleCount = 0;
    if (layer.loopEnd > layer.sampleCount)
        layer.loopEnd = layer.sampleCount;
    if (layer.loopEnd < 0)
        layer.loopEnd = 0;
    // With 100 samples and a loop of 120..150, loopEnd becomes 100, and loopStart 120 is then not
    // below it, so it becomes 0.
    if (layer.loopStart < 0 || layer.loopStart >= layer.loopEnd)
        layer.loopStart = 0;
    if (layer.samplesPerSecond <= 0)
        layer.samplesPerSecond = wavelimits::DefaultSampleRate;
}
