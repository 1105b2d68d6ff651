// Byte-order readers and writers on files a run opens. Both close their file
// when they go away, so a run that ends early leaves no file open. An output
// is written to a temporary beside it and takes the output's name only when
// it is kept, so a failed or cancelled run leaves the previous output as it
// was and no half-written file behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace m2quom {

class CancelToken;

class ByteReader {
public:
    ByteReader() = default;
    // Opens for binary reading; isOpen() tells whether that worked.
    explicit ByteReader(const std::filesystem::path& path, const CancelToken* cancel = nullptr);
    ~ByteReader();
    ByteReader(ByteReader&& other) noexcept;
    ByteReader& operator=(ByteReader&& other) noexcept;
    ByteReader(const ByteReader&) = delete;
    ByteReader& operator=(const ByteReader&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // True once a read went past the end of the file.
    bool eof() const { return eof_; }
    long position() const;
    bool seek(long offset);
    void close();

    // Past the end of the file a byte reads as 255 and reading goes on.
    std::uint8_t read_u8();
    std::uint16_t read_u16le();
    std::uint16_t read_u16be();
    // Two little-endian halves, the low half first.
    std::uint32_t read_u32le();

private:
    std::FILE* file_ = nullptr;
    const CancelToken* cancel_ = nullptr;
    bool eof_ = false;
};

class ByteWriter {
public:
    ByteWriter() = default;
    // Creates a new temporary beside path for binary writing; path itself is
    // not touched until keep().
    explicit ByteWriter(const std::filesystem::path& path, const CancelToken* cancel = nullptr);
    // Closes and removes the temporary unless keep() was called.
    ~ByteWriter();
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    bool isOpen() const { return file_ != nullptr; }
    // The file is complete: it replaces whatever path held. Answers false
    // when a write, the close or the rename failed (the temporary is then
    // removed and path stays as it was).
    bool keep();
    long position() const;
    bool failed() const { return failed_; }

    void write_u8(std::uint8_t value);
    void write_u16le(std::uint16_t value);
    void write_u32le(std::uint32_t value);
    void write_bytes(const void* data, std::size_t size);

private:
    void discard();

    std::FILE* file_ = nullptr;
    std::filesystem::path path_;
    std::filesystem::path temporary_;
    const CancelToken* cancel_ = nullptr;
    bool failed_ = false;
};

} // namespace m2quom
