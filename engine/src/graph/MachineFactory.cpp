/*
 * Builds the host machine for a machine type: the master from the built-in type, or a generator or
 * effect wrapped around a plug-in object made by the type's library. The description is checked
 * first. A plug-in that leaves unset a value area its description needs is deleted. Any failure,
 * including a failed allocation, gives nullptr instead of a machine.
 */
#include "graph/MasterMachine.h"
#include "graph/PluginMachine.h"
#include "player/Playback.h"

#include <new>
#include <stdexcept>

namespace {

// The plug-in must give the host room for the rows it writes.
bool HasValueAreas(const CMachinePlugin& plugin, const CMachineDesc& desc)
{
    if (desc.numGlobalParameters > 0 && !plugin.globalValues)
        return false;
    // Track rows are needed only when the type allows at least one track, so maxTracks 0 needs no
    // track area.
    if (desc.numTrackParameters > 0 && desc.maxTracks > 0 && !plugin.trackValues)
        return false;
    return desc.numAttributes == 0 || plugin.attributeValues;
}

}  // namespace

CHostMachine* CreateHostMachine(CSongGraph& song, const CMachineType& type)
{
    if (!IsUsableDescription(type.desc))
        return nullptr;
    try {
        if (type.kind == MachineKindMaster)
            return new CMasterMachine(song, type);
        if (type.kind != MachineKindGenerator && type.kind != MachineKindEffect)
            return nullptr;
        CMachinePlugin* plugin =
            CreatePluginObject(type, &song.GetPlayback().timing.info, song.Services().hostCallbacks);
        if (!plugin)
            return nullptr;
        if (!HasValueAreas(*plugin, *type.desc)) {
            delete plugin;
            return nullptr;
        }
        if (type.kind == MachineKindGenerator)
            return new CGeneratorMachine(song, type, plugin);
        return new CEffectMachine(song, type, plugin);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
