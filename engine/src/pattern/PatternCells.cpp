// The cell operations of a pattern that the player may race: single values
// and the row shifts of one column, all through atomic accesses.
#include "pattern/PatternCells.h"

#include "hostmachine/HostMachine.h"
#include "params/ValueRow.h"
#include "pattern/Pattern.h"

#include <cassert>

namespace {

// Replaces one 16-bit half of an input cell with the low 16 bits of value and keeps the other
// half. WithHalf(0x12345678, true, 0x9ABC) gives 0x9ABC5678, and with high false it gives
// 0x12349ABC; a value of -1 writes 0xFFFF, the no-value half.
uint32_t WithHalf(uint32_t cell, bool high, int value)
{
    uint32_t half = static_cast<uint32_t>(value) & 0xFFFFu;
    return high ? (cell & 0x0000FFFFu) | (half << 16) : (cell & 0xFFFF0000u) | half;
}

}  // namespace

// Column is not checked against the track count, and the input group has no byte column, so
// callers must handle that group first.
std::vector<uint8_t>* CPattern::ColumnBytes(int group, int column)
{
    switch (group) {
    case ParameterGroupInput: return nullptr;
    case ParameterGroupGlobal: return &globalColumn.data;
    default: return &trackColumns[static_cast<size_t>(column)]->data;
    }
}

int CPattern::GetValue(int row, int group, int column, int param) const
{
    assert(row >= 0 && row < rowCount);
    if (group == ParameterGroupInput) {
        uint32_t cell = LoadInputCell(inputColumns[static_cast<size_t>(column)]->cells[static_cast<size_t>(row)]);
        // Only the master reads the pan, from the high half, for its parameter 1; every other
        // machine, and the master's parameter 0, read the amp in the low half.
        return static_cast<int>(IsMaster() && param != 0 ? cell >> 16 : cell & 0xFFFFu);
    }
    const CParameterEntry& entry = *GetParamDesc(group, param);
    // GetValuePtr is not const, but this pointer is only read through.
    const uint8_t* at = const_cast<CPattern*>(this)->GetValuePtr(row, group, column, param);
    return LoadCellValue(at, 0, ParamByteWidth(entry.desc->type));
}

void CPattern::SetValue(int row, int group, int column, int param, int value)
{
    assert(row >= 0 && row < rowCount);
    if (group == ParameterGroupInput) {
        uint32_t& cell = inputColumns[static_cast<size_t>(column)]->cells[static_cast<size_t>(row)];
        // This thread is the only writer: a plain read of its own cell is enough.
        StoreInputCell(cell, WithHalf(cell, IsMaster() && param != 0, value));
        return;
    }
    const CParameterEntry& entry = *GetParamDesc(group, param);
    uint8_t* at = GetValuePtr(row, group, column, param);
    // Widths other than one or two bytes are left unwritten, which matches the -1 that
    // LoadCellValue gives for them.
    switch (ParamByteWidth(entry.desc->type)) {
    case 1: StoreCellByte(at, static_cast<uint8_t>(value & 0xFF)); break;
    case 2: StoreCellWord(at, value); break;
    default: break;
    }
}

void CPattern::ShiftColumnRows(int group, int column, int row, bool down)
{
    // A row outside the pattern, including any row of an empty pattern, leaves the column
    // unchanged.
    if (row < 0 || row >= rowCount)
        return;
    const int last = rowCount - 1;
    if (group == ParameterGroupInput) {
        std::vector<uint32_t>& cells = inputColumns[static_cast<size_t>(column)]->cells;
        if (down) {
            // Copying from the bottom upward reads each row before it is overwritten. With four
            // rows and row 1, rows 3 and 2 take rows 2 and 1, the old row 3 is lost and row 1
            // becomes empty.
            for (int r = last; r > row; --r)
                StoreInputCell(cells[static_cast<size_t>(r)], cells[static_cast<size_t>(r - 1)]);
            StoreInputCell(cells[static_cast<size_t>(row)], InputCellEmpty);
        } else {
            for (int r = row; r < last; ++r)
                StoreInputCell(cells[static_cast<size_t>(r)], cells[static_cast<size_t>(r + 1)]);
            StoreInputCell(cells[static_cast<size_t>(last)], InputCellEmpty);
        }
        return;
    }
    const size_t size = static_cast<size_t>(GetRowSize(group));
    // A group with no parameters has zero-size rows, so there is nothing to move.
    if (size == 0)
        return;
    uint8_t* bytes = ColumnBytes(group, column)->data();
    // Each byte goes through its own atomic store because the player may read the same row
    // meanwhile.
    auto copyRow = [&](int to, const uint8_t* from) {
        uint8_t* target = bytes + static_cast<size_t>(to) * size;
        for (size_t i = 0; i < size; ++i)
            StoreCellByte(target + i, from[i]);
    };
    if (down) {
        for (int r = last; r > row; --r)
            copyRow(r, bytes + static_cast<size_t>(r - 1) * size);
        // The group's no-value bytes, taken from its first parameter onward, fill the freed row.
        copyRow(row, GetNoValuePtr(group, 0));
    } else {
        for (int r = row; r < last; ++r)
            copyRow(r, bytes + static_cast<size_t>(r + 1) * size);
        copyRow(last, GetNoValuePtr(group, 0));
    }
}

void CPattern::InsertColumnRow(int group, int column, int row) { ShiftColumnRows(group, column, row, true); }

void CPattern::DeleteColumnRow(int group, int column, int row) { ShiftColumnRows(group, column, row, false); }
