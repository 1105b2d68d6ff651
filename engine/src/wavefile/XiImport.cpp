/*
 * Reads an XI instrument into staged layers in two passes. First the signature, the sample count
 * and every sample header are checked, and the summed data size and sample count are held against
 * the bytes left and the wave limit. Only then are the name, layers and sample buffers allocated
 * and the delta-coded data decoded to 16 bits. Running out of memory empties staged again.
 */
#include "wavefile/XiImport.h"

#include "wave/WaveLimits.h"
#include "wavefile/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Only these 20 bytes are compared; the byte after them is not checked.
constexpr char Signature[20] = {'E', 'x', 't', 'e', 'n', 'd', 'e', 'd', ' ', 'I',
                                'n', 's', 't', 'r', 'u', 'm', 'e', 'n', 't', ':'};
constexpr int NameOffset = 21;
constexpr int NameSize = 22;
constexpr int CountOffset = 296;
constexpr uint8_t TypeForwardLoop = 0x01;
constexpr uint8_t Type16Bit = 0x10;

struct SampleHeader {
    uint32_t length;  // bytes
    uint32_t loopStart;
    uint32_t loopLength;
    uint8_t type;
};

SampleHeader ParseHeader(const uint8_t* p) {
    // volume (12), finetune (13), panning (15) and relative note (16) are not used.
    return {le::U32(p), le::U32(p + 4), le::U32(p + 8), p[14]};
}

// Each byte is a delta added mod 256, and the running sum, read signed, becomes the high byte:
// deltas 10 and 240 give sums 10 and 250, read as 10 and -6, so 2560 and -1536.
void Decode8(const uint8_t* in, int count, int16_t* out) {
    uint8_t sum = 0;
    for (int i = 0; i < count; ++i) {
        sum = static_cast<uint8_t>(sum + in[i]);
        out[i] = static_cast<int16_t>(static_cast<int8_t>(sum) * 256);
    }
}

// Deltas and the sum wrap mod 65536.
void Decode16(const uint8_t* in, int count, int16_t* out) {
    uint16_t sum = 0;
    for (int i = 0; i < count; ++i) {
        sum = static_cast<uint16_t>(sum + le::U16(in + 2 * i));
        out[i] = static_cast<int16_t>(sum);
    }
}

}  // namespace

WaveReadStatus ReadXi(CBinaryReader& reader, CStagedWave& staged) {
    staged = CStagedWave{};
    staged.fromInstrument = true;
    if (!reader.IsOpen())
        return WaveReadStatus::CantOpen;

    uint8_t head[xi::HeaderEnd];
    if (!reader.Seek(0, CBinaryReader::FromStart) || !reader.Read(head, sizeof head) ||
        std::memcmp(head, Signature, sizeof Signature) != 0)
        return WaveReadStatus::Damaged;
    const auto* name = reinterpret_cast<const char*>(head + NameOffset);
    // Read as signed, so a count of 0x8000 or more is negative and refused.
    const int count = static_cast<int16_t>(le::U16(head + CountOffset));
    if (count <= 0 || count > xi::MaxSamples)
        return WaveReadStatus::Damaged;

    // count is at most MaxSamples, so this array holds every header.
    SampleHeader headers[xi::MaxSamples];
    uint64_t dataBytes = 0;
    int64_t totalSamples = 0;
    for (int i = 0; i < count; ++i) {
        uint8_t raw[xi::SampleHeaderSize];
        if (!reader.Read(raw, sizeof raw))
            return WaveReadStatus::Damaged;
        headers[i] = ParseHeader(raw);
        dataBytes += headers[i].length;
        // A 16-bit sample holds length / 2 samples, so an odd length drops its last byte.
        totalSamples += (headers[i].type & Type16Bit) != 0 ? headers[i].length / 2 : headers[i].length;
    }
    // All data must be there before any of it is allocated.
    if (dataBytes > reader.Remaining())
        return WaveReadStatus::Damaged;
    if (totalSamples > wavelimits::MaxWaveSamples)
        return WaveReadStatus::TooLarge;

    try {
        staged.name.assign(name, strnlen(name, NameSize));
        staged.layers.resize(static_cast<size_t>(count));
        std::vector<uint8_t> bytes;
        for (int i = 0; i < count; ++i) {
            const SampleHeader& h = headers[i];
            const bool wide = (h.type & Type16Bit) != 0;
            const uint32_t divisor = wide ? 2 : 1;
            CStagedLayer& layer = staged.layers[static_cast<size_t>(i)];
            layer.count = static_cast<int>(h.length / divisor);
            // The full byte length is read, odd byte included, so the next sample starts where the
            // file says.
            bytes.resize(h.length);
            if (!reader.Read(bytes.data(), bytes.size()))
                return WaveReadStatus::Damaged;
            if (layer.count > 0) {
                layer.samples.reset(new int16_t[static_cast<size_t>(layer.count)]);
                if (wide)
                    Decode16(bytes.data(), layer.count, layer.samples.get());
                else
                    Decode8(bytes.data(), layer.count, layer.samples.get());
            }
            // Loop end is cut to the sample, and a start at or past it drops
            // to 0, as for every layer a player gets.
            const uint64_t start = h.loopStart / divisor;
            // Example: 100 samples, loop start 80 and length 40 give end 100 and start 80; a start
            // of 120 is past end 100 and becomes 0. 16-bit points are halved first.
            const uint64_t end = std::min<uint64_t>(start + h.loopLength / divisor, static_cast<uint64_t>(layer.count));
            layer.loopEnd = static_cast<int>(end);
            layer.loopStart = start < end ? static_cast<int>(start) : 0;
            // The header holds no rate, so each layer gets the default.
            layer.samplesPerSecond = wavelimits::DefaultSampleRate;
            layer.forwardLoop = (h.type & TypeForwardLoop) != 0;
        }
    } catch (const std::bad_alloc&) {
        // Drops any layers already filled so nothing partial is kept.
        staged = CStagedWave{};
        return WaveReadStatus::NoMemory;
    }
    return WaveReadStatus::Ok;
}
