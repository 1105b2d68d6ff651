/*
 * Loads wave and instrument files into waves in two stages. ReadWaveFile, ReadWav or ReadXi fill a
 * CStagedWave from the file, and ApplyStagedWave then either adds layers to a wave (create) or
 * replaces the samples of its existing layers (refill). The file kind is chosen from the path's
 * lower-case extension alone. LoadWave takes the first route for a new wave handed to the table
 * with PutWave, and the second for the wave already in the slot, under one song lock hold. LoadWav
 * and LoadXI apply a staged file to a wave the caller passes.
 */
#include "wavefile/WaveLoad.h"

#include "wave/WaveLimits.h"
#include "wavefile/BinaryReader.h"
#include "wavefile/ByteSource.h"
#include "wavefile/WavImport.h"
#include "wavefile/XiImport.h"

#include <algorithm>
#include <cctype>
#include <new>
#include <string>
#include <vector>

namespace {

std::string LowerExtension(std::string_view path) {
    const size_t dir = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    // A dot before the last separator belongs to a folder: "dir.v2/file" has no extension, while
    // "a/b.WAV" gives ".wav".
    if (dot == std::string_view::npos || (dir != std::string_view::npos && dot < dir))
        return {};
    std::string ext(path.substr(dot));
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The index of the layer holding the buffer, -1 when none does.
int FindLayerBySamples(const CWave& wave, const int16_t* samples) {
    for (int i = 0; i < wave.LayerCount(); ++i)
        if (wave.Layer(i)->samples == samples)
            return i;
    return -1;
}

bool AddWavLayer(CWave& wave, CStagedLayer& layer, int rootNote) {
    if (!wave.AddLayer(rootNote, std::move(layer.samples), layer.count, layer.samplesPerSecond))
        return false;
    wave.volume = 1.0f;
    wave.flags = 0;
    return true;
}

bool AddInstrumentLayers(CWave& wave, std::vector<CStagedLayer>& layers) {
    // Both limits are checked in int64 before any layer is added, so an instrument that is too
    // large is refused whole rather than added in part.
    const int64_t added = static_cast<int64_t>(layers.size());
    int64_t samples = 0;
    for (const CStagedLayer& l : layers)
        samples += l.count;
    if (wave.LayerCount() + added > wavelimits::MaxLayers || wave.TotalSamples() + samples > wavelimits::MaxWaveSamples)
        return false;

    // The layer pointers present before the adds, so that a failed add deletes only the new ones.
    std::vector<const CWaveLayer*> before;
    for (int i = 0; i < wave.LayerCount(); ++i)
        before.push_back(wave.Layer(i));
    std::vector<const int16_t*> buffers;
    buffers.reserve(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        CStagedLayer& layer = layers[i];
        // The buffer address is kept before the move because it is how each new layer is found
        // again to set its loop.
        const int16_t* buffer = layer.samples.get();
        if (!wave.AddLayer(wavelimits::RootNoteC4 + static_cast<int>(i), std::move(layer.samples), layer.count,
                           layer.samplesPerSecond)) {
            // Only the lock can fail here: take back what was added.
            for (int l = wave.LayerCount() - 1; l >= 0; --l)
                if (std::find(before.begin(), before.end(), wave.Layer(l)) == before.end())
                    wave.DeleteLayer(l);
            return false;
        }
        buffers.push_back(buffer);
    }
    bool loop = false;
    for (size_t i = 0; i < layers.size(); ++i) {
        // A staged layer with no samples has no buffer to find, so its loop is left unset.
        if (buffers[i] != nullptr)
            wave.SetLayerLoop(FindLayerBySamples(wave, buffers[i]), layers[i].loopStart, layers[i].loopEnd);
        // One looping layer is enough to set the loop flag for the whole wave.
        loop = loop || layers[i].forwardLoop;
    }
    wave.volume = 1.0f;
    wave.flags = loop ? WaveFlagLoop : 0;
    return true;
}

bool RefillLayers(CWave& wave, std::vector<CStagedLayer>& layers) {
    // Every step is checked before the first sample buffer is replaced.
    int64_t total = wave.TotalSamples();
    for (size_t i = 0; i < layers.size(); ++i) {
        // Counts the change layer by layer: a layer of 100 samples refilled with 150 adds 50, and
        // a negative stored count is taken as 0.
        total += layers[i].count - std::max(wave.Layer(static_cast<int>(i))->sampleCount, 0);
        if (total > wavelimits::MaxWaveSamples)
            return false;
    }
    for (size_t i = 0; i < layers.size(); ++i)
        if (!wave.ReplaceSamples(static_cast<int>(i), std::move(layers[i].samples), layers[i].count))
            return false;
    return true;
}

}  // namespace

WaveFileKind WaveFileKindOf(std::string_view path) {
    const std::string ext = LowerExtension(path);
    if (ext == ".wav")
        return WaveFileKind::Wav;
    if (ext == ".xi")
        return WaveFileKind::Xi;
    if (ext == ".qvf")
        return WaveFileKind::Qvf;
    return WaveFileKind::Other;
}

WaveReadStatus ReadWaveFile(const char* path, CStagedWave& staged) {
    staged = CStagedWave{};
    if (path == nullptr)
        return WaveReadStatus::CantOpen;
    // Wave files are read through CByteSource and instruments through CBinaryReader; qvf and any
    // other extension end here as NotAWaveFile.
    switch (WaveFileKindOf(path)) {
    case WaveFileKind::Wav: {
        CByteSource source;
        if (!source.OpenFile(path))
            return WaveReadStatus::CantOpen;
        return ReadWav(source, staged);
    }
    case WaveFileKind::Xi: {
        CBinaryReader reader;
        if (!reader.Open(path))
            return WaveReadStatus::CantOpen;
        return ReadXi(reader, staged);
    }
    default:
        return WaveReadStatus::NotAWaveFile;
    }
}

bool ApplyStagedWave(CWave& wave, CStagedWave& staged, int rootNote, bool create) {
    std::vector<CStagedLayer>& layers = staged.layers;
    if (layers.empty())
        return false;
    try {
        if (!staged.fromInstrument) {
            if (layers.size() != 1)
                return false;
            if (create)
                return AddWavLayer(wave, layers.front(), rootNote);
            // Refilling from a wave file needs a wave with at least one layer; RefillLayers then
            // replaces layer 0.
            return wave.LayerCount() > 0 && RefillLayers(wave, layers);
        }
        // The name is copied before the layers change and swapped in only on success, so a refused
        // apply keeps the old name.
        std::string name = staged.name;
        if (create) {
            if (!AddInstrumentLayers(wave, layers))
                return false;
        } else {
            if (static_cast<size_t>(wave.LayerCount()) != layers.size() || !RefillLayers(wave, layers))
                return false;
            // A refill can set the loop flag but never clears it.
            if (std::any_of(layers.begin(), layers.end(), [](const CStagedLayer& l) { return l.forwardLoop; }))
                wave.flags |= WaveFlagLoop;
        }
        wave.name.swap(name);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool LoadWaveFile(CWave& wave, const char* path, int rootNote, bool create) {
    // A null path is looked up as "", which has no extension and so gives Other.
    switch (WaveFileKindOf(path != nullptr ? path : "")) {
    case WaveFileKind::Wav: return LoadWav(wave, path, rootNote, create);
    case WaveFileKind::Xi: return LoadXI(wave, path, create);
    case WaveFileKind::Qvf: return LoadQvf(wave, path, rootNote, create);
    case WaveFileKind::Other: return false;
    }
    return false;
}

bool LoadWav(CWave& wave, const char* path, int rootNote, bool create) {
    CByteSource source;
    CStagedWave staged;
    return source.OpenFile(path) && ReadWav(source, staged) == WaveReadStatus::Ok &&
           ApplyStagedWave(wave, staged, rootNote, create);
}

bool LoadXI(CWave& wave, const char* path, bool create) {
    CBinaryReader reader;
    CStagedWave staged;
    return reader.Open(path) && ReadXi(reader, staged) == WaveReadStatus::Ok &&
           ApplyStagedWave(wave, staged, wavelimits::RootNoteC4, create);
}

// Qvf files are never loaded or saved here: both calls return false.
bool LoadQvf(CWave& /*wave*/, const char* /*path*/, int /*rootNote*/, bool /*create*/) { return false; }

bool SaveQVF(const CWave& /*wave*/, const char* /*path*/) { return false; }

bool LoadWave(CWaveTable& table, int slot, const char* path, const char* name) {
    if (path == nullptr || slot < 0 || slot >= CWaveTable::SlotCount)
        return false;
    CStagedWave staged;
    if (ReadWaveFile(path, staged) != WaveReadStatus::Ok)
        return false;
    try {
        // With a name, a new wave is built off the table and put in whole; without one, the slot's
        // current wave is refilled in place.
        if (name != nullptr) {
            std::unique_ptr<CWave> wave = table.NewWave();
            if (wave == nullptr || !ApplyStagedWave(*wave, staged, wavelimits::RootNoteC4, true))
                return false;
            wave->name = name;
            wave->fileName = path;
            return table.PutWave(slot, std::move(wave));
        }
        CWave* wave = table.Wave(slot);
        if (wave == nullptr)
            return false;
        // Copied before the hold and swapped in after it, so fileName changes only when the refill
        // succeeded, and its allocation happens outside the lock.
        std::string fileName = path;
        {
            // One hold over every change, so that a refill of several layers
            // happens whole or (the lock refused) not at all.
            CSongLockHold hold(table.Lock());
            if (!hold || !ApplyStagedWave(*wave, staged, wavelimits::RootNoteC4, false))
                return false;
        }
        wave->fileName.swap(fileName);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
