// A machine's parameter state and the flow of values to its plug-in: values
// set by hand or by MIDI wait in the changed rows and reach the plug-in once,
// at the next tick; State values are also kept in the state rows.
#include "graph/CurrentMachine.h"
#include "graph/SongLock.h"
#include "hostmachine/HostMachine.h"
#include "params/ValueRow.h"
#include "pattern/Pattern.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// An empty vector's data() may be null, and memcpy must not get a null pointer even for zero
// bytes.
void CopyBytes(uint8_t* dst, const uint8_t* src, size_t n)
{
    if (n > 0 && dst && src)
        std::memcpy(dst, src, n);
}

// Copies row into rows at each multiple of its size while a whole copy still fits: a 3-byte row in
// 10 bytes lands at 0, 3 and 6, and byte 9 is left as it was. An empty row copies nothing, which
// also keeps the step from being zero.
void FillRows(std::vector<uint8_t>& rows, const std::vector<uint8_t>& row)
{
    for (size_t at = 0; at + row.size() <= rows.size() && !row.empty(); at += row.size())
        std::memcpy(rows.data() + at, row.data(), row.size());
}

}  // namespace

// The layout comes first because every buffer size below is taken from its row byte counts.
void CHostMachine::BuildParameters()
{
    layout.Build(plugin, *type->desc);
    AllocParameterBuffers();
}

void CHostMachine::AllocParameterBuffers()
{
    // Track rows are sized for maxTracks, not the current count, so a change of track count never
    // reallocates them: 8 tracks of 5 bytes give 40 bytes.
    size_t trackBytes = static_cast<size_t>(type->desc->maxTracks) * static_cast<size_t>(layout.trackRowBytes);
    stateGlobalRow.assign(static_cast<size_t>(layout.globalRowBytes), 0);
    changedGlobalRow.assign(static_cast<size_t>(layout.globalRowBytes), 0);
    stateTrackRows.assign(trackBytes, 0);
    changedTrackRows.assign(trackBytes, 0);
    // The pattern-state rows start as no-value, so a merge before any busy-lock row finds nothing
    // to apply.
    patternStateGlobalRow = layout.globalNoValueRow;
    patternStateTrackRows.assign(trackBytes, 0);
    FillRows(patternStateTrackRows, layout.trackNoValueRow);
    patternStatePending = false;
}

void CHostMachine::ResetParameterState()
{
    std::lock_guard guard(parameterLock);
    // Every byte becomes no-value first, then only State parameters get their defaults, so any
    // other parameter reads back as no-value.
    CopyBytes(stateGlobalRow.data(), layout.globalNoValueRow.data(), stateGlobalRow.size());
    FillRows(stateTrackRows, layout.trackNoValueRow);
    WriteStateDefaults(stateGlobalRow.data(), layout.GlobalEntries(), layout.numGlobalParameters);
    // All maxTracks rows are reset, also those above the current count. With trackRowBytes 0 the
    // rows are empty and the loop never runs.
    for (size_t at = 0; at < stateTrackRows.size(); at += static_cast<size_t>(layout.trackRowBytes))
        WriteStateDefaults(stateTrackRows.data() + at, layout.TrackEntries(), layout.numTrackParameters);
    // Drops any value set before the reset, so it never reaches the plug-in.
    ResetChangedCopies();
    // Callers hold the song lock, so the player is not between ticks here.
    CopyBytes(patternStateGlobalRow.data(), layout.globalNoValueRow.data(), patternStateGlobalRow.size());
    FillRows(patternStateTrackRows, layout.trackNoValueRow);
    patternStatePending = false;
}

void CHostMachine::WriteStateDefaults(uint8_t* row, const CParameterEntry* entries, int count)
{
    for (int i = 0; i < count; ++i) {
        const CParamDesc& desc = *entries[i].desc;
        // Parameters without the State flag keep whatever the row already holds.
        if ((desc.flags & ParamFlagState) != 0)
            WriteRowValue(row, entries[i].offset, desc.type, desc.defaultValue);
    }
}

void CHostMachine::ResetChangedCopies()
{
    CopyBytes(changedGlobalRow.data(), layout.globalNoValueRow.data(), changedGlobalRow.size());
    FillRows(changedTrackRows, layout.trackNoValueRow);
    // Both callers here hold parameterLock, which orders this store with the writers.
    changedPending.store(false, std::memory_order_relaxed);
}

void CHostMachine::SetParameterValue(int group, int track, int parameter, int value)
{
    if (group == ParameterGroupInput) {
        // The input list may only be walked under the song lock: the editor
        // may be connecting or disconnecting on another thread.
        if (track < 0 || !song.Lock())
            return;
        if (track < GetInputCount()) {
            CMachineConnection& connection = *inputs[static_cast<size_t>(track)];
            (parameter == 0 ? connection.amp : connection.pan).store(value, std::memory_order_relaxed);
        }
        song.Unlock();
        return;
    }
    const CParameterEntry* entry;
    size_t rowStart = 0;
    if (group == ParameterGroupGlobal) {
        if (parameter < 0 || parameter >= layout.numGlobalParameters)
            return;
        entry = layout.GlobalEntries() + parameter;
    } else if (group == ParameterGroupTrack) {
        // Only tracks below the current count can be set, though GetParameterValue reads every
        // track up to maxTracks.
        if (parameter < 0 || parameter >= layout.numTrackParameters || track < 0 || track >= GetTrackCount())
            return;
        entry = layout.TrackEntries() + parameter;
        rowStart = static_cast<size_t>(track) * static_cast<size_t>(layout.trackRowBytes);
    } else {
        return;
    }
    // A type of zero width has no bytes in the row, so there is nothing to write.
    if (ParamByteWidth(entry->desc->type) == 0)
        return;
    std::lock_guard guard(parameterLock);
    uint8_t* changed = group == ParameterGroupGlobal ? changedGlobalRow.data() : changedTrackRows.data() + rowStart;
    uint8_t* state = group == ParameterGroupGlobal ? stateGlobalRow.data() : stateTrackRows.data() + rowStart;
    // The changed row carries the value to the plug-in at the next tick; the state row keeps it
    // for reading, saving and PushParameters.
    WriteRowValue(changed, entry->offset, entry->desc->type, value);
    WriteRowValue(state, entry->offset, entry->desc->type, value);
    // Stored after both writes, with release, so a player that sees true through its acquire load
    // also sees the values.
    changedPending.store(true, std::memory_order_release);
}

int CHostMachine::GetParameterValue(int group, int track, int parameter)
{
    // Returns -1 for a bad group, an index out of range, or an input read when the song lock was
    // not obtained.
    if (group == ParameterGroupInput) {
        if (track < 0 || !song.Lock())
            return -1;
        int value = -1;
        if (track < GetInputCount()) {
            const CMachineConnection& connection = *inputs[static_cast<size_t>(track)];
            value = (parameter == 0 ? connection.amp : connection.pan).load(std::memory_order_relaxed);
        }
        song.Unlock();
        return value;
    }
    if (group == ParameterGroupGlobal) {
        if (parameter < 0 || parameter >= layout.numGlobalParameters)
            return -1;
        const CParameterEntry& entry = layout.GlobalEntries()[parameter];
        std::lock_guard guard(parameterLock);
        // Reads the state row, which already holds values that are still waiting in the changed
        // row.
        return ReadRowValue(stateGlobalRow.data(), entry.offset, entry.desc->type);
    }
    if (group == ParameterGroupTrack) {
        // Every track the rows hold may be read, also one above the current
        // count: its values wait there for the track to come back.
        if (parameter < 0 || parameter >= layout.numTrackParameters || track < 0 || track >= type->desc->maxTracks)
            return -1;
        const CParameterEntry& entry = layout.TrackEntries()[parameter];
        size_t rowStart = static_cast<size_t>(track) * static_cast<size_t>(layout.trackRowBytes);
        std::lock_guard guard(parameterLock);
        return ReadRowValue(stateTrackRows.data() + rowStart, entry.offset, entry.desc->type);
    }
    return -1;
}

void CHostMachine::SetParameterFromMidi(int group, int track, int parameter, int controllerValue)
{
    if (controllerValue < 0 || controllerValue > 127)
        return;
    long long low;
    long long high;
    if (group == ParameterGroupInput) {
        low = 0;
        high = parameter == 0 ? ConnectionAmpUnity : ConnectionPanRight;
    } else if (group == ParameterGroupGlobal || group == ParameterGroupTrack) {
        int count = group == ParameterGroupGlobal ? layout.numGlobalParameters : layout.numTrackParameters;
        if (parameter < 0 || parameter >= count)
            return;
        const CParameterEntry* entries = group == ParameterGroupGlobal ? layout.GlobalEntries() : layout.TrackEntries();
        low = entries[parameter].desc->minValue;
        high = entries[parameter].desc->maxValue;
    } else {
        return;
    }
    // Linear over 0..127 in long long, so the product cannot overflow int. For min 0, max 254 and
    // controller 64: 254*64/127 = 128; controller 127 gives max exactly.
    long long value = low + ((high - low) * controllerValue) / 127;
    // Clamps between the smaller and larger bound, so a description with min above max still
    // yields a value between them.
    value = std::min(std::max(value, std::min(low, high)), std::max(low, high));
    // Going through SetParameterValue applies its range checks and locking, the input track check
    // included.
    SetParameterValue(group, track, parameter, static_cast<int>(value));
}

void CHostMachine::ClearPluginParameters()
{
    // Read first: a track count seldom waits, and the exchange is a locked
    // step on every machine every tick.
    int pending = pendingTrackCount.load(std::memory_order_relaxed) == -1 ? -1 : pendingTrackCount.exchange(-1);
    if (pending != -1) {
        SetCurrentMachine(this);
        // Made current before the call, so events the plug-in queues are filed under this machine.
        plugin->SetTrackCount(pending);
    }
    // The plug-in's global area and its current tracks become no-value, so a tick reports no
    // change unless a transfer or a pattern row writes a value afterwards.
    CopyBytes(plugin->globalValues, layout.globalNoValueRow.data(), layout.globalNoValueRow.size());
    // Without track parameters the plug-in's track area is not touched.
    if (layout.trackRowBytes == 0)
        return;
    int tracks = GetTrackCount();
    for (int t = 0; t < tracks; ++t)
        CopyBytes(plugin->trackValues + static_cast<size_t>(t) * layout.trackRowBytes, layout.trackNoValueRow.data(),
                  layout.trackNoValueRow.size());
}

void CHostMachine::TransferChangedParameters()
{
    // Most ticks nothing was set and no pattern value waits: no lock then.
    if (!changedPending.load(std::memory_order_acquire) && !patternStatePending)
        return;
    // Never wait for a writer: a busy lock leaves the values for the next tick.
    std::unique_lock guard(parameterLock, std::try_to_lock);
    if (!guard.owns_lock())
        return;
    // The merge runs under the lock even when nothing was set by hand, so pattern State values
    // that met a busy lock reach the state rows.
    MergePendingPatternState();
    if (!changedPending.load(std::memory_order_relaxed))
        return;
    if (layout.numGlobalParameters > 0)
        CopyParameterValues(plugin->globalValues, stateGlobalRow.data(), changedGlobalRow.data(), layout.GlobalEntries(),
                            layout.numGlobalParameters);
    if (layout.numTrackParameters > 0) {
        int tracks = GetTrackCount();
        size_t rowBytes = static_cast<size_t>(layout.trackRowBytes);
        // Only current tracks are sent. A change to a track removed since is cleared below with
        // the rest, while its state row keeps the value.
        for (int t = 0; t < tracks; ++t)
            CopyParameterValues(plugin->trackValues + t * rowBytes, stateTrackRows.data() + t * rowBytes,
                                changedTrackRows.data() + t * rowBytes, layout.TrackEntries(),
                                layout.numTrackParameters);
    }
    // Cleared after the copy, so each change reaches the plug-in once.
    ResetChangedCopies();
}

void CHostMachine::PushParameters()
{
    // Taken unconditionally: a push always delivers a waiting track count before the values.
    int pending = pendingTrackCount.exchange(-1);
    SetCurrentMachine(this);
    if (pending != -1)
        plugin->SetTrackCount(pending);
    {
        std::lock_guard guard(parameterLock);
        // The whole state is sent, not only the changed rows, which are not cleared here and will
        // be sent again at the next transfer.
        CopyBytes(plugin->globalValues, stateGlobalRow.data(), stateGlobalRow.size());
        size_t trackBytes = static_cast<size_t>(GetTrackCount()) * static_cast<size_t>(layout.trackRowBytes);
        // Limited to the current tracks and to the rows' size.
        CopyBytes(plugin->trackValues, stateTrackRows.data(), std::min(trackBytes, stateTrackRows.size()));
    }
    // The master is never ticked, as in TickTree.
    if (GetType() != MachineKindMaster)
        plugin->Tick();
}

int CHostMachine::SetTrackCount(int count)
{
    const int old = GetTrackCount();
    if (count == old)
        return old;
    const CMachineDesc& desc = *type->desc;
    // For minTracks 1 and maxTracks 16, 20 becomes 16; if 16 was already the count, nothing is
    // done.
    count = std::clamp(count, desc.minTracks, desc.maxTracks);
    if (count == old)
        return old;
    // The columns are made before the lock and the ones that go freed after it.
    PreparedTracks prepared;
    try {
        prepared = PreparePatternTracks(count);
    } catch (const std::bad_alloc&) {
        return old;
    }
    CSongLockHold lock(song);
    if (!lock || !SwapPatternTracks(prepared))
        return GetTrackCount();
    // The state and changed rows stay: a track that comes back finds its values.
    trackCount.store(count);
    pendingTrackCount.store(count);
    song.Notify().ParameterLayoutChanged(*this);
    return count;
}

void CHostMachine::CopyStateRows(std::vector<uint8_t>& global, std::vector<uint8_t>& tracks)
{
    // Both copies under one lock, so the global and track rows come from the same moment; all
    // maxTracks rows are copied.
    std::lock_guard guard(parameterLock);
    global = stateGlobalRow;
    tracks = stateTrackRows;
}
