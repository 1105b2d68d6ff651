/*
 * Moves wave data between the wave table and in-memory RIFF WAVE bytes. Pasting wraps the caller's
 * bytes in a memory CByteSource, stages them with ReadWav and builds a fresh wave before PutWave,
 * so a refused or failed paste leaves the slot as it was. Copying writes a fixed 44-byte header
 * followed by the samples.
 */
#include "wavefile/ClipboardWave.h"

#include "wave/WaveLimits.h"
#include "wavefile/ByteSource.h"
#include "wavefile/LittleEndian.h"
#include "wavefile/WavImport.h"

#include <cstdint>
#include <cstring>
#include <new>

bool PasteClipboardWave(CWaveTable& table, int slot, const void* bytes, size_t size) {
    if (slot < 0 || slot >= CWaveTable::SlotCount)
        return false;
    CByteSource source;
    source.OpenMemory(bytes, size);
    CStagedWave staged;
    // ReadWav returns Ok only after pushing exactly one layer, so front() below has a layer to
    // give.
    if (ReadWav(source, staged) != WaveReadStatus::Ok)
        return false;
    try {
        std::unique_ptr<CWave> wave = table.NewWave();
        CStagedLayer& layer = staged.layers.front();
        if (wave == nullptr ||
            !wave->AddLayer(wavelimits::RootNoteC4, std::move(layer.samples), layer.count, layer.samplesPerSecond))
            return false;
        wave->volume = 1.0f;
        wave->flags = 0;
        wave->name = ClipboardWaveName;
        wave->fileName = ClipboardWaveName;
        return table.PutWave(slot, std::move(wave));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

std::vector<uint8_t> ClipboardWaveBytes(const CWaveLayer& layer) {
    // The RIFF size (36 + data bytes) must fit 32 bits.
    if (layer.samples == nullptr || layer.sampleCount <= 0 ||
        static_cast<uint32_t>(layer.sampleCount) > (UINT32_MAX - 36) / 2)
        return {};
    // The check above keeps this in range: the largest accepted count, (UINT32_MAX - 36) / 2,
    // doubled plus 36 is at most UINT32_MAX.
    const uint32_t dataBytes = static_cast<uint32_t>(layer.sampleCount) * 2;
    // A non-positive rate is written as the default rate rather than as zero or a wrapped value.
    const uint32_t rate = layer.samplesPerSecond > 0 ? static_cast<uint32_t>(layer.samplesPerSecond)
                                                     : wavelimits::DefaultSampleRate;
    std::vector<uint8_t> out;
    try {
        out.reserve(44 + static_cast<size_t>(dataBytes));
        out.insert(out.end(), {'R', 'I', 'F', 'F'});
        le::PutU32(out, 36 + dataBytes);
        out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
        le::PutU32(out, 16);
        le::PutU16(out, 1);         // PCM
        le::PutU16(out, 1);         // mono
        le::PutU32(out, rate);
        le::PutU32(out, rate * 2);  // bytes per second
        le::PutU16(out, 2);         // bytes per frame
        le::PutU16(out, 16);        // bits per sample
        out.insert(out.end(), {'d', 'a', 't', 'a'});
        le::PutU32(out, dataBytes);
        // Each int16 sample is cast to uint16 so that PutU16 writes its two's-complement bits, low
        // byte first.
        for (int i = 0; i < layer.sampleCount; ++i)
            le::PutU16(out, static_cast<uint16_t>(layer.samples[i]));
    } catch (const std::bad_alloc&) {
        return {};
    }
    return out;
}
