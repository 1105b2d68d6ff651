/*
 * Writes a streamed RIFF WAVE file through calls that share one CWaveWriteFile. WaveCreateFile
 * writes the fmt and fact chunks under a RIFF header with placeholder sizes and records their
 * offsets. WaveStartDataWrite writes an empty data header and allocates the buffer that
 * WaveWriteFile needs, and WaveWriteFile fills that buffer and flushes it just past the data
 * header. WaveCloseWriteFile flushes, cuts the file to whole frames and patches every size and the
 * sample count.
 */
#include "wavefile/WaveWriter.h"

#include "wavefile/LittleEndian.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr size_t BufferBytes = 64 * 1024;
// Placeholder fact count until close; the destructor passes it to close.
constexpr uint32_t UnknownCount = 0xFFFFFFFF;

// Full covers no space, a size limit or a zero-byte write, so callers can stop quietly; Failed is
// any other error.
enum class Wrote { All, Full, Failed };

// Writes every byte at offset, or as many as the device takes; error, when
// given, gets the system's reason for stopping.
Wrote WriteAt(int fd, uint64_t offset, const uint8_t* bytes, size_t n, size_t& done, int* error = nullptr) {
    done = 0;
    while (done < n) {
        // Positioned writes keep no shared file offset; a short write resumes at offset + done.
        const ssize_t put = pwrite(fd, bytes + done, n - done, static_cast<off_t>(offset + done));
        if (put > 0) {
            done += static_cast<size_t>(put);
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (error)
            *error = put == 0 ? ENOSPC : errno;
        // A device that is full or a file-size limit; a write of 0 bytes
        // means the same.
        if (put == 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT)
            return Wrote::Full;
        return Wrote::Failed;
    }
    return Wrote::All;
}

void AppendChunkHeader(std::vector<uint8_t>& out, const char id[4], uint32_t size) {
    out.insert(out.end(), id, id + 4);
    le::PutU32(out, size);
}

void PutU32At(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// Moves the buffered bytes to disk; a full disk is told by the flag, other
// failures by the error.
uint32_t Flush(CWaveWriteFile& file) {
    if (file.buffered == 0)
        return waveerr::Ok;
    size_t done = 0;
    // Sample bytes start 8 past dataOffset; onDisk counts only what reached the file, and the
    // buffer empties even after a short write.
    const Wrote wrote = WriteAt(file.fd, file.dataOffset + 8 + file.onDisk, file.buffer.data(), file.buffered, done);
    file.onDisk += done;
    file.buffered = 0;
    if (wrote == Wrote::Full)
        file.diskFull = true;
    return wrote == Wrote::Failed ? waveerr::CantWrite : waveerr::Ok;
}

}  // namespace

CWaveWriteFile::~CWaveWriteFile() {
    if (IsOpen())
        WaveCloseWriteFile(*this, UnknownCount);
}

uint32_t WaveCreateFile(const std::string& path, const CWaveFormat& format, CWaveWriteFile& file) {
    file.createError = 0;
    if (file.IsOpen())
        return waveerr::CantWrite;
    std::vector<uint8_t> header;
    const bool pcm = format.formatTag == WaveFormatPcm;
    // A non-PCM fmt chunk adds the 2-byte extra-size field and the extra bytes: extraSize 3 gives
    // 21.
    const uint32_t fmtSize = pcm ? 16u : 18u + format.extraSize;
    if (!pcm && format.extra.size() != format.extraSize)
        return waveerr::CantWrite;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    le::PutU32(header, 0);
    header.insert(header.end(), {'W', 'A', 'V', 'E'});
    AppendChunkHeader(header, "fmt ", fmtSize);
    le::PutU16(header, format.formatTag);
    le::PutU16(header, format.channels);
    le::PutU32(header, format.samplesPerSec);
    le::PutU32(header, format.avgBytesPerSec);
    le::PutU16(header, format.blockAlign);
    le::PutU16(header, format.bitsPerSample);
    if (!pcm) {
        le::PutU16(header, format.extraSize);
        header.insert(header.end(), format.extra.begin(), format.extra.end());
    }
    // RIFF chunks sit on even offsets, so an odd fmt size such as 21 gets a zero pad byte outside
    // the chunk size.
    if (fmtSize & 1u)
        header.push_back(0);
    AppendChunkHeader(header, "fact", 4);
    const size_t factOffset = header.size();
    le::PutU32(header, UnknownCount);

    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        file.createError = errno;
        return waveerr::CantWrite;
    }
    size_t done = 0;
    if (WriteAt(fd, 0, header.data(), header.size(), done, &file.createError) != Wrote::All) {
        close(fd);
        return waveerr::CantWrite;
    }
    file.fd = fd;
    // At least 1, since the limit and close divide by it.
    file.blockAlign = std::max<uint16_t>(format.blockAlign, 1);
    file.factOffset = static_cast<uint32_t>(factOffset);
    file.dataOffset = static_cast<uint32_t>(header.size());
    // The RIFF size (everything after its own 8 bytes: the header after it,
    // the data and a pad byte after odd data) must fit a u32.
    const uint64_t room = 0xFFFFFFFFull - file.dataOffset - 1;
    // For PCM the header is 12 + 24 + 12 = 48 bytes, so room is 4294967295 - 49 = 4294967246, and
    // with blockAlign 4 the limit is 4294967244.
    file.maxDataBytes = static_cast<uint32_t>(room - room % file.blockAlign);
    file.dataBytes = 0;
    file.onDisk = 0;
    file.buffered = 0;
    file.limitReached = false;
    file.diskFull = false;
    return waveerr::Ok;
}

uint32_t WaveStartDataWrite(CWaveWriteFile& file) {
    if (!file.IsOpen())
        return waveerr::CantWrite;
    std::vector<uint8_t> header;
    // Size 0 for now; close writes the real size over this header.
    AppendChunkHeader(header, "data", 0);
    size_t done = 0;
    if (WriteAt(file.fd, file.dataOffset, header.data(), header.size(), done) != Wrote::All)
        return waveerr::CantWrite;
    if (file.buffer.size() != BufferBytes)
        file.buffer.assign(BufferBytes, 0);
    return waveerr::Ok;
}

uint32_t WaveWriteFile(CWaveWriteFile& file, uint32_t n, const void* source, uint32_t& written) {
    written = 0;
    if (!file.IsOpen() || file.buffer.empty())
        return waveerr::CantWrite;
    const auto* bytes = static_cast<const uint8_t*>(source);
    uint64_t take = n;
    // dataBytes never exceeds maxDataBytes, so take drops to the remaining room, possibly 0.
    if (file.dataBytes + take > file.maxDataBytes) {
        take = file.maxDataBytes - file.dataBytes;
        file.limitReached = true;
    }
    // After a full disk the loop ends with Ok and written short; the caller reads diskFull.
    while (written < take && !file.diskFull) {
        if (file.buffered == file.buffer.size()) {
            if (const uint32_t error = Flush(file); error != waveerr::Ok)
                return error;
            continue;
        }
        const size_t piece = std::min<uint64_t>(take - written, file.buffer.size() - file.buffered);
        std::memcpy(file.buffer.data() + file.buffered, bytes + written, piece);
        file.buffered += piece;
        written += static_cast<uint32_t>(piece);
        file.dataBytes += piece;
    }
    return waveerr::Ok;
}

uint32_t WaveCloseWriteFile(CWaveWriteFile& file, uint32_t sampleCount) {
    if (!file.IsOpen())
        return waveerr::Ok;
    // An empty buffer means data writing never started, so there is nothing to flush; keep records
    // only the first error.
    uint32_t first = file.buffer.empty() ? waveerr::Ok : Flush(file);
    const auto keep = [&first](uint32_t error) {
        if (first == waveerr::Ok)
            first = error;
    };
    // Whole frames only: a write the disk cut short may have left part of one.
    const uint64_t data = std::min<uint64_t>(file.onDisk - file.onDisk % file.blockAlign, file.maxDataBytes);
    const uint64_t dataEnd = file.dataOffset + 8 + data;
    const bool pad = (data & 1u) != 0;
    // Truncation also drops the partial frame; its failure matters only when bytes had to be cut.
    if (ftruncate(file.fd, static_cast<off_t>(dataEnd)) != 0 && file.onDisk != data)
        keep(waveerr::CantWrite);
    size_t done = 0;
    if (pad) {
        const uint8_t zero = 0;
        if (WriteAt(file.fd, dataEnd, &zero, 1, done) != Wrote::All)
            keep(waveerr::CantWrite);
    }
    const uint64_t frames = data / file.blockAlign;
    uint8_t field[8];
    // The RIFF size is everything after its own 8-byte header: the data end plus any pad byte,
    // minus 8.
    PutU32At(field, static_cast<uint32_t>(dataEnd + (pad ? 1 : 0) - 8));
    if (WriteAt(file.fd, 4, field, 4, done) != Wrote::All)
        keep(waveerr::CantWrite);
    // The whole data header: also a file whose data chunk never started.
    std::memcpy(field, "data", 4);
    PutU32At(field + 4, static_cast<uint32_t>(data));
    if (WriteAt(file.fd, file.dataOffset, field, 8, done) != Wrote::All)
        keep(waveerr::CantWrite);
    // Capping at the frames held turns the destructor's placeholder into the real frame count.
    PutU32At(field, static_cast<uint32_t>(std::min<uint64_t>(sampleCount, frames)));
    if (WriteAt(file.fd, file.factOffset, field, 4, done) != Wrote::All)
        keep(waveerr::CantWrite);
    if (close(file.fd) != 0)
        keep(waveerr::CantWrite);
    file.fd = -1;
    // Swapping with an empty vector releases the buffer's memory; with fd at -1 a later close
    // returns Ok at once.
    std::vector<uint8_t>().swap(file.buffer);
    file.buffered = 0;
    return first;
}
