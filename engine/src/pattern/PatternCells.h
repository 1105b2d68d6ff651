// Access to pattern cells that the user-interface thread writes while the
// player reads them, without the song lock: every access on either side is
// atomic, so a typed value reaches the player at its next read of the row.
//
// Rows are packed and a Word may sit at an odd offset, so global and track
// cells are accessed one byte at a time (an atomic of two bytes would need
// two-byte alignment); a Word is two such bytes, little-endian. Input cells
// are aligned 32-bit words (amp low, pan high) and are accessed whole.
// Ordering is relaxed: the player needs the value, not the order of writes.
// A Word written while the player reads that very row may be seen with one
// old and one new byte for that tick; its next read sees the whole value.
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little, "input cells keep the amp in their low half");

inline uint8_t LoadCellByte(const uint8_t* at)
{
    // The storage is never const: the reader only promises not to write.
    return std::atomic_ref<uint8_t>(*const_cast<uint8_t*>(at)).load(std::memory_order_relaxed);
}

inline void StoreCellByte(uint8_t* at, uint8_t value)
{
    std::atomic_ref<uint8_t>(*at).store(value, std::memory_order_relaxed);
}

inline int LoadCellWord(const uint8_t* at) { return LoadCellByte(at) | (LoadCellByte(at + 1) << 8); }

inline void StoreCellWord(uint8_t* at, int value)
{
    StoreCellByte(at, static_cast<uint8_t>(value & 0xFF));
    StoreCellByte(at + 1, static_cast<uint8_t>((value >> 8) & 0xFF));
}

// A value of a packed row as ReadRowValue gives it (see ValueRow.h).
inline int LoadCellValue(const uint8_t* row, int offset, int byteWidth)
{
    switch (byteWidth) {
    case 1: return LoadCellByte(row + offset);
    case 2: return LoadCellWord(row + offset);
    default: return -1;
    }
}

inline uint32_t LoadInputCell(const uint32_t& cell)
{
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(cell)).load(std::memory_order_relaxed);
}

inline void StoreInputCell(uint32_t& cell, uint32_t value)
{
    std::atomic_ref<uint32_t>(cell).store(value, std::memory_order_relaxed);
}
