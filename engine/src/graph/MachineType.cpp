/*
 * Makes plug-in objects from a machine type and checks a machine description before the host
 * relies on it. A new object gets the host's timing record and callbacks, and its attributes are
 * set to their descriptors' defaults. The check walks the counts and descriptor pointers in turn
 * and reports the first fault through an optional text.
 */
#include "graph/MachineType.h"

namespace {

// Stores the text only when the caller asked for it, and gives false so a check can return it
// directly.
bool Fail(const char** why, const char* text)
{
    if (why)
        *why = text;
    return false;
}

}  // namespace

CMachinePlugin* CreatePluginObject(const CMachineType& type, const CTimingInfo* timing, CHostCallbacks* callbacks)
{
    if (!type.create)
        return nullptr;
    CMachinePlugin* plugin = type.create();
    if (!plugin)
        return nullptr;
    plugin->timingInfo = timing;
    plugin->hostCallbacks = callbacks;
    const CMachineDesc* desc = type.desc;
    // Defaults are written only when there is a description and the plug-in gave an attribute
    // area.
    if (desc && plugin->attributeValues) {
        for (int i = 0; i < desc->numAttributes; ++i)
            plugin->attributeValues[i] = desc->attributes[i]->defaultValue;
    }
    return plugin;
}

bool IsUsableDescription(const CMachineDesc* desc, const char** why)
{
    if (!desc)
        return Fail(why, "no description");
    if (desc->minTracks < 0 || desc->maxTracks < desc->minTracks)
        return Fail(why, "track counts");
    if (desc->numGlobalParameters < 0 || desc->numTrackParameters < 0 || desc->numAttributes < 0)
        return Fail(why, "negative count");
    // Global and track descriptors share one list, globals first: 2 global and 3 track parameters
    // need 5 set pointers.
    int parameters = desc->numGlobalParameters + desc->numTrackParameters;
    if (parameters > 0 && !desc->parameters)
        return Fail(why, "no parameter list");
    for (int i = 0; i < parameters; ++i) {
        if (!desc->parameters[i])
            return Fail(why, "missing parameter descriptor");
    }
    if (desc->numAttributes > 0 && !desc->attributes)
        return Fail(why, "no attribute list");
    for (int i = 0; i < desc->numAttributes; ++i) {
        if (!desc->attributes[i])
            return Fail(why, "missing attribute descriptor");
    }
    return true;
}
