/*
 * Reads and writes the little-endian fields of the section a CSectionFile has open, and each side
 * keeps one sticky ok flag. Every read goes through Bytes, which first asks Has whether the
 * section still holds the bytes. So a field past the section's end fails before any file read and
 * leaves its destination zeroed. U8, U16, U32, F32, Skip and Name all build on it. Writes go
 * through the writer's Bytes, which does nothing after the first failed write.
 */
#include "songfile/SectionIo.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace songfile {

bool CSectionReader::Has(uint64_t n)
{
    // Once m_ok is false it stays false, so a failed reader answers false to every later Has, even
    // one for 0 bytes.
    if (!m_ok || n > m_file.SectionRemaining())
        m_ok = false;
    return m_ok;
}

bool CSectionReader::Bytes(void* data, size_t n)
{
    if (!Has(n)) {
        if (n > 0)
            std::memset(data, 0, n);
        return false;
    }
    auto* out = static_cast<uint8_t*>(data);
    while (n > 0) {
        // Read takes an int count, so a large n goes in chunks of at most INT_MAX / 2 bytes.
        const int chunk = static_cast<int>(std::min<size_t>(n, INT_MAX / 2));
        if (m_file.Read(out, chunk) != chunk || m_file.Failed()) {
            m_ok = false;
            // Only the part not yet read, from out on, is zeroed; earlier chunks keep their bytes.
            std::memset(out, 0, n);
            return false;
        }
        out += chunk;
        n -= static_cast<size_t>(chunk);
    }
    return true;
}

bool CSectionReader::Skip(uint64_t n)
{
    if (!Has(n))
        return false;
    uint8_t scratch[4096];
    while (n > 0) {
        const size_t chunk = static_cast<size_t>(std::min<uint64_t>(n, sizeof scratch));
        if (!Bytes(scratch, chunk))
            return false;
        n -= chunk;
    }
    return true;
}

uint8_t CSectionReader::U8()
{
    uint8_t v = 0;
    Bytes(&v, 1);
    return v;
}

uint16_t CSectionReader::U16()
{
    uint8_t b[2];
    Bytes(b, 2);
    return GetU16(b);
}

uint32_t CSectionReader::U32()
{
    uint8_t b[4];
    Bytes(b, 4);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

float CSectionReader::F32()
{
    const uint32_t bits = U32();
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

bool CSectionReader::Name(std::string& name)
{
    name.clear();
    // i runs from 0 to 255, so at most 256 bytes are read: a 0 at any of them ends the name, and
    // 256 non-zero bytes fail the reader.
    for (size_t i = 0; i <= MaxNameBytes; ++i) {
        const uint8_t c = U8();
        if (!m_ok)
            return false;
        if (c == 0)
            return true;
        name.push_back(static_cast<char>(c));
    }
    m_ok = false;  // no terminator within 255 bytes
    return false;
}

void CSectionWriter::Bytes(const void* data, size_t n)
{
    if (!m_ok || n == 0)
        return;
    const auto* in = static_cast<const uint8_t*>(data);
    while (m_ok && n > 0) {
        const int chunk = static_cast<int>(std::min<size_t>(n, INT_MAX / 2));
        m_ok = m_file.Write(in, chunk);
        in += chunk;
        n -= static_cast<size_t>(chunk);
    }
}

void CSectionWriter::U16(uint16_t v)
{
    uint8_t b[2];
    PutU16(b, v);
    Bytes(b, 2);
}

void CSectionWriter::U32(uint32_t v)
{
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                          static_cast<uint8_t>(v >> 24)};
    Bytes(b, 4);
}

void CSectionWriter::F32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
}

void CSectionWriter::Name(const std::string& name)
{
    Bytes(name.data(), name.size());
    U8(0);
}

bool NameFits(const std::string& name)
{
    // A 0 byte inside would end the name early when it is read back.
    return name.size() <= MaxNameBytes && name.find('\0') == std::string::npos;
}

}  // namespace songfile
