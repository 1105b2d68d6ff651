/*
 * Walks every slot, and for each wave whose first layer lacks samples runs ReloadSlot. ReloadSlot
 * tries the stored path, then the finder's match for its lower-case base name, and shows a message
 * and clears the slot when neither loads. SilenceMissingSamples runs last, across all slots, so
 * even layers that were never reloaded end with a buffer or with none.
 */
#include "wavefile/ReloadMissingWaves.h"

#include "wavefile/WaveFileMessages.h"
#include "wavefile/WaveLoad.h"

#include <cctype>

namespace {

bool FirstLayerMissing(const CWave& wave) {
    const CHostWaveLayer* first = wave.Layer(0);
    return first != nullptr && first->MissingSamples();
}

void ReloadSlot(CWaveTable& table, int slot, IWaveFileFinder& finder, IWaveMessages& messages) {
    // A copy, not a reference: a successful LoadWave swaps the wave's fileName, and the slot may
    // be cleared below.
    const std::string stored = table.Wave(slot)->fileName;
    if (LoadWave(table, slot, stored.c_str(), nullptr))
        return;
    const std::string found = finder.FindWaveFile(WaveFileBaseName(stored));
    // The file that just failed to load is no find.
    if (found.empty() || found == stored) {
        messages.ShowMessage(wavemsg::CantLoad(stored));
        table.ClearSlot(slot);
        return;
    }
    messages.ShowMessage(wavemsg::Moved(stored, found));
    table.Wave(slot)->fileName = found;
    if (!LoadWave(table, slot, found.c_str(), nullptr)) {
        messages.ShowMessage(wavemsg::CantLoad(found));
        table.ClearSlot(slot);
    }
}

}  // namespace

std::string WaveFileBaseName(std::string_view path) {
    const size_t separator = path.find_last_of("/\\");
    // For "C:\Samples\Kick.WAV" this gives "kick.wav"; a path with no separator is taken whole.
    std::string name(separator == std::string_view::npos ? path : path.substr(separator + 1));
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

void ReloadMissingWaves(CWaveTable& table, IWaveFileFinder& finder, IWaveMessages& messages) {
    for (int slot = 0; slot < CWaveTable::SlotCount; ++slot) {
        CWave* wave = table.Wave(slot);
        if (wave == nullptr)
            continue;
        if (FirstLayerMissing(*wave))
            ReloadSlot(table, slot, finder, messages);
    }
    SilenceMissingSamples(table);
}

void SilenceMissingSamples(CWaveTable& table, int64_t budget) {
    for (int slot = 0; slot < CWaveTable::SlotCount; ++slot) {
        CWave* wave = table.Wave(slot);
        if (wave == nullptr || !wave->HasMissingSamples())
            continue;
        for (int i = 0; i < wave->LayerCount(); ++i) {
            const CHostWaveLayer* layer = wave->Layer(i);
            if (!layer->MissingSamples())
                continue;
            const int64_t count = layer->sampleCount;
            // The budget is charged only for a resize that succeeded. With a budget of 100, two
            // missing layers of 60 leave the first silent and the second emptied.
            const bool silenced = count <= budget && wave->ResizeLayer(i, layer->sampleCount);
            if (silenced)
                budget -= count;
            else
                wave->ReplaceSamples(i, nullptr, 0);
        }
    }
}
