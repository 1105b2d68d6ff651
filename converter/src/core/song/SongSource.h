// A song file opened for reading, byte by byte in file order. Every read is
// kept inside a limit (the end of the section being read, or the end of the
// file): a read that would pass it reads nothing and throws SongOverrun, so
// a damaged count can never make a loop run on past the data.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace m2quom {

class CancelToken;

// A read went past the limit (`wanted` bytes asked, `left` allowed), or a
// name had no 0 byte within the longest a name may be.
struct SongOverrun {
    std::uint64_t wanted = 0;
    std::uint64_t left = 0;
    bool longName = false;
};

// Where read bytes can be copied to.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write_bytes(const void* data, std::size_t size) = 0;
};

class SongSource {
public:
    // Nullptr when the file cannot be opened.
    static std::unique_ptr<SongSource> openFile(const std::filesystem::path& path, const CancelToken* cancel);
    // Reads bytes held by the caller, which must outlive the source.
    static std::unique_ptr<SongSource> openMemory(const std::uint8_t* data, std::size_t size,
                                                  const CancelToken* cancel);
    ~SongSource();
    SongSource(const SongSource&) = delete;
    SongSource& operator=(const SongSource&) = delete;

    std::uint64_t size() const { return size_; }
    std::uint64_t position() const { return position_; }
    // Moves to an offset inside the file; the limit becomes the file's end.
    bool seek(std::uint64_t offset);
    // Reads stop at `end` (never past the file's end) until the next seek.
    void limitTo(std::uint64_t end);
    std::uint64_t left() const { return limit_ - position_; }
    // Throws SongOverrun unless n more bytes are inside the limit.
    void need(std::uint64_t n) const;

    void bytes(void* data, std::size_t n);
    void skip(std::uint64_t n);
    void copyTo(ByteSink& sink, std::uint64_t n);
    std::uint8_t u8();
    std::uint16_t u16();
    std::uint32_t u32();
    float f32();
    // A name: at most maxNameBytes bytes, then its 0 byte.
    std::string name();

    static constexpr std::size_t maxNameBytes = 255;

private:
    SongSource(std::FILE* file, std::uint64_t size, const CancelToken* cancel);
    SongSource(const std::uint8_t* memory, std::uint64_t size, const CancelToken* cancel);
    // Takes the open file (nullptr: none); size caps what it shows.
    static std::unique_ptr<SongSource> adopt(std::FILE* file, std::uint64_t size, const CancelToken* cancel);

    // One of the two: an open file, or bytes in memory read in place.
    std::FILE* file_ = nullptr;
    const std::uint8_t* memory_ = nullptr;
    std::uint64_t size_;
    std::uint64_t position_ = 0;
    std::uint64_t limit_;
    const CancelToken* cancel_;
};

} // namespace m2quom
