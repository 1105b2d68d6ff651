// Reads any bytes as a wave file, a clipboard wave and an XI instrument,
// and puts whatever is accepted into waves: nothing may read outside the
// bytes, and every layer that comes out must be one a player can use.
#include "wave/WaveTable.h"
#include "wavefile/BinaryReader.h"
#include "wavefile/ClipboardWave.h"
#include "wavefile/WavImport.h"
#include "wavefile/WaveLoad.h"
#include "wavefile/XiImport.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

struct FreeLock final : ISongLock {
    bool Lock() override { return true; }
    void Unlock() override {}
};

void Check(bool ok) {
    if (!ok)
        abort();
}

void CheckWave(const CWave& wave) {
    for (int i = 0; i < wave.LayerCount(); ++i) {
        const CWaveLayer& l = *wave.Layer(i);
        Check(l.sampleCount >= 0 && (l.sampleCount == 0 || l.samples != nullptr));
        Check(l.loopEnd >= 0 && l.loopEnd <= l.sampleCount);
        Check(l.loopStart >= 0 && (l.loopStart < l.loopEnd || (l.loopStart == 0 && l.loopEnd == 0)));
        Check(l.samplesPerSecond > 0);
        // Touch every sample, so that a short buffer shows.
        volatile int16_t sink = 0;
        for (int s = 0; s < l.sampleCount; ++s)
            sink = static_cast<int16_t>(sink ^ l.samples[s]);
    }
    if (wave.LayerCount() > 1)
        for (int i = 1; i < wave.LayerCount(); ++i)
            Check(wave.Layer(i - 1)->rootNote <= wave.Layer(i)->rootNote);
}

// Loads staged data as a new wave, then again as a refill of that wave.
void Apply(CWaveTable& table, CStagedWave& first, CStagedWave& second) {
    auto wave = table.NewWave();
    if (ApplyStagedWave(*wave, first, 0x41, true)) {
        CheckWave(*wave);
        ApplyStagedWave(*wave, second, 0x41, false);
        CheckWave(*wave);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FreeLock lock;
    CWaveTable table(lock);

    CByteSource source;
    source.OpenMemory(data, size);
    CStagedWave wav, wavAgain;
    if (ReadWav(source, wav) == WaveReadStatus::Ok) {
        Check(wav.layers.size() == 1);
        Check(ReadWav(source, wavAgain) == WaveReadStatus::Ok);
        Apply(table, wav, wavAgain);
    }

    CBinaryReader reader;
    reader.OpenMemory(data, size);
    CStagedWave xi, xiAgain;
    if (ReadXi(reader, xi) == WaveReadStatus::Ok) {
        Check(!xi.layers.empty() && xi.layers.size() <= static_cast<size_t>(xi::MaxSamples));
        Check(ReadXi(reader, xiAgain) == WaveReadStatus::Ok);
        Apply(table, xi, xiAgain);
    }

    // A pasted wave copies back to bytes that paste to the same samples.
    if (PasteClipboardWave(table, 0, data, size)) {
        const CWave& pasted = *table.Wave(0);
        CheckWave(pasted);
        const CWaveLayer& layer = *pasted.Layer(0);
        const std::vector<uint8_t> copy = ClipboardWaveBytes(layer);
        if (layer.sampleCount > 0) {
            Check(PasteClipboardWave(table, 1, copy.data(), copy.size()));
            const CWaveLayer& again = *table.Wave(1)->Layer(0);
            Check(again.sampleCount == layer.sampleCount && again.samplesPerSecond == layer.samplesPerSecond);
            Check(std::memcmp(again.samples, layer.samples, static_cast<size_t>(layer.sampleCount) * 2) == 0);
        }
    }
    return 0;
}
