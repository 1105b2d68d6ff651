// Writing streamed RIFF WAVE files (the hard disk recorder).
//
// The file is laid out as a "RIFF" chunk of form type "WAVE" holding a
// "fmt " chunk, a "fact" chunk with the sample count and a "data" chunk.
// The header goes to disk when the file is made, the sample bytes through
// a buffer; closing fixes the chunk sizes and the sample count. A file is
// valid after every close, also one that failed part-way: its chunks then
// say what the disk really holds, in whole sample frames.
//
// A RIFF chunk size is a u32, so the data chunk stops growing at the
// format's limit (a little below 4 GiB); the writer refuses the bytes
// beyond it and says so.
//
// All routines run on the thread that owns the file; none shows a message.
#pragma once

#include "wavefile/RiffWave.h"

#include <cstdint>
#include <string>
#include <vector>

namespace waveerr {
constexpr uint32_t CantWrite = 0xE104;  // the file cannot be created or written
}  // namespace waveerr

struct CWaveWriteFile {
    CWaveWriteFile() = default;
    CWaveWriteFile(const CWaveWriteFile&) = delete;
    CWaveWriteFile& operator=(const CWaveWriteFile&) = delete;
    // A file still open is closed with what it holds.
    ~CWaveWriteFile();

    bool IsOpen() const { return fd >= 0; }
    // The most data bytes the format holds after this header, in whole
    // frames; lower it before writing to try the limit.
    uint32_t maxDataBytes = 0;
    // Set by WaveWriteFile when it stopped taking bytes.
    bool limitReached = false;  // the data chunk is at maxDataBytes
    bool diskFull = false;      // the device or a size limit took no more
    // Set by WaveCreateFile when it fails: the system's error number (as
    // errno), 0 when the system gave none.
    int createError = 0;

    // Kept by the routines.
    int fd = -1;
    uint16_t blockAlign = 1;
    uint32_t factOffset = 0;  // where the sample count's bytes are
    uint32_t dataOffset = 0;  // where the "data" chunk's header is
    uint64_t dataBytes = 0;   // taken by WaveWriteFile
    uint64_t onDisk = 0;      // of those, the bytes the file holds
    std::vector<uint8_t> buffer;
    size_t buffered = 0;
};

// Creates (or replaces) the file and writes the RIFF header, the format and
// the "fact" chunk. On failure createError says why.
uint32_t WaveCreateFile(const std::string& path, const CWaveFormat& format, CWaveWriteFile& file);
// Opens the "data" chunk; its size is filled in at close.
uint32_t WaveStartDataWrite(CWaveWriteFile& file);
// Takes n bytes, writing the buffer out when it is full. written counts
// the bytes taken: fewer than n with Ok when the disk is full or the limit
// is reached (see the flags); an error for any other write failure.
uint32_t WaveWriteFile(CWaveWriteFile& file, uint32_t n, const void* source, uint32_t& written);
// Writes out the buffer, cuts the data to whole frames, fixes the chunk
// sizes, writes the sample count (at most the frames the file holds) and
// closes. The file is closed in every case; the first error is returned.
uint32_t WaveCloseWriteFile(CWaveWriteFile& file, uint32_t sampleCount);
