// Feeds arbitrary bytes to the MOD import against an in-memory wave table.
#include "FakeHost.h"
#include "ModImport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fakehost::FakeHost host;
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
