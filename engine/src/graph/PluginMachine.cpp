/*
 * Renders the generator and effect machines built around library plug-ins. A generator renders its
 * plug-in straight into the caller's buffer. An effect first mixes its inputs, each rendered on
 * demand through its source's RenderOutput, then has the plug-in process the mix. When a machine
 * feeds several outputs, the first request in a work block renders into a cache. Later requests in
 * that block get a copy, keyed by the song's work counter.
 */
#include "graph/PluginMachine.h"

#include "graph/CurrentMachine.h"

#include <sigkit/sigkit.h>

namespace {

// Connection amps are fixed-point with 16384 as unity: amp 8192 gives gain 0.5.
constexpr float AmpScale = 6.103515625e-05f;  // 1 / 16384

}  // namespace

CPluginMachine::CPluginMachine(CSongGraph& song, const CMachineType& type, CMachinePlugin* plugin,
                               int maxInputs, int maxOutputs)
    : CHostMachine(song, type, plugin, maxInputs, maxOutputs)
{
    BuildParameters();
}

CGeneratorMachine::CGeneratorMachine(CSongGraph& song, const CMachineType& type, CMachinePlugin* plugin)
    : CPluginMachine(song, type, plugin, 0, UnlimitedConnections)
{
}

bool CGeneratorMachine::RenderOutput(float* mono, float* /*stereo*/, int n)
{
    // Muted by the sequence or the user, or silenced by another machine's solo, the generator
    // renders nothing and returns false.
    if (sequenceState == SequenceStateMuted || IsUserMuted())
        return false;
    CHostMachine* solo = song.GetSoloMachine();
    if (solo && solo != this)
        return false;
    SetCurrentMachine(this);
    // With at most one consumer nothing is cached, but the stamp is still set to the current
    // block.
    if (outputs.size() <= 1) {
        workStamp = song.workCounter;
        StartCpuTiming();
        bool result = plugin->Render(mono, n, RenderModeNotThru);
        StopCpuTiming();
        return result;
    }
    // The plug-in renders once per block into the cache. Later consumers in the same block get a
    // copy, or false when that render gave nothing.
    if (workStamp != song.workCounter) {
        workStamp = song.workCounter;
        StartCpuTiming();
        cachedResult = plugin->Render(outputCache.get(), n, RenderModeNotThru);
        StopCpuTiming();
    }
    if (cachedResult)
        DSP_Copy(mono, outputCache.get(), static_cast<unsigned long>(n));
    return cachedResult;
}

CEffectMachine::CEffectMachine(CSongGraph& song, const CMachineType& type, CMachinePlugin* plugin)
    : CPluginMachine(song, type, plugin, UnlimitedConnections, UnlimitedConnections)
{
}

bool CEffectMachine::RenderOutput(float* mono, float* stereo, int n)
{
    // An effect without inputs returns false before anything is rendered.
    if (inputs.empty() || IsUserMuted() || sequenceState == SequenceStateMuted)
        return false;
    if (outputs.size() <= 1)
        return MixInputsAndRender(mono, stereo, n);
    if (workStamp != song.workCounter) {
        workStamp = song.workCounter;
        // The cache holds the shape the first request asked for: 2n interleaved floats when a
        // stereo buffer is given, else n.
        if (stereo)
            cachedResult = MixInputsAndRender(mono, outputCache.get(), n);
        else
            cachedResult = MixInputsAndRender(outputCache.get(), nullptr, n);
    }
    if (cachedResult) {
        if (stereo)
            DSP_Copy(stereo, outputCache.get(), 2ul * static_cast<unsigned long>(n));
        else
            DSP_Copy(mono, outputCache.get(), static_cast<unsigned long>(n));
    }
    return cachedResult;
}

bool CEffectMachine::MixInputsAndRender(float* buffer, float* stereo, int n)
{
    const unsigned long frames = static_cast<unsigned long>(n);
    bool hadSignal = false;
    for (CMachineConnection* connection : inputs) {
        CHostMachine* source = connection->source;
        int amp = connection->amp.load(std::memory_order_relaxed);
        // A connection at amp 0 does not render its source, and counts for analysis as delivering
        // nothing.
        if (amp == 0) {
            song.FeedAnalysis(source, nullptr, n);
            continue;
        }
        float gain = static_cast<float>(amp) * AmpScale;
        // The first sounding input renders straight into the buffer; later
        // ones go through the scratch buffer and are added.
        float* target = hadSignal ? inputScratch.get() : buffer;
        if (source->IsStereoSource()) {
            float* sourceStereo = song.sharedStereoBuffer;
            if (!source->RenderOutput(target, sourceStereo, n))
                continue;
            // Only one channel of a stereo source is taken: the right one when pan is exactly
            // ConnectionPanRight, otherwise the left.
            const float* channel =
                sourceStereo + (connection->pan.load(std::memory_order_relaxed) == ConnectionPanRight ? 1 : 0);
            if (hadSignal)
                DSP_AddS2MOneChannel(buffer, channel, frames, gain);
            else
                DSP_CopyS2MOneChannel(buffer, channel, frames, gain);
        } else {
            if (!source->RenderOutput(target, nullptr, n)) {
                song.FeedAnalysis(source, nullptr, n);
                continue;
            }
            song.FeedAnalysis(source, target, n);
            if (hadSignal)
                DSP_Add(buffer, target, frames, gain);
            else if (gain != 1.0f)  // an input at full amp is as rendered
                DSP_Amp(buffer, frames, gain);
        }
        hadSignal = true;
    }
    // Example: with no sounding input and the sequence in thru, mode is 0 and the result is false
    // whatever the plug-in returns. With input and not in thru, mode is InputValid plus NotThru.
    int mode = (hadSignal ? RenderModeInputValid : 0) + (sequenceState == SequenceStateThru ? 0 : RenderModeNotThru);
    SetCurrentMachine(this);
    StartCpuTiming();
    bool result = stereo ? plugin->RenderMonoToStereo(buffer, stereo, n, mode) : plugin->Render(buffer, n, mode);
    StopCpuTiming();
    return result && mode != 0;
}
