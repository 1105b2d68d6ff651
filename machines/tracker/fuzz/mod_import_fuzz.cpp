// Feeds arbitrary bytes to the MOD import against an in-memory wave table.
#include "FakeHost.h"
#include "ModImport.h"

#include <sanitizer/asan_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// A module declares up to 31 samples of 64K words whatever its size, and
// the import makes waves of the declared length. Allocating and zeroing
// 4 MB per input (large blocks are mapped and unmapped each time) held the
// fuzzer to about a hundred inputs a second, so the waves' samples are cut
// from one arena kept across inputs. Everything outside the samples handed
// out is poisoned, so a write past a wave's end is still caught.
class SampleArena {
public:
    static constexpr size_t Gap = 32;  // poisoned samples after each wave
    SampleArena() : samples_(tracker::ModSampleCount * (65535 * 2 + Gap) + 256 * Gap) { Reset(); }

    void Reset() {
        used_ = 0;
        ASAN_POISON_MEMORY_REGION(samples_.data(), samples_.size() * sizeof(int16_t));
    }
    int16_t* Take(size_t count) {
        if (count + Gap > samples_.size() - used_) return nullptr;
        int16_t* p = samples_.data() + used_;
        ASAN_UNPOISON_MEMORY_REGION(p, count * sizeof(int16_t));
        used_ += count + Gap;
        return p;
    }

private:
    std::vector<int16_t> samples_;
    size_t used_ = 0;
};

class FuzzHost : public fakehost::FakeHost {
public:
    explicit FuzzHost(SampleArena& arena) : arena_(arena) { arena_.Reset(); }

    bool AllocWave(int wave, int samples, const char* name) override {
        if (wave < WaveNumberMin || wave > WaveNumberMax || samples < 0) return false;
        int16_t* buffer = arena_.Take(static_cast<size_t>(samples));
        if (buffer == nullptr) return false;
        fakehost::Wave& w = AddWave(wave, {});
        w.name = name;
        CWaveLayer& layer = w.layers[0]->record;
        layer.samples = buffer;
        layer.sampleCount = samples;
        layer.loopEnd = samples;
        return true;
    }

private:
    SampleArena& arena_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static SampleArena arena;
    FuzzHost host(arena);
    // A few slots taken, so the free-slot search and a full table both happen.
    if (size > 0 && data[0] == 0xFF)
        for (int w = 1; w <= 199; ++w) host.AddWave(w, std::vector<int16_t>(2));
    tracker::ModImportResult r = tracker::ImportModSamples(data, size, host);
    if (r.bytesUsed > size) std::abort();
    for (int k = 0; k < tracker::ModSampleCount; ++k) {
        if (r.waves[k] == 0) continue;
        CWaveLayer* layer = host.GetWaveLayer(r.waves[k], 0);
        if (layer == nullptr) std::abort();
        if ((host.LookupWave(r.waves[k])->flags & WaveFlagLoop) &&
            !(0 <= layer->loopStart && layer->loopStart < layer->loopEnd && layer->loopEnd <= layer->sampleCount))
            std::abort();
    }
    return 0;
}
