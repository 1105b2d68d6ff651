/*
 * Builds a machine's parameter layout by giving each parameter a byte offset and a text column
 * within its group's packed row. It then builds the no-value rows that fresh pattern rows are
 * copied from. CopyParameterValues uses the same entries to move the set values of a source row
 * into the plug-in's area.
 */
#include "params/ParameterLayout.h"

#include "params/ValueRow.h"
#include "pattern/PatternCells.h"

namespace {

// Lays out one group (global or track) and returns its row and text widths.
void LayOutGroup(std::vector<CParameterEntry>& entries, const CParamDesc* const* descs, int count,
                 int& rowBytes, int& textWidth)
{
    rowBytes = 0;
    textWidth = 0;
    for (int i = 0; i < count; ++i) {
        const CParamDesc* desc = descs[i];
        // Offsets and columns add up within the group and restart at 0 for each group. For
        // example, a Byte then a Word get offsets 0 and 1 and text columns 0 and 3, giving a
        // 3-byte, 8-character row.
        entries.push_back({desc, rowBytes, textWidth});
        rowBytes += ParamByteWidth(desc->type);
        textWidth += ParamTextWidth(desc->type);
    }
}

void FillNoValueRow(std::vector<uint8_t>& row, int bytes, const CParameterEntry* entries, int count)
{
    row.assign(static_cast<size_t>(bytes), 0);
    for (int i = 0; i < count; ++i) {
        const CParamDesc& desc = *entries[i].desc;
        // noValue -1 means "no special value": a fresh row shows 0 there.
        int value = desc.noValue == -1 ? 0 : desc.noValue;
        WriteRowValue(row.data(), entries[i].offset, desc.type, value);
    }
}

}  // namespace

void CParameterLayout::Build(CMachinePlugin* plugin, const CMachineDesc& desc)
{
    owner = plugin;
    numGlobalParameters = desc.numGlobalParameters;
    numTrackParameters = desc.numTrackParameters;
    entries.clear();
    entries.reserve(static_cast<size_t>(numGlobalParameters + numTrackParameters));
    LayOutGroup(entries, desc.parameters, numGlobalParameters, globalRowBytes, globalTextWidth);
    // Track descriptions follow the globals in desc.parameters, and their entries follow in the
    // same vector; TrackEntries relies on this by skipping numGlobalParameters.
    LayOutGroup(entries, desc.parameters + numGlobalParameters, numTrackParameters, trackRowBytes,
                trackTextWidth);
    BuildNoValueRows();
}

void CParameterLayout::BuildNoValueRows()
{
    FillNoValueRow(globalNoValueRow, globalRowBytes, GlobalEntries(), numGlobalParameters);
    FillNoValueRow(trackNoValueRow, trackRowBytes, TrackEntries(), numTrackParameters);
}

void CopyParameterValues(uint8_t* pluginArea, uint8_t* stateRow, const uint8_t* source,
                         const CParameterEntry* entries, int count)
{
    for (int i = 0; i < count; ++i) {
        const CParamDesc& desc = *entries[i].desc;
        int width = ParamByteWidth(desc.type);
        // A type the host does not know takes no bytes in the row, so there is nothing to read.
        if (width == 0)
            continue;
        int offset = entries[i].offset;
        // The source may be a pattern row the editor is writing.
        int value = LoadCellValue(source, offset, width);
        // The cell is read unsigned, so noValue is cut to the value's width first: a noValue held
        // as -1 becomes 0xFF for a Byte and 0xFFFF for a Word, and then matches.
        int noValue = desc.noValue & (width == 2 ? 0xFFFF : 0xFF);
        if (value == noValue)
            continue;
        WriteRowValue(pluginArea, offset, desc.type, value);
        // Only parameters flagged State are mirrored into the state row; all others reach the
        // plug-in area alone.
        if ((desc.flags & ParamFlagState) != 0)
            WriteRowValue(stateRow, offset, desc.type, value);
    }
}
