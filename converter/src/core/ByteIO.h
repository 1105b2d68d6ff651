// Byte-order readers and writers on files a run opens. Both close their file
// when they go away, so a run that ends early leaves no file open. An output
// is written by the studio's own writer of song files: to a temporary beside
// it that takes the output's name only when it is kept, so a failed or
// cancelled run leaves the previous output as it was and no half-written
// file behind, and with the same refusals (a protected file, a directory, a
// device, a FIFO, links in a circle).
#pragma once

#include <platform/AtomicFile.h>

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
    // Removes the temporary unless keep() was called.
    ~ByteWriter() = default;
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    bool isOpen() const { return file_.IsOpen(); }
    // The file is complete: it replaces what path held (through a link, the
    // file the link names). Answers false when a write, the close or the
    // rename failed (the temporary is then removed and path stays as it
    // was).
    bool keep();
    long position() const { return written_; }
    bool failed() const { return file_.Failed(); }
    // Why the output did not open or was not written, in the system's words.
    std::string reason() const { return file_.Reason(); }
    // After keep(): what of the replaced file's owner and group the output
    // could not keep, empty when it kept them.
    std::string notice() const { return file_.Notice(); }

    void write_u8(std::uint8_t value);
    void write_u16le(std::uint16_t value);
    void write_u32le(std::uint32_t value);
    void write_bytes(const void* data, std::size_t size);

private:
    platform::AtomicFile file_;
    const CancelToken* cancel_ = nullptr;
    long written_ = 0;
};

} // namespace m2quom
