// Reading and writing one value in a packed value row. Rows have no
// alignment: a Word may sit at an odd offset, so it is moved byte by byte,
// little-endian.
#pragma once

#include <quom/MachineInterface.h>

#include <cstdint>

// Bytes a value of the type takes in a row; 0 for a type the host does not know.
constexpr int ParamByteWidth(int type)
{
    switch (type) {
    case ParamTypeNote:
    case ParamTypeSwitch:
    case ParamTypeByte: return 1;
    case ParamTypeWord: return 2;
    default: return 0;
    }
}

// Characters the pattern editor gives a value of the type.
constexpr int ParamTextWidth(int type)
{
    switch (type) {
    case ParamTypeNote: return 4;
    case ParamTypeSwitch: return 2;
    case ParamTypeByte: return 3;
    case ParamTypeWord: return 5;
    default: return 0;
    }
}

inline int ReadRowWord(const uint8_t* at) { return at[0] | (at[1] << 8); }

inline void WriteRowWord(uint8_t* at, int value)
{
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

// The value at offset, read unsigned; -1 for a type the host does not know.
inline int ReadRowValue(const uint8_t* row, int offset, int type)
{
    switch (ParamByteWidth(type)) {
    case 1: return row[offset];
    case 2: return ReadRowWord(row + offset);
    default: return -1;
    }
}

// Stores the low byte or the low 16 bits of value; other types are ignored.
inline void WriteRowValue(uint8_t* row, int offset, int type, int value)
{
    switch (ParamByteWidth(type)) {
    case 1: row[offset] = static_cast<uint8_t>(value & 0xFF); break;
    case 2: WriteRowWord(row + offset, value); break;
    default: break;
    }
}
