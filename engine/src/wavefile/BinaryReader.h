// A little-endian reader with a position, over a file or a memory block.
//
// A read that would pass the end of the bytes reads nothing, fails and sets
// the error flag, which stays set until a successful Seek: a reader of
// untrusted files may check once after a group of reads.
#pragma once

#include "wavefile/ByteSource.h"

#include <cstddef>
#include <cstdint>

class CBinaryReader {
public:
    enum Origin { FromStart = 0, FromCurrent = 1, FromEnd = 2 };

    bool Open(const char* path);
    void OpenMemory(const void* data, size_t size);
    void Close();

    bool Read(void* dst, size_t n);
    uint32_t ReadU32();
    uint16_t ReadU16();
    uint8_t ReadU8();
    // Moves to a position inside the bytes (the end included); a position
    // outside them sets the error flag and leaves the position as it was.
    bool Seek(int64_t offset, Origin origin);

    bool IsOpen() const { return m_source.IsOpen(); }
    bool Failed() const { return m_error; }
    uint64_t Size() const { return m_source.Size(); }
    uint64_t Position() const { return m_position; }
    uint64_t Remaining() const { return m_source.Size() - m_position; }

private:
    CByteSource m_source;
    uint64_t m_position = 0;
    bool m_error = false;
};
