/*
 * Keeps a wave's layers in ascending root order, along with its envelopes. Each change comes in
 * two halves: checks and allocations run without the lock, the song lock covers only the pointer
 * swap or vector edit, and the memory that is put out is freed after the hold ends. Each such
 * change, and each wave's destruction, bumps one process-wide counter that readers compare to tell
 * whether earlier pointers still hold. Loop points and rates are stored in place through
 * atomic_ref without the lock.
 */
#include "wave/Wave.h"

#include "wave/WaveLimits.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <utility>

namespace {

// One counter for every wave. It only grows, so reading the same value twice means no counted
// change came between.
std::atomic<uint64_t> memoryChanges{0};

void MemoryChanged() { memoryChanges.fetch_add(1, std::memory_order_relaxed); }

}  // namespace

CWave::CWave(ISongLock& lock) : CWaveHead{0, 1.0f}, m_lock(lock) {}

// A freed wave counts, because its layers and sample buffers go with it.
CWave::~CWave() { MemoryChanged(); }

uint64_t CWave::MemoryChanges() { return memoryChanges.load(std::memory_order_relaxed); }

CHostWaveLayer* CWave::Layer(int index) const {
    if (index < 0 || index >= LayerCount())
        return nullptr;
    return m_layers[static_cast<size_t>(index)].get();
}

CHostWaveLayer* CWave::NearestLayer(int note) const {
    if (m_layers.empty())
        return nullptr;
    CHostWaveLayer* nearest = m_layers.front().get();
    // This relies on ascending root order. With roots 40, 50 and 60, a note of 55 stops at 60 and
    // gives 50, while a note of 30 stops at once and keeps the first layer, 40.
    for (const auto& layer : m_layers) {
        if (layer->rootNote > note)
            break;
        nearest = layer.get();
    }
    return nearest;
}

bool CWave::HasMissingSamples() const {
    return std::any_of(m_layers.begin(), m_layers.end(),
                       [](const auto& layer) { return layer->MissingSamples(); });
}

int64_t CWave::TotalSamples() const {
    int64_t total = 0;
    // Negative counts add nothing, and the 64-bit sum stays exact where an int total could
    // overflow.
    for (const auto& layer : m_layers)
        total += std::max(layer->sampleCount, 0);
    return total;
}

bool CWave::InsertLayer(std::unique_ptr<CHostWaveLayer> layer) {
    CSongLockHold hold(m_lock);
    if (!hold)
        return false;
    // upper_bound places the new layer after every equal root. With roots 40, 50, 50 and 60, a new
    // 50 goes in at index 3, so the existing 50s keep their order ahead of it.
    const auto at = std::upper_bound(m_layers.begin(), m_layers.end(), layer->rootNote,
                                     [](int root, const auto& l) { return root < l->rootNote; });
    m_layers.insert(at, std::move(layer));
    MemoryChanged();
    return true;
}

bool CWave::AddLayer(int rootNote, int count) {
    // Every limit is checked before anything is allocated. With 2^28 - 10 samples already held, a
    // count of 11 is refused.
    if (count < 0 || LayerCount() >= wavelimits::MaxLayers ||
        TotalSamples() + count > wavelimits::MaxWaveSamples)
        return false;
    try {
        auto layer = std::make_unique<CHostWaveLayer>(rootNote, count);
        if (!InsertLayer(std::move(layer)))
            return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
    volume = 1.0f;
    flags = 0;
    return true;
}

bool CWave::AddLayer(int rootNote, std::unique_ptr<int16_t[]> samples, int count, int rate) {
    if (count < 0 || (count > 0 && samples == nullptr) || LayerCount() >= wavelimits::MaxLayers ||
        TotalSamples() + count > wavelimits::MaxWaveSamples)
        return false;
    try {
        // The layer is not yet reachable by any player, so it is filled and normalised without the
        // lock. SwapSamples leaves the old null buffer behind in samples.
        auto layer = std::make_unique<CHostWaveLayer>(rootNote, 0);
        layer->SwapSamples(samples, count);
        layer->loopEnd = layer->sampleCount;
        layer->samplesPerSecond = rate;
        NormaliseLayer(*layer);
        return InsertLayer(std::move(layer));
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CWave::ResizeLayer(int index, int count) {
    CHostWaveLayer* layer = Layer(index);
    if (layer == nullptr || count < 0 ||
        TotalSamples() - layer->sampleCount + count > wavelimits::MaxWaveSamples)
        return false;
    // The new buffer is made and zeroed before the lock, and only the kept prefix is copied under
    // it.
    std::unique_ptr<int16_t[]> buffer;
    try {
        if (count > 0)
            buffer.reset(new int16_t[static_cast<size_t>(count)]());
    } catch (const std::bad_alloc&) {
        return false;
    }
    {
        CSongLockHold hold(m_lock);
        if (!hold)
            return false;
        // A layer with a count but no buffer has nothing to keep, so the new buffer stays all
        // zero.
        const int keep = std::min(count, layer->samples != nullptr ? layer->sampleCount : 0);
        if (keep > 0)
            std::memcpy(buffer.get(), layer->samples, static_cast<size_t>(keep) * sizeof(int16_t));
        layer->SwapSamples(buffer, count);
        MemoryChanged();
    }
    return true;  // the old buffer goes with `buffer`, outside the lock
}

bool CWave::ResizeLayerStep(int index, std::unique_ptr<int16_t[]>& buffer, int count, int& copied, int maxSamples) {
    // Takes no lock. The checks run on every call against the layer as it stands at that moment.
    CHostWaveLayer* layer = Layer(index);
    if (layer == nullptr || count < 0 || (count > 0 && buffer == nullptr) || copied < 0 ||
        TotalSamples() - layer->sampleCount + count > wavelimits::MaxWaveSamples)
        return false;
    const int keep = std::min(count, layer->samples != nullptr ? layer->sampleCount : 0);
    // copied is capped at keep, and a maxSamples below 1 acts as 1, so each call moves at least
    // one sample while any remain. Resizing 1000 samples to 600 with maxSamples 256 gives keep
    // 600, and the calls copy 256, 256 and then 88; the third call swaps.
    const int piece = std::min(keep - std::min(copied, keep), std::max(maxSamples, 1));
    if (piece > 0)
        std::memcpy(buffer.get() + copied, layer->samples + copied, static_cast<size_t>(piece) * sizeof(int16_t));
    copied += piece;
    if (copied < keep)
        return true;
    layer->SwapSamples(buffer, count);
    MemoryChanged();
    // Setting copied to count tells the caller the step is done, even when count exceeds keep,
    // because the zero tail needs no copy.
    copied = count;
    return true;
}

bool CWave::ReplaceSamples(int index, std::unique_ptr<int16_t[]> samples, int count) {
    CHostWaveLayer* layer = Layer(index);
    if (layer == nullptr || count < 0 || (count > 0 && samples == nullptr) ||
        TotalSamples() - layer->sampleCount + count > wavelimits::MaxWaveSamples)
        return false;
    CSongLockHold hold(m_lock);
    if (!hold)
        return false;
    // The old buffer ends up in the parameter samples. That parameter is destroyed after the local
    // hold, so the old memory is freed only once the lock has been released.
    layer->SwapSamples(samples, count);
    MemoryChanged();
    return true;
}

// The taken layer is a temporary that is destroyed only after TakeLayer has let go of the lock.
bool CWave::DeleteLayer(int index) { return TakeLayer(index) != nullptr; }

std::unique_ptr<CHostWaveLayer> CWave::TakeLayer(int index) {
    if (Layer(index) == nullptr)
        return nullptr;
    CSongLockHold hold(m_lock);
    if (!hold)
        return nullptr;
    // The layer is moved out before the erase, so it outlives its vector slot and is freed by the
    // caller.
    std::unique_ptr<CHostWaveLayer> gone = std::move(m_layers[static_cast<size_t>(index)]);
    m_layers.erase(m_layers.begin() + index);
    MemoryChanged();
    return gone;
}

bool CWave::SortLayers() {
    CSongLockHold hold(m_lock);
    if (!hold)
        return false;
    // Restores the order that NearestLayer and InsertLayer depend on. It counts as a change
    // because layers move to other indices.
    std::stable_sort(m_layers.begin(), m_layers.end(),
                     [](const auto& a, const auto& b) { return a->rootNote < b->rootNote; });
    MemoryChanged();
    return true;
}

void CWave::SetLayerLoop(int index, int loopStart, int loopEnd) {
    CHostWaveLayer* layer = Layer(index);
    if (layer == nullptr)
        return;
    // A copy is normalised first, so the live layer only ever receives final, valid values.
    CWaveLayer wanted = *layer;
    wanted.loopStart = loopStart;
    wanted.loopEnd = loopEnd;
    NormaliseLayer(wanted);
    // Both the old and the new loop lie inside the layer; storing first the
    // bound that keeps start below end shows a player only sound loops.
    std::atomic_ref<int> start(layer->loopStart);
    std::atomic_ref<int> end(layer->loopEnd);
    if (wanted.loopStart >= end.load(std::memory_order_relaxed)) {
        end.store(wanted.loopEnd, std::memory_order_release);
        start.store(wanted.loopStart, std::memory_order_release);
    } else {
        start.store(wanted.loopStart, std::memory_order_release);
        end.store(wanted.loopEnd, std::memory_order_release);
    }
}

void CWave::SetLayerRate(int index, int samplesPerSecond) {
    CHostWaveLayer* layer = Layer(index);
    if (layer == nullptr)
        return;
    const int rate = samplesPerSecond > 0 ? samplesPerSecond : wavelimits::DefaultSampleRate;
    std::atomic_ref<int>(layer->samplesPerSecond).store(rate, std::memory_order_release);
}

CWaveEnvelope* CWave::Envelope(int index) const {
    if (index < 0 || index >= EnvelopeCount())
        return nullptr;
    return m_envelopes[static_cast<size_t>(index)].get();
}

bool CWave::EnsureEnvelopes(int count) {
    // A negative count, like a count already reached, changes nothing and succeeds.
    if (count > wavelimits::MaxEnvelopes)
        return false;
    if (count <= EnvelopeCount())
        return true;
    try {
        std::vector<std::unique_ptr<CWaveEnvelope>> added;
        for (int i = EnvelopeCount(); i < count; ++i)
            added.push_back(std::make_unique<CWaveEnvelope>());
        CSongLockHold hold(m_lock);
        if (!hold)
            return false;
        for (auto& e : added)
            m_envelopes.push_back(std::move(e));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool CWave::SetEnvelopePoints(int index, std::vector<CEnvelopePoint> points) {
    CWaveEnvelope* envelope = Envelope(index);
    if (envelope == nullptr || points.size() > static_cast<size_t>(wavelimits::MaxEnvelopePoints))
        return false;
    for (CEnvelopePoint& p : points) {
        // Points are masked, not rejected. An x of 0x12345 becomes 0x2345, and a y keeps only its
        // low 16 bits plus the sustain bit, so 0x3ABCD becomes 0x1ABCD.
        p.x &= 0xFFFF;
        p.y &= 0xFFFF | EnvelopePointSustain;
    }
    {
        CSongLockHold hold(m_lock);
        if (!hold)
            return false;
        envelope->points.swap(points);
    }
    return true;  // the old points go with `points`, outside the lock
}
