/*
 * Reads a song from an open file or from memory held by the caller, keeping a position and a
 * limit. Every read calls need first, which throws SongOverrun before any byte moves if the read
 * would pass the limit. openFile measures the file through adopt, and openMemory wraps a buffer.
 * seek resets the limit to the end of the file and limitTo narrows it, so a section is read by
 * seeking to its start and then limiting to its end. Multi-byte values are little-endian.
 */
#include "core/song/SongSource.h"

#include "core/RunLog.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace m2quom {

namespace {

// The size of an open file, -1 when it cannot be told or is no plain file.
long long fileSize(std::FILE* file) {
    struct stat st;
    // A descriptor that is not a regular file is refused, because its size cannot be measured by
    // seeking. When fileno gives no descriptor, the seeks below decide instead.
    if (const int fd = fileno(file); fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)))
        return -1;
    if (std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    // The size comes from ftell at the end. The file is then rewound so that reads start at offset
    // 0, matching position_.
    const long long size = std::ftell(file);
    if (std::fseek(file, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

} // namespace

SongSource::SongSource(std::FILE* file, std::uint64_t size, const CancelToken* cancel)
    : file_(file), size_(size), limit_(size), cancel_(cancel) {}

SongSource::SongSource(const std::uint8_t* memory, std::uint64_t size, const CancelToken* cancel)
    : memory_(memory), size_(size), limit_(size), cancel_(cancel) {}

SongSource::~SongSource() {
    if (file_)
        std::fclose(file_);
}

std::unique_ptr<SongSource> SongSource::adopt(std::FILE* file, std::uint64_t size, const CancelToken* cancel) {
    if (!file)
        return nullptr;
    const long long measured = fileSize(file);
    // A file that cannot be measured is closed here, so the FILE passed in is owned by this call
    // on every path.
    if (measured < 0) {
        std::fclose(file);
        return nullptr;
    }
    // The reported size is the smaller of the cap and the measured size. openFile passes
    // UINT64_MAX, so for it the measured size wins.
    return std::unique_ptr<SongSource>(
        new SongSource(file, std::min(size, static_cast<std::uint64_t>(measured)), cancel));
}

std::unique_ptr<SongSource> SongSource::openFile(const std::filesystem::path& path, const CancelToken* cancel) {
    return adopt(std::fopen(path.c_str(), "rb"), UINT64_MAX, cancel);
}

std::unique_ptr<SongSource> SongSource::openMemory(const std::uint8_t* data, std::size_t size,
                                                   const CancelToken* cancel) {
    // An empty song has no bytes to point at.
    static const std::uint8_t nothing = 0;
    return std::unique_ptr<SongSource>(new SongSource(size > 0 ? data : &nothing, size, cancel));
}

bool SongSource::seek(std::uint64_t offset) {
    // An offset equal to the size is accepted and leaves zero bytes to read.
    if (offset > size_ || (file_ && std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0))
        return false;
    position_ = offset;
    // Seeking discards any limit set earlier by limitTo.
    limit_ = size_;
    return true;
}

// The clamp keeps position_ <= limit_ <= size_. An end before the position leaves zero bytes, so
// the next nonzero read throws.
void SongSource::limitTo(std::uint64_t end) { limit_ = std::clamp(end, position_, size_); }

void SongSource::need(std::uint64_t n) const {
    // Comparing n with the bytes left, rather than adding n to the position, means a huge n cannot
    // wrap around.
    if (n > limit_ - position_)
        throw SongOverrun{n, limit_ - position_, false};
}

void SongSource::bytes(void* data, std::size_t n) {
    // The cancel token is checked before each read, so a long loop of small reads can be stopped
    // at any call.
    if (cancel_)
        cancel_->check();
    need(n);
    if (memory_) {
        if (n > 0)
            std::memcpy(data, memory_ + position_, n);
    } else if (n > 0 && std::fread(data, 1, n, file_) != n)
        throw SongOverrun{n, 0, false}; // the file got shorter under us
    position_ += n;
}

void SongSource::skip(std::uint64_t n) {
    need(n);
    // Skipping moves the file with fseek instead of reading. In memory only position_ changes.
    if (file_ && std::fseek(file_, static_cast<long>(position_ + n), SEEK_SET) != 0)
        throw SongOverrun{n, 0, false};
    position_ += n;
}

void SongSource::copyTo(ByteSink& sink, std::uint64_t n) {
    need(n);
    // From memory the whole span goes to the sink in a single write with a single cancel check.
    // From a file it goes in 64 KiB chunks through bytes, which checks cancellation each time.
    if (memory_) {
        if (cancel_)
            cancel_->check();
        if (n > 0)
            sink.write_bytes(memory_ + position_, static_cast<std::size_t>(n));
        position_ += n;
        return;
    }
    char chunk[65536];
    while (n > 0) {
        const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(n, sizeof chunk));
        bytes(chunk, part);
        sink.write_bytes(chunk, part);
        n -= part;
    }
}

std::uint8_t SongSource::u8() {
    std::uint8_t b;
    bytes(&b, 1);
    return b;
}

std::uint16_t SongSource::u16() {
    std::uint8_t b[2];
    bytes(b, 2);
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::uint32_t SongSource::u32() {
    std::uint8_t b[4];
    bytes(b, 4);
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

float SongSource::f32() {
    const std::uint32_t bits = u32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

std::string SongSource::name() {
    if (memory_) {
        // In memory the terminator is found in one pass; where the bytes
        // run out or the name is too long, it stops as a byte-wise read does.
        if (cancel_)
            cancel_->check();
        const std::uint64_t left = limit_ - position_;
        // Up to maxNameBytes + 1 bytes (256) inside the limit are searched for the 0 byte.
        const std::size_t window = static_cast<std::size_t>(std::min<std::uint64_t>(left, maxNameBytes + 1));
        const std::uint8_t* from = memory_ + position_;
        if (const void* zero = std::memchr(from, 0, window)) {
            const std::size_t length = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - from);
            position_ += length + 1;
            return std::string(reinterpret_cast<const char*>(from), length);
        }
        // When no 0 is found, the position still passes the window, as a byte-wise read would have
        // done. A full 256-byte window means the name is too long. A shorter window means the
        // limit came first.
        position_ += window;
        if (window > maxNameBytes)
            throw SongOverrun{1, 0, true};
        throw SongOverrun{1, 0, false};
    }
    std::string text;
    for (;;) {
        const std::uint8_t c = u8();
        if (c == 0)
            return text;
        // The 0 byte is still accepted after 255 characters. Only a 256th nonzero byte throws
        // longName.
        if (text.size() == maxNameBytes)
            throw SongOverrun{1, 0, true};
        text.push_back(static_cast<char>(c));
    }
}

} // namespace m2quom
