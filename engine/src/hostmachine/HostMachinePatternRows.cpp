// Pattern rows that the sequence plays into a machine. The player writes the
// plug-in's areas, which are its own; the state rows are shared with the
// threads that set values by hand, so the player only tries their lock and
// keeps the State values aside when it is busy: they reach the state rows
// at the next tick, before anything newer.
#include "hostmachine/HostMachine.h"
#include "params/ValueRow.h"

#include <cstring>
#include <mutex>

namespace {

// State values of source that are set (not noValue) go into row.
void MergeStateValues(uint8_t* row, const uint8_t* source, const CParameterEntry* entries, int count)
{
    for (int i = 0; i < count; ++i) {
        const CParamDesc& desc = *entries[i].desc;
        int width = ParamByteWidth(desc.type);
        if (width == 0 || (desc.flags & ParamFlagState) == 0)
            continue;
        int value = ReadRowValue(source, entries[i].offset, desc.type);
        if (value != (desc.noValue & (width == 2 ? 0xFFFF : 0xFF)))
            WriteRowValue(row, entries[i].offset, desc.type, value);
    }
}

}  // namespace

void CHostMachine::MergePendingPatternState()
{
    if (!patternStatePending)
        return;
    patternStatePending = false;
    MergeStateValues(stateGlobalRow.data(), patternStateGlobalRow.data(), layout.GlobalEntries(),
                     layout.numGlobalParameters);
    std::memcpy(patternStateGlobalRow.data(), layout.globalNoValueRow.data(), patternStateGlobalRow.size());
    size_t rowBytes = static_cast<size_t>(layout.trackRowBytes);
    if (rowBytes == 0)
        return;
    for (size_t at = 0; at + rowBytes <= patternStateTrackRows.size(); at += rowBytes) {
        MergeStateValues(stateTrackRows.data() + at, patternStateTrackRows.data() + at, layout.TrackEntries(),
                         layout.numTrackParameters);
        std::memcpy(patternStateTrackRows.data() + at, layout.trackNoValueRow.data(), rowBytes);
    }
}

void CHostMachine::ApplyPatternGlobalRow(const uint8_t* row)
{
    if (layout.numGlobalParameters == 0)
        return;
    std::unique_lock guard(parameterLock, std::try_to_lock);
    uint8_t* state = patternStateGlobalRow.data();
    if (guard.owns_lock()) {
        MergePendingPatternState();
        state = stateGlobalRow.data();
    } else {
        patternStatePending = true;
    }
    CopyParameterValues(plugin->globalValues, state, row, layout.GlobalEntries(), layout.numGlobalParameters);
}

void CHostMachine::ApplyPatternTrackRow(int track, const uint8_t* row)
{
    if (layout.numTrackParameters == 0 || track < 0 || track >= type->desc->maxTracks)
        return;
    size_t at = static_cast<size_t>(track) * static_cast<size_t>(layout.trackRowBytes);
    std::unique_lock guard(parameterLock, std::try_to_lock);
    uint8_t* state = patternStateTrackRows.data() + at;
    if (guard.owns_lock()) {
        MergePendingPatternState();
        state = stateTrackRows.data() + at;
    } else {
        patternStatePending = true;
    }
    CopyParameterValues(plugin->trackValues + at, state, row, layout.TrackEntries(), layout.numTrackParameters);
}
