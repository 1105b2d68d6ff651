/*
 * Implements the byte reader over a stdio file and the byte writer over platform::AtomicFile.
 * Every multi-byte read is built from read_u8 and every write from write_bytes, so the cancel
 * token is consulted and end of file is tracked in one place. The writer's position counts only
 * bytes whose write succeeded, and keep() leaves completion to the atomic file's commit.
 */
#include "core/ByteIO.h"

#include "core/RunLog.h"

#include <utility>

namespace m2quom {

ByteReader::ByteReader(const std::filesystem::path& path, const CancelToken* cancel)
    : file_(std::fopen(path.c_str(), "rb")), cancel_(cancel) {}

ByteReader::~ByteReader() { close(); }

// The source is left holding no file, so its destructor's close() does nothing and the file is
// closed once.
ByteReader::ByteReader(ByteReader&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)), cancel_(other.cancel_), eof_(other.eof_) {}

ByteReader& ByteReader::operator=(ByteReader&& other) noexcept {
    if (this != &other) {
        close();
        file_ = std::exchange(other.file_, nullptr);
        cancel_ = other.cancel_;
        eof_ = other.eof_;
    }
    return *this;
}

void ByteReader::close() {
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

long ByteReader::position() const { return file_ ? std::ftell(file_) : -1; }

bool ByteReader::seek(long offset) {
    if (!file_ || offset < 0 || std::fseek(file_, offset, SEEK_SET) != 0)
        return false;
    eof_ = false;
    return true;
}

std::uint8_t ByteReader::read_u8() {
    if (cancel_)
        cancel_->check();
    const int c = file_ ? std::fgetc(file_) : EOF;
    if (c == EOF) {
        eof_ = true;
        // Past the end every byte reads 255, so a two-byte read there gives 0xFFFF.
        return 255;
    }
    return static_cast<std::uint8_t>(c);
}

std::uint16_t ByteReader::read_u16le() {
    // The first byte is read into its own variable because the two reads inside one expression
    // would be unsequenced: bytes 0x34 then 0x12 give 0x1234.
    const std::uint16_t low = read_u8();
    return static_cast<std::uint16_t>(low | (read_u8() << 8));
}

std::uint16_t ByteReader::read_u16be() {
    const std::uint16_t high = read_u8();
    return static_cast<std::uint16_t>((high << 8) | read_u8());
}

std::uint32_t ByteReader::read_u32le() {
    // Bytes 78 56 34 12 give 0x12345678.
    const std::uint32_t low = read_u16le();
    return low | (static_cast<std::uint32_t>(read_u16le()) << 16);
}

ByteWriter::ByteWriter(const std::filesystem::path& path, const CancelToken* cancel) : cancel_(cancel) {
    file_.Create(path.string());
}

bool ByteWriter::keep() { return file_.IsOpen() && file_.Commit(); }

void ByteWriter::write_bytes(const void* data, std::size_t size) {
    if (cancel_)
        cancel_->check();
    // A failed or empty write leaves position() where it was.
    if (file_.IsOpen() && size > 0 && file_.Write(data, size))
        written_ += static_cast<long>(size);
}

void ByteWriter::write_u8(std::uint8_t value) { write_bytes(&value, 1); }

void ByteWriter::write_u16le(std::uint16_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    write_bytes(bytes, 2);
}

void ByteWriter::write_u32le(std::uint32_t value) {
    write_u16le(static_cast<std::uint16_t>(value));
    write_u16le(static_cast<std::uint16_t>(value >> 16));
}

} // namespace m2quom
