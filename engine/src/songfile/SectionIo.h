// Little-endian field I/O over one section of a song file.
//
// The reader never reads past the end of the section it was started on: a
// field that the section no longer holds fails the reader, and once failed
// it stays failed (every later read gives zeros), so a section reader may
// check once per item. Names end with one 0 byte within 255 bytes.
#pragma once

#include "song/SectionFile.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace songfile {

constexpr size_t MaxNameBytes = 255;

class CSectionReader {
public:
    explicit CSectionReader(CSectionFile& file) : m_file(file) {}

    bool Ok() const { return m_ok; }
    void Fail() { m_ok = false; }
    // Bytes the section still holds (0 once failed).
    uint64_t Remaining() const { return m_ok ? m_file.SectionRemaining() : 0; }
    // True when at least n more bytes are there; fails the reader otherwise.
    bool Has(uint64_t n);

    bool Bytes(void* data, size_t n);
    bool Skip(uint64_t n);
    uint8_t U8();
    uint16_t U16();
    uint32_t U32();
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32();
    // At most 255 bytes, then the 0 byte; anything else fails.
    bool Name(std::string& name);

private:
    CSectionFile& m_file;
    bool m_ok = true;
};

// Writes fields into the section being written; the first failure sticks.
class CSectionWriter {
public:
    explicit CSectionWriter(CSectionFile& file) : m_file(file) {}

    bool Ok() const { return m_ok; }
    void Bytes(const void* data, size_t n);
    void U8(uint8_t v) { Bytes(&v, 1); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void F32(float v);
    // The caller has checked the length (NameFits).
    void Name(const std::string& name);

private:
    CSectionFile& m_file;
    bool m_ok = true;
};

// A name a song file can hold: at most 255 bytes and no 0 byte inside.
bool NameFits(const std::string& name);

inline void PutU16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

inline uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace songfile
