/*
 * Reads little-endian values from a byte source at a position it tracks itself. A failed read sets
 * the error flag, leaves the position where it was and yields 0. The flag stays set until a new
 * open or a successful Seek.
 */
#include "wavefile/BinaryReader.h"

#include <cstring>

bool CBinaryReader::Open(const char* path) {
    m_position = 0;
    m_error = !m_source.OpenFile(path);
    return !m_error;
}

void CBinaryReader::OpenMemory(const void* data, size_t size) {
    m_source.OpenMemory(data, size);
    m_position = 0;
    m_error = false;
}

void CBinaryReader::Close() {
    m_source.Close();
    m_position = 0;
}

bool CBinaryReader::Read(void* dst, size_t n) {
    if (!m_source.ReadAt(m_position, dst, n)) {
        m_error = true;
        return false;
    }
    m_position += n;
    return true;
}

uint32_t CBinaryReader::ReadU32() {
    uint8_t b[4] = {};
    if (!Read(b, sizeof b))
        return 0;
    // Bytes 01 02 03 04 give 0x04030201.
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

uint16_t CBinaryReader::ReadU16() {
    uint8_t b[2] = {};
    if (!Read(b, sizeof b))
        return 0;
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

uint8_t CBinaryReader::ReadU8() {
    uint8_t b = 0;
    Read(&b, 1);
    return b;
}

bool CBinaryReader::Seek(int64_t offset, Origin origin) {
    const int64_t size = static_cast<int64_t>(m_source.Size());
    int64_t base = 0;
    if (origin == FromCurrent)
        base = static_cast<int64_t>(m_position);
    else if (origin == FromEnd)
        base = size;
    // Both lie inside 0..size, so the sum cannot overflow for any offset
    // that could land inside the bytes.
    if (!m_source.IsOpen() || offset < -base || offset > size - base) {
        // A failed seek leaves the position unchanged.
        m_error = true;
        return false;
    }
    // Valid targets run from 0 to size inclusive. With size 100, position 40 and FromCurrent, an
    // offset of -50 fails against -40, while an offset of 60 lands on 100, the end.
    m_position = static_cast<uint64_t>(base + offset);
    m_error = false;
    return true;
}
