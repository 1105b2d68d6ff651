/*
 * Turns a RIFF WAVE byte source into one staged 16-bit mono layer, with every check of format,
 * size and memory done before the result is filled. staged is reset on entry and gets its layer
 * only at the end, so any early return leaves it with no layers.
 */
#include "wavefile/WavImport.h"

#include "wave/WaveLimits.h"
#include "wavefile/RiffWave.h"

#include <bit>
#include <climits>
#include <new>

namespace {

// Codes without a status of their own, such as NotWave, ChunkNotFound or DataEndsEarly, all become
// Damaged.
WaveReadStatus StatusOf(uint32_t error) {
    switch (error) {
    case waveerr::Ok: return WaveReadStatus::Ok;
    case waveerr::CantOpen: return WaveReadStatus::CantOpen;
    case waveerr::NoMemory: return WaveReadStatus::NoMemory;
    default: return WaveReadStatus::Damaged;
    }
}

// The data bytes are read straight into the sample buffer.
static_assert(std::endian::native == std::endian::little, "samples are stored little-endian");

}  // namespace

WaveReadStatus ReadWav(const CByteSource& source, CStagedWave& staged) {
    staged = CStagedWave{};
    CWaveFormat format;
    CRiffChunk riff;
    if (const uint32_t error = WaveOpenFile(source, format, riff); error != waveerr::Ok)
        return StatusOf(error);
    if (!IsPcm16Mono(format))
        return WaveReadStatus::NotPcm16Mono;
    CRiffChunk data;
    if (const uint32_t error = WaveStartDataRead(source, riff, data); error != waveerr::Ok)
        return StatusOf(error);

    // An odd last byte is dropped: a 7-byte data chunk gives 3 samples.
    const uint32_t count = data.size / 2;
    if (count > wavelimits::MaxWaveSamples)
        return WaveReadStatus::TooLarge;
    CStagedLayer layer;
    try {
        if (count > 0)
            layer.samples.reset(new int16_t[count]);
        // Reserving here means the push_back at the end needs no new allocation outside this try.
        staged.layers.reserve(1);
    } catch (const std::bad_alloc&) {
        return WaveReadStatus::NoMemory;
    }
    uint32_t read = 0;
    if (const uint32_t error = WaveReadFile(source, count * 2, layer.samples.get(), data, read);
        error != waveerr::Ok || read != count * 2)
        return error != waveerr::Ok ? StatusOf(error) : WaveReadStatus::Damaged;

    layer.count = static_cast<int>(count);
    layer.samplesPerSecond = format.samplesPerSec > 0 && format.samplesPerSec <= INT_MAX
                                 ? static_cast<int>(format.samplesPerSec)
                                 : wavelimits::DefaultSampleRate;
    layer.loopStart = 0;
    layer.loopEnd = layer.count;
    staged.layers.push_back(std::move(layer));
    return WaveReadStatus::Ok;
}
