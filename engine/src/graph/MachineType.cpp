#include "graph/MachineType.h"

#include <atomic>

namespace {

std::atomic<const CTimingInfo*> pluginTiming{nullptr};
std::atomic<CHostCallbacks*> pluginCallbacks{nullptr};

bool Fail(const char** why, const char* text)
{
    if (why)
        *why = text;
    return false;
}

}  // namespace

void SetPluginEnvironment(const CTimingInfo* timing, CHostCallbacks* callbacks)
{
    pluginTiming.store(timing);
    pluginCallbacks.store(callbacks);
}

CMachinePlugin* CreatePluginObject(const CMachineType& type)
{
    if (!type.create)
        return nullptr;
    CMachinePlugin* plugin = type.create();
    if (!plugin)
        return nullptr;
    plugin->timingInfo = pluginTiming.load();
    plugin->hostCallbacks = pluginCallbacks.load();
    const CMachineDesc* desc = type.desc;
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
