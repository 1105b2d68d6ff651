// Reading RIFF WAVE files, from disk or from a memory block (the clipboard).
//
// A RIFF file is a tree of chunks: a 4-byte id, a u32 little-endian size
// and that many bytes, plus one pad byte after an odd size. A wave file is
// a "RIFF" chunk of form type "WAVE" holding a "fmt " chunk and a "data"
// chunk, in any order and among others. Chunk sizes are untrusted: every
// chunk is kept inside its parent and the file, and the "data" chunk must
// be there in full before anything is allocated for it.
#pragma once

#include "wavefile/ByteSource.h"

#include <cstdint>
#include <vector>

// Results of the routines; 0 is success.
namespace waveerr {
constexpr uint32_t Ok = 0;
constexpr uint32_t ChunkNotFound = 0x0109;  // a chunk the file must hold is not there
constexpr uint32_t NoMemory = 0xE000;
constexpr uint32_t CantOpen = 0xE100;
constexpr uint32_t NotWave = 0xE101;        // not RIFF WAVE, or its format chunk is short
constexpr uint32_t CantReadFormat = 0xE102;
constexpr uint32_t DataEndsEarly = 0xE103;
}  // namespace waveerr

constexpr uint16_t WaveFormatPcm = 1;
constexpr uint16_t WaveFormatExtensible = 0xFFFE;

// The "fmt " chunk: 16 bytes of PCM format, then, for a format tag other
// than PCM, a u16 extra size and that many extra bytes.
struct CWaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;
    uint16_t extraSize = 0;
    std::vector<uint8_t> extra;
};

// A chunk found in the file: where its bytes start, how many it declares,
// and (for "data") how many have been read.
struct CRiffChunk {
    char id[4] = {};
    uint32_t size = 0;
    uint64_t dataOffset = 0;
    // Chunks inside this one end here: the declared end, cut to the file.
    uint64_t end = 0;
    uint32_t consumed = 0;
};

// Checks "RIFF"/"WAVE" and reads the format. On failure format is cleared.
uint32_t WaveOpenFile(const CByteSource& source, CWaveFormat& format, CRiffChunk& riff);
// Finds the "data" chunk; DataEndsEarly when it declares more bytes than
// the file holds.
uint32_t WaveStartDataRead(const CByteSource& source, const CRiffChunk& riff, CRiffChunk& data);
// Reads up to n bytes of what is left of the data chunk.
uint32_t WaveReadFile(const CByteSource& source, uint32_t n, void* dst, CRiffChunk& data, uint32_t& read);
// The three above for a whole file: its format and every data byte.
uint32_t WaveLoadFile(const CByteSource& source, CWaveFormat& format, std::vector<uint8_t>& data);

// Plain PCM, or the extensible format with the PCM sub-format.
bool IsPcmFormat(const CWaveFormat& format);
// The only kind of wave the wave table takes.
bool IsPcm16Mono(const CWaveFormat& format);
