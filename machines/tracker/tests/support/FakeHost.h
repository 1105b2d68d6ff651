// A host for driving the tracker offline: an in-memory wave table with
// layers and envelopes, the timing record, and a player that ticks and
// renders the machine the way the host does.
#pragma once

#include <quom/MachineInterface.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace fakehost {

// One envelope point as GetEnvelopePoint hands it out: sustain becomes flags value 1.
struct EnvelopePoint {
    uint16_t x;
    uint16_t y;
    bool sustain = false;
};

// The record points into this layer's own samples vector; Wave holds layers by unique_ptr, so the
// record keeps its address when more layers are added.
struct Layer {
    CWaveLayer record{};
    std::vector<int16_t> samples;
};

struct Wave {
    CWaveHead head{0, 1.0f};
    std::string name;
    std::vector<std::unique_ptr<Layer>> layers;  // ascending root note
    std::vector<EnvelopePoint> envelope;
    bool envelopeEnabled = false;
};

// Keeps the wave table in memory for offline runs: numbers 1 to WaveNumberMax map to waves[wave -
// 1], an empty slot is a free wave, and messages and lock calls are recorded for tests to inspect.
class FakeHost : public CHostCallbacks {
public:
    std::unique_ptr<Wave> waves[WaveNumberMax];
    std::vector<std::string> messages;
    // lockDepth is LockSong calls minus UnlockSong calls, 0 when balanced; locks counts every
    // LockSong.
    int lockDepth = 0;
    int locks = 0;

    // Out-of-range numbers and empty slots both give null.
    Wave* Get(int wave) {
        if (wave < WaveNumberMin || wave > WaveNumberMax) return nullptr;
        return waves[wave - 1].get();
    }

    // Adds a wave of one layer holding the given samples.
    Wave& AddWave(int wave, std::vector<int16_t> samples, int rootNote = 0x41, int rate = 44100,
                  bool loop = false) {
        auto w = std::make_unique<Wave>();
        w->head.flags = loop ? WaveFlagLoop : 0;
        auto layer = std::make_unique<Layer>();
        layer->samples = std::move(samples);
        layer->record.sampleCount = static_cast<int>(layer->samples.size());
        // An empty wave gets a null samples pointer; loopEnd is sampleCount, so the loop spans the
        // whole wave.
        layer->record.samples = layer->samples.empty() ? nullptr : layer->samples.data();
        layer->record.rootNote = rootNote;
        layer->record.samplesPerSecond = rate;
        layer->record.loopStart = 0;
        layer->record.loopEnd = layer->record.sampleCount;
        w->layers.push_back(std::move(layer));
        // Replaces any wave already at that number and returns the new one.
        waves[wave - 1] = std::move(w);
        return *waves[wave - 1];
    }

    // The wave must already exist; setting points also turns the envelope on, which
    // GetEnvelopePointCount requires.
    void SetEnvelope(int wave, std::vector<EnvelopePoint> points) {
        Get(wave)->envelope = std::move(points);
        Get(wave)->envelopeEnabled = true;
    }

    void RemoveWave(int wave) { waves[wave - 1].reset(); }

    int UsedWaves() const {
        return static_cast<int>(std::count_if(std::begin(waves), std::end(waves), [](auto& w) { return w != nullptr; }));
    }

    // A wave without layers is reported as missing.
    CWaveHead* LookupWave(int wave) override {
        Wave* w = Get(wave);
        return w != nullptr && !w->layers.empty() ? &w->head : nullptr;
    }
    CWaveLayer* GetWaveLayer(int wave, int index) override {
        Wave* w = Get(wave);
        if (w == nullptr || index < 0 || index >= static_cast<int>(w->layers.size())) return nullptr;
        return &w->layers[index]->record;
    }
    void ShowMessage(const char* text) override { messages.emplace_back(text); }
    void LockSong() override {
        ++lockDepth;
        ++locks;
    }
    void UnlockSong() override { --lockDepth; }
    int GetDriverWritePos() override { return 0; }
    int GetDriverPlayPos() override { return 0; }
    float* GetScratchBuffer() override { return scratch; }
    void ClearScratchBuffer() override { std::fill(std::begin(scratch), std::end(scratch), 0.0f); }
    // Returns the lowest free wave number, or 0 when all WaveNumberMax slots are taken.
    int FindFreeWave() override {
        for (int i = 0; i < WaveNumberMax; ++i)
            if (!waves[i]) return i + 1;
        return 0;
    }
    // Builds a zeroed one-layer wave through AddWave with its defaults (root 0x41, 44100 Hz, no
    // loop), replacing whatever held that number.
    bool AllocWave(int wave, int samples, const char* name) override {
        if (wave < WaveNumberMin || wave > WaveNumberMax || samples < 0) return false;
        Wave& w = AddWave(wave, std::vector<int16_t>(static_cast<size_t>(samples), 0));
        w.name = name;
        return true;
    }
    bool QueueEvent(unsigned, unsigned) override { return false; }
    void SendMidiShortMessage(int, unsigned) override {}
    const short* GetOscillatorSamples(int) override { return nullptr; }
    // Only envelope 0 exists here, and it counts only after SetEnvelope.
    int GetEnvelopePointCount(int wave, int envelope) override {
        Wave* w = Get(wave);
        if (w == nullptr || w->layers.empty() || envelope != 0 || !w->envelopeEnabled) return 0;
        return static_cast<int>(w->envelope.size());
    }
    bool GetEnvelopePoint(int wave, int envelope, int index, uint16_t& x, uint16_t& y, int& flags) override {
        if (index < 0 || index >= GetEnvelopePointCount(wave, envelope)) return false;
        const EnvelopePoint& p = Get(wave)->envelope[index];
        x = p.x;
        y = p.y;
        flags = p.sustain ? 1 : 0;
        return true;
    }
    // Walks the layers in ascending root order and keeps the last whose root is not above note, or
    // the first layer when note lies below all roots: with roots 0x31 and 0x51, note 0x41 gets the
    // 0x31 layer.
    CWaveLayer* GetNearestLayer(int wave, int note) override {
        Wave* w = Get(wave);
        if (w == nullptr || w->layers.empty()) return nullptr;
        CWaveLayer* found = &w->layers.front()->record;
        for (auto& layer : w->layers) {
            if (layer->record.rootNote > note) break;
            found = &layer->record;
        }
        return found;
    }

private:
    // 256 floats, the size of OfflinePlayer's default block.
    float scratch[256] = {};
};

// Ticks and renders one machine the way the player does: the rows go back to
// their no-values at each tick, then the tick's values, Tick, and Render in
// blocks of at most 256 samples with the position in the tick.
class OfflinePlayer {
public:
    // At 44100 Hz, 5292 samples a tick; the last value is the same ticks per second that SetTiming
    // computes, 44100 / 5292, about 8.33.
    CTimingInfo timing{125, 4, 44100, 5292, 0, 44100.0f / 5292.0f};
    FakeHost host;
    CMachinePlugin& machine;
    const CMachineDesc& desc;
    int trackCount = 1;
    int blockSize = 256;

    // Host and timing are wired in before Init, the attributes set to their defaults before
    // ApplyAttributes, and the track count comes last.
    OfflinePlayer(CMachinePlugin& m, const CMachineDesc& d, int tracks = 1) : machine(m), desc(d), trackCount(tracks) {
        machine.timingInfo = &timing;
        machine.hostCallbacks = &host;
        for (int i = 0; i < desc.numAttributes; ++i) machine.attributeValues[i] = desc.attributes[i]->defaultValue;
        machine.Init(nullptr);
        machine.ApplyAttributes();
        machine.SetTrackCount(trackCount);
    }

    void SetTiming(int samplesPerSecond, int samplesPerTick) {
        timing.samplesPerSecond = samplesPerSecond;
        timing.samplesPerTick = samplesPerTick;
        timing.ticksPerSecond = samplesPerTick > 0 ? float(samplesPerSecond) / samplesPerTick : 0.0f;
    }

    void SetAttribute(int index, int value) {
        machine.attributeValues[index] = value;
        machine.ApplyAttributes();
    }

    // Runs one tick with the given track rows (5 bytes each, missing ones are
    // empty) and subdivision byte, and appends its samples to out.
    void PlayTick(std::vector<float>& out, const std::vector<std::vector<uint8_t>>& rows = {}, uint8_t subdiv = 0) {
        // Clearing first means tracks without an entry in rows play the no-value row this tick.
        ResetRows();
        machine.globalValues[0] = subdiv;
        for (size_t t = 0; t < rows.size(); ++t)
            std::copy(rows[t].begin(), rows[t].end(), machine.trackValues + 5 * t);
        machine.Tick();
        Render(out, timing.samplesPerTick);
    }

    // Ticks without rendering (the host may tick a new machine before any render).
    void TickOnly(const std::vector<std::vector<uint8_t>>& rows = {}) {
        ResetRows();
        for (size_t t = 0; t < rows.size(); ++t)
            std::copy(rows[t].begin(), rows[t].end(), machine.trackValues + 5 * t);
        machine.Tick();
    }

    // Renders samples more samples, the first of them at posInTick startPos.
    void Render(std::vector<float>& out, int samples, int startPos = 0) {
        size_t start = out.size();
        out.resize(start + static_cast<size_t>(samples), 0.0f);
        int pos = 0;
        // Blocks of at most blockSize samples, each told its posInTick through the timing record.
        while (pos < samples) {
            int n = std::min(blockSize, samples - pos);
            timing.posInTick = startPos + pos;
            std::vector<float> block(static_cast<size_t>(n), 12345.0f);  // garbage the machine must overwrite
            bool sound = machine.Render(block.data(), n, RenderModeNotThru);
            // A Render that returns false counts as silence whatever it wrote into the block.
            for (int i = 0; i < n; ++i) out[start + pos + i] = sound ? block[i] : 0.0f;
            pos += n;
        }
        timing.posInTick = 0;
    }

    void ResetRows() {
        machine.globalValues[0] = 0;
        for (int t = 0; t < trackCount; ++t) {
            // Each byte zero except the third, 255: the row with no values.
            const uint8_t empty[5] = {0, 0, 255, 0, 0};
            std::copy(std::begin(empty), std::end(empty), machine.trackValues + 5 * t);
        }
    }
};

}  // namespace fakehost
