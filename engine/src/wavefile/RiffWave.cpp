#include "wavefile/RiffWave.h"

#include "wavefile/LittleEndian.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr uint64_t ChunkHeaderSize = 8;

// Walks the chunks between start and bound for the first with the id. A
// chunk that runs past the bound ends the walk: nothing after it can be
// trusted to lie where its size says.
uint32_t FindChunk(const CByteSource& source, uint64_t start, uint64_t bound, const char id[4], CRiffChunk& found) {
    uint64_t position = start;
    while (position <= bound && bound - position >= ChunkHeaderSize) {
        uint8_t header[ChunkHeaderSize];
        if (!source.ReadAt(position, header, sizeof header))
            break;
        const uint32_t size = le::U32(header + 4);
        const uint64_t body = position + ChunkHeaderSize;
        if (std::memcmp(header, id, 4) == 0) {
            std::memcpy(found.id, header, 4);
            found.size = size;
            found.dataOffset = body;
            found.end = std::min<uint64_t>(body + size, bound);
            found.consumed = 0;
            return waveerr::Ok;
        }
        // Odd-sized chunks are followed by one pad byte.
        position = body + size + (size & 1u);
    }
    return waveerr::ChunkNotFound;
}

// The GUID of integer PCM as the extensible format's sub-format.
constexpr uint8_t PcmSubFormat[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                      0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr size_t SubFormatOffset = 6;  // after valid bits (u16) and channel mask (u32)

}  // namespace

uint32_t WaveOpenFile(const CByteSource& source, CWaveFormat& format, CRiffChunk& riff) {
    format = CWaveFormat{};
    if (!source.IsOpen())
        return waveerr::CantOpen;

    uint8_t head[12];
    if (!source.ReadAt(0, head, sizeof head) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return waveerr::NotWave;
    std::memcpy(riff.id, head, 4);
    riff.size = le::U32(head + 4);
    riff.dataOffset = ChunkHeaderSize;
    // A streamed file may declare more than it holds; its chunks end with it.
    riff.end = std::min<uint64_t>(ChunkHeaderSize + riff.size, source.Size());
    riff.consumed = 0;

    CRiffChunk fmt;
    if (const uint32_t error = FindChunk(source, riff.dataOffset + 4, riff.end, "fmt ", fmt); error != waveerr::Ok)
        return error;
    if (fmt.size < 16)
        return waveerr::NotWave;
    const uint64_t present = fmt.end - fmt.dataOffset;
    uint8_t pcm[16];
    if (present < sizeof pcm || !source.ReadAt(fmt.dataOffset, pcm, sizeof pcm))
        return waveerr::CantReadFormat;

    CWaveFormat read;
    read.formatTag = le::U16(pcm);
    read.channels = le::U16(pcm + 2);
    read.samplesPerSec = le::U32(pcm + 4);
    read.avgBytesPerSec = le::U32(pcm + 8);
    read.blockAlign = le::U16(pcm + 12);
    read.bitsPerSample = le::U16(pcm + 14);
    // Only formats other than PCM carry the extra size, and only when the
    // chunk has room for it.
    if (read.formatTag != WaveFormatPcm && fmt.size >= 18) {
        uint8_t extraSize[2];
        if (present < 18 || !source.ReadAt(fmt.dataOffset + 16, extraSize, sizeof extraSize))
            return waveerr::CantReadFormat;
        read.extraSize = le::U16(extraSize);
        // The extra bytes must lie inside the chunk, never in the next one.
        if (18u + read.extraSize > std::min<uint64_t>(fmt.size, present))
            return waveerr::NotWave;
        try {
            read.extra.resize(read.extraSize);
        } catch (const std::bad_alloc&) {
            return waveerr::NoMemory;
        }
        if (!source.ReadAt(fmt.dataOffset + 18, read.extra.data(), read.extra.size()))
            return waveerr::NotWave;
    }
    format = std::move(read);
    return waveerr::Ok;
}

uint32_t WaveStartDataRead(const CByteSource& source, const CRiffChunk& riff, CRiffChunk& data) {
    if (const uint32_t error = FindChunk(source, riff.dataOffset + 4, riff.end, "data", data); error != waveerr::Ok)
        return error;
    // Refused rather than cut: a data chunk that runs past the file is a
    // damaged or unfinished file, and its size must not decide an allocation.
    if (data.dataOffset + data.size > riff.end)
        return waveerr::DataEndsEarly;
    return waveerr::Ok;
}

uint32_t WaveReadFile(const CByteSource& source, uint32_t n, void* dst, CRiffChunk& data, uint32_t& read) {
    read = 0;
    const uint32_t take = std::min(n, data.size - data.consumed);
    if (!source.ReadAt(data.dataOffset + data.consumed, dst, take))
        return waveerr::DataEndsEarly;
    data.consumed += take;
    read = take;
    return waveerr::Ok;
}

uint32_t WaveLoadFile(const CByteSource& source, CWaveFormat& format, std::vector<uint8_t>& bytes) {
    bytes.clear();
    CRiffChunk riff;
    CRiffChunk data;
    uint32_t error = WaveOpenFile(source, format, riff);
    if (error == waveerr::Ok)
        error = WaveStartDataRead(source, riff, data);
    if (error == waveerr::Ok) {
        try {
            bytes.resize(data.size);
        } catch (const std::bad_alloc&) {
            error = waveerr::NoMemory;
        }
    }
    uint32_t read = 0;
    if (error == waveerr::Ok)
        error = WaveReadFile(source, data.size, bytes.data(), data, read);
    if (error != waveerr::Ok) {
        format = CWaveFormat{};
        std::vector<uint8_t>().swap(bytes);
    }
    return error;
}

bool IsPcmFormat(const CWaveFormat& format) {
    if (format.formatTag == WaveFormatPcm)
        return true;
    return format.formatTag == WaveFormatExtensible && format.extra.size() >= SubFormatOffset + sizeof PcmSubFormat &&
           std::memcmp(format.extra.data() + SubFormatOffset, PcmSubFormat, sizeof PcmSubFormat) == 0;
}

bool IsPcm16Mono(const CWaveFormat& format) {
    return IsPcmFormat(format) && format.channels == 1 && format.bitsPerSample == 16;
}
