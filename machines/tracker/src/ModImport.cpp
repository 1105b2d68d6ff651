/*
 * Imports a MOD module's samples into the host's wave table. It skips the pattern data, sized from
 * the highest pattern number in the order table, and walks offset through the sample data in
 * header order. Each sample longer than two words gets a free wave, a loop and its signed bytes
 * converted to 16-bit under the song lock. The first wave that can't be found or made stops the
 * import.
 */
#include "ModImport.h"

#include <algorithm>
#include <cstring>

namespace tracker {

namespace {

constexpr size_t TitleBytes = 20;
constexpr size_t SampleHeaderBytes = 30;
constexpr size_t NameBytes = 22;
constexpr size_t OrderTableOffset = 952;
constexpr size_t OrderTableBytes = 128;

// Big-endian: bytes 0x12 0x34 read as 0x1234.
int ReadWord(const uint8_t* p) { return p[0] << 8 | p[1]; }

struct SampleHeader {
    char name[NameBytes + 1];  // a full 22-character name has no NUL of its own
    int lengthWords;
    int loopStartWords;
    int loopLengthWords;
};

// Length at 22, loop start at 26 and loop length at 28, all in 2-byte words; bytes 24 and 25 are
// not read.
SampleHeader ReadSampleHeader(const uint8_t* p) {
    SampleHeader h{};
    std::memcpy(h.name, p, NameBytes);
    h.name[NameBytes] = '\0';
    h.lengthWords = ReadWord(p + 22);
    h.loopStartWords = ReadWord(p + 26);
    h.loopLengthWords = ReadWord(p + 28);
    return h;
}

// Sets the layer's loop from the header; a loop that would not lie inside
// the samples is left out.
void SetLoop(const SampleHeader& h, CWaveHead& wave, CWaveLayer& layer) {
    // Words double to samples. E.g. start 100 and length 50 words on 180 samples give start 200
    // and end min(300, 180) = 180, so no loop.
    if (h.loopLengthWords <= 1) return;
    int start = h.loopStartWords * 2;
    int end = std::min((h.loopStartWords + h.loopLengthWords) * 2, layer.sampleCount);
    if (start >= end) return;
    layer.loopStart = start;
    layer.loopEnd = end;
    wave.flags |= WaveFlagLoop;
}

}  // namespace

ModImportResult ImportModSamples(const uint8_t* data, size_t size, CHostCallbacks& host) {
    ModImportResult result;
    if (data == nullptr || size < ModHeaderBytes) return result;

    // Patterns are stored as 0..highest, so highest 3 means 4 patterns before the sample data.
    int highest = *std::max_element(data + OrderTableOffset, data + OrderTableOffset + OrderTableBytes);
    size_t offset = ModHeaderBytes + static_cast<size_t>(highest + 1) * ModPatternBytes;
    if (offset > size) return result;

    result.status = ModImportStatus::Ok;
    for (int k = 0; k < ModSampleCount; ++k) {
        SampleHeader h = ReadSampleHeader(data + TitleBytes + SampleHeaderBytes * k);
        size_t bytes = static_cast<size_t>(h.lengthWords) * 2;
        // Samples of two words or fewer get no wave, but offset still steps over their bytes.
        if (h.lengthWords > 2) {
            int w = host.FindFreeWave();
            if (w < WaveNumberMin || w > WaveNumberMax) {
                result.status = ModImportStatus::NoFreeWave;
                break;
            }
            bool made = host.AllocWave(w, static_cast<int>(bytes), h.name);
            // The wave's flags belong to the host; the import may set its loop bit.
            CWaveHead* wave = host.LookupWave(w);
            CWaveLayer* layer = host.GetWaveLayer(w, 0);
            if (!made || wave == nullptr || layer == nullptr || layer->samples == nullptr) {
                result.status = ModImportStatus::AllocFailed;
                break;
            }
            result.waves[k] = w;
            ++result.waveCount;

            // offset can already be past size. With 100 bytes left for a 400-byte sample, 100 are
            // converted and the rest stays as allocated.
            size_t available = offset < size ? std::min(bytes, size - offset) : 0;
            size_t convert = std::min(available, static_cast<size_t>(std::max(layer->sampleCount, 0)));
            host.LockSong();
            SetLoop(h, *wave, *layer);
            const uint8_t* src = data + offset;
            for (size_t i = 0; i < convert; ++i)
                layer->samples[i] = static_cast<int16_t>(static_cast<int8_t>(src[i]) * 256);
            host.UnlockSong();
        }
        offset += bytes;
    }
    result.bytesUsed = std::min(offset, size);
    // A failure status is kept over Truncated, and after a break offset covers only the samples
    // reached.
    if (result.status == ModImportStatus::Ok && offset > size) result.status = ModImportStatus::Truncated;
    return result;
}

}  // namespace tracker
