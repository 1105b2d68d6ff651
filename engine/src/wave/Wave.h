// A wave of the wave table: flags and volume, layers of 16-bit mono samples
// in ascending root-note order, envelopes, a name and the file it came from.
//
// Machines get the wave as its head record (flags, volume) and its layers as
// layer records, read in place; flags, volume, rates and loop points are
// single values that the editor writes in place. Every operation that makes,
// frees or moves a layer, a sample buffer or an envelope takes the song lock
// itself and fails, changing nothing, when the lock cannot be had; memory is
// allocated before the lock is taken and freed after it is given back.
#pragma once

#include "graph/SongLock.h"
#include "wave/WaveEnvelope.h"
#include "wave/WaveLayer.h"

#include <quom/MachineInterface.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

class CWave : public CWaveHead {
public:
    // Volume 1.0, flags 0, no layers, no envelopes.
    explicit CWave(ISongLock& lock);
    ~CWave();
    CWave(const CWave&) = delete;
    CWave& operator=(const CWave&) = delete;

    std::string name;
    std::string fileName;

    int LayerCount() const { return static_cast<int>(m_layers.size()); }
    // nullptr for an index that is not a layer's.
    CHostWaveLayer* Layer(int index) const;
    // The layer a player takes for a note: the last whose root note is not
    // above it, or the first when all are; nullptr without layers.
    CHostWaveLayer* NearestLayer(int note) const;
    // A layer still waiting for its sample data.
    bool HasMissingSamples() const;
    int64_t TotalSamples() const;

    // A layer of count zeroed samples at 44100 per second, looped over its
    // whole length, inserted after every layer with the same or a lower
    // root note; the wave's volume becomes 1.0 and its flags 0. False for a
    // negative count, more samples than a wave can hold, more than 255
    // layers, a lack of memory or of the lock.
    bool AddLayer(int rootNote, int count);
    // A layer of the given samples (count taken over) with the given root
    // note and rate, looped over its whole length, inserted in root order;
    // volume and flags stay as they are.
    bool AddLayer(int rootNote, std::unique_ptr<int16_t[]> samples, int count, int rate);
    // Gives a layer count samples, keeping the first ones and zeroing the
    // rest; loop points past the new end are pulled in.
    bool ResizeLayer(int layer, int count);
    // The same in steps, for a caller that takes the song lock for each:
    // buffer holds count zeroed samples, made before. Each call copies up to
    // maxSamples of the kept samples into it, going on from copied; the
    // call that copies the last one swaps the buffer in (buffer then holds
    // the old samples, to be freed after the lock) and returns true with
    // copied == count. False for a layer that is not there.
    bool ResizeLayerStep(int layer, std::unique_ptr<int16_t[]>& buffer, int count, int& copied, int maxSamples);
    // Gives a layer a new buffer of count samples; loop points are kept
    // where they still fit.
    bool ReplaceSamples(int layer, std::unique_ptr<int16_t[]> samples, int count);
    // Nothing for an index that is not a layer's.
    bool DeleteLayer(int layer);
    // The layer taken out, for the caller to free after the lock; null for
    // an index that is not a layer's or a lack of the lock.
    std::unique_ptr<CHostWaveLayer> TakeLayer(int layer);

    // Counts every free of a wave and every change of any wave's layers or
    // sample buffers, all made under the song lock: while it stays the
    // same, pointers to waves, layers and samples got under an earlier hold
    // are still good.
    static uint64_t MemoryChanges();
    // Orders the layers by root note, keeping the order of equal ones.
    bool SortLayers();

    // Loop and rate of a layer, normalised (see NormaliseLayer); written in
    // place without the lock, in an order that never shows a player a loop
    // outside the layer.
    void SetLayerLoop(int layer, int loopStart, int loopEnd);
    void SetLayerRate(int layer, int samplesPerSecond);

    int EnvelopeCount() const { return static_cast<int>(m_envelopes.size()); }
    CWaveEnvelope* Envelope(int index) const;
    // Appends envelopes with the initial settings until there are count.
    bool EnsureEnvelopes(int count);
    // Replaces an envelope's points (x cut to 16 bits, y to 16 bits and the
    // sustain mark); false for a missing envelope or more than 32767 points.
    bool SetEnvelopePoints(int envelope, std::vector<CEnvelopePoint> points);

private:
    bool InsertLayer(std::unique_ptr<CHostWaveLayer> layer);

    ISongLock& m_lock;
    std::vector<std::unique_ptr<CHostWaveLayer>> m_layers;
    std::vector<std::unique_ptr<CWaveEnvelope>> m_envelopes;
};

// Machines read flags and volume through the head; no table pointer may
// come before it.
static_assert(!std::is_polymorphic_v<CWave> && std::is_base_of_v<CWaveHead, CWave>);
