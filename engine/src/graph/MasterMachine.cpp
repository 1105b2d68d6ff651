/*
 * Implements the built-in master: its fixed three-parameter description, the conversion of its
 * volume to gain, and its part in each tick and work block. The constructor sets a default tempo
 * and gives the built-in plug-in a five-byte global row. Only then does it mark the master as
 * existing. At each tick, and when parameters are pushed from the user interface, the row's
 * volume, BPM and TPB are read into the playback state. Each work block mixes the inputs, adds the
 * wave preview, feeds analysis and raises the posted peaks.
 */
#include "graph/MasterMachine.h"

#include "graph/PluginMachine.h"
#include "osc/LevelConversions.h"
#include "player/MasterMix.h"
#include "player/Playback.h"

#include <sigkit/sigkit.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

const CParamDesc VolumeParam{ParamTypeWord, "Volume", "Master Volume (0=0 dB, 4000=-80 dB)", 0, 0x4000, 0xFFFF,
                             ParamFlagState, 0};
const CParamDesc BpmParam{ParamTypeWord, "BPM", "Beats Per Minute (10-200 hex)", 0x10, 0x200, 0xFFFF, ParamFlagState,
                          0x7D};
const CParamDesc TpbParam{ParamTypeByte, "TPB", "Ticks Per Beat (1-20 hex)", 1, 0x20, 0xFF, ParamFlagState, 4};
const CParamDesc* const MasterParams[] = {&VolumeParam, &BpmParam, &TpbParam};

const CMachineDesc MasterDesc{MachineKindMaster, QUOM_MACHINE_INTERFACE_VERSION, 0, 0, 0, 3, 0, MasterParams, 0,
                              nullptr, "Master", "Master", "Vantrel", nullptr};

// Reads a little-endian 16-bit value: bytes 0x00, 0x20 give 0x2000.
int Word(const uint8_t* row, int offset) { return row[offset] | (row[offset + 1] << 8); }

}  // namespace

const CMachineDesc& MasterMachineDescription() { return MasterDesc; }

const CMachineType& MasterMachineType()
{
    static const CMachineType type{MachineKindMaster, "master", nullptr, &MasterDesc, nullptr};
    return type;
}

float MasterVolumeToAmp(int volume)
{
    // Out-of-range values are clamped first, so anything above 0x4000 is silence and a negative
    // value is 0 dB.
    volume = std::clamp(volume, 0, MasterVolumeSilent);
    if (volume == MasterVolumeSilent)
        return 0.0f;
    // 0.0048828125 is 80 / 16384: volume 0x2000 gives -40 dB, and 0x3FFF gives just under -80 dB.
    return static_cast<float>(DBToAmp(volume * -0.0048828125));
}

CMasterMachine::CMasterMachine(CSongGraph& song, const CMachineType& type)
    : CHostMachine(song, type, new CMachinePlugin, UnlimitedConnections, 0), playback(song.GetPlayback())
{
    // No master exists yet, so the player does not read the timing record.
    playback.timing.info.beatsPerMinute = DefaultBeatsPerMinute;
    playback.timing.info.ticksPerBeat = DefaultTicksPerBeat;
    playback.timing.UpdateTiming();
    plugin->timingInfo = &playback.timing.info;
    // The parameter layout is built before the row is sized, because the row length comes from
    // that layout.
    BuildParameters();
    masterValues.assign(static_cast<size_t>(layout.globalRowBytes), 0);
    plugin->globalValues = masterValues.data();
    ResetParameterState();
    // Stored last, so the player treats the master as present only once its timing, row and
    // parameter state are in place.
    song.masterExists.store(true);
}

CMasterMachine::~CMasterMachine()
{
    // From here on the player returns silence.
    song.masterExists.store(false);
    DisconnectAllInputs();
}

void CMasterMachine::TickTree()
{
    // The master's values are applied before the inherited tree tick runs.
    MasterTick();
    CHostMachine::TickTree();
}

void CMasterMachine::PushParameters()
{
    CHostMachine::PushParameters();
    // A new or reset song's master, on the user-interface thread.
    ApplyMasterValues(false);
}

void CMasterMachine::MasterTick() { ApplyMasterValues(true); }

void CMasterMachine::ApplyMasterValues(bool onPlayerThread)
{
    CPlayerTiming& timing = playback.timing;
    if (onPlayerThread)
        timing.TakeTempoRequest();
    // A master of another description has no values to read.
    if (masterValues.size() >= MasterValueBytes) {
        const uint8_t* row = masterValues.data();
        int volume = Word(row, 0);
        int bpm = Word(row, 2);
        int tpb = row[4];
        // 0xFFFF (0xFF for TPB) means the row sets nothing for that value, so it is left alone.
        if (volume != 0xFFFF) {
            volume = std::min(volume, MasterVolumeSilent);
            playback.masterAmp.store(MasterVolumeToAmp(volume), std::memory_order_relaxed);
            // The posted volume is scaled down by 16: 0x4000 posts 0x400.
            playback.posts.volume.store(volume >> 4, std::memory_order_relaxed);
        }
        // Rows come from song files and patterns: the tempo is kept in range.
        if (bpm != 0xFFFF) {
            bpm = ClampBeatsPerMinute(bpm);
            playback.posts.bpm.store(bpm, std::memory_order_relaxed);
        }
        if (tpb != 0xFF) {
            tpb = ClampTicksPerBeat(tpb);
            playback.posts.tpb.store(tpb, std::memory_order_relaxed);
        }
        if (!onPlayerThread) {
            // Off the player's thread only a request is made, with -1 for each value not set. The
            // player takes it at its next master tick, and timing is not recalculated here.
            timing.RequestTempo(bpm != 0xFFFF ? bpm : -1, tpb != 0xFF ? tpb : -1);
            return;
        }
        if (bpm != 0xFFFF)
            timing.info.beatsPerMinute = bpm;
        if (tpb != 0xFF)
            timing.info.ticksPerBeat = tpb;
    }
    // On the player's thread the timing is recalculated every tick, even when the row set nothing.
    if (onPlayerThread)
        timing.UpdateTiming();
}

void CMasterMachine::MasterWork(float* output, int n)
{
    const unsigned long frames = static_cast<unsigned long>(n);
    // Counted first: sources with several consumers, and the analysis feed, compare their stamps
    // with this counter so they work once per block.
    ++song.workCounter;
    // Both interleaved channels are zeroed, because the mixers add into the output; with no
    // sounding input the block stays silent.
    DSP_Zero(output, 2 * frames);
    const float masterAmp = playback.masterAmp.load(std::memory_order_relaxed);
    // At master amp 0 nothing renders; the machines are still ticked.
    if (masterAmp > 0.0f) {
        for (CMachineConnection* connection : inputs) {
            CHostMachine* source = connection->source;
            const int amp = connection->amp.load(std::memory_order_relaxed);
            const int pan = connection->pan.load(std::memory_order_relaxed);
            if (source->IsStereoSource()) {
                // A connection at amp 0 does not render its source at all.
                if (amp != 0 && source->RenderOutput(song.sharedMonoBuffer, song.sharedStereoBuffer, n)) {
                    StartCpuTiming();
                    MixStereoInput(song.sharedStereoBuffer, output, n, amp, pan, masterAmp);
                    StopCpuTiming();
                }
                continue;
            }
            // A mono source that rendered is fed to analysis; one that did not, or sits behind amp
            // 0, is fed as nothing.
            if (amp != 0 && source->RenderOutput(song.sharedMonoBuffer, nullptr, n)) {
                StartCpuTiming();
                MixMonoInput(song.sharedMonoBuffer, output, n, amp, pan, masterAmp);
                StopCpuTiming();
                song.FeedAnalysis(source, song.sharedMonoBuffer, n);
            } else {
                song.FeedAnalysis(source, nullptr, n);
            }
        }
    }
    StartCpuTiming();
    if (playback.preview.IsPlaying())
        MixWavePreview(playback, output, n);
    if (song.GetAnalysedMachine() == this) {
        // Only the left channel of the master's output is analysed, copied into a buffer sized for
        // MaxBlockFrames.
        for (int i = 0; i < n; ++i)
            leftChannel[i] = output[2 * i];
        song.FeedAnalysis(this, leftChannel, n);
    }
    MeasurePeaks(output, n);
    StopCpuTiming();
}

void CMasterMachine::MeasurePeaks(const float* stereo, int n)
{
    // Kept as ints: a sample beyond their range, or not a number, counts as
    // the largest peak.
    constexpr float Largest = 2147483520.0f;
    constexpr float Infinite = std::numeric_limits<float>::infinity();
    // Four samples a step in the compiler's vector types, the even lanes
    // left and the odd ones right: the master measures every block, and a
    // sample at a time was a good part of the player's own work. Not a
    // number counts as infinite.
    using Floats = float __attribute__((vector_size(16)));
    using Bits = int __attribute__((vector_size(16)));
    Floats peaks = {};
    auto raise4 = [&peaks](Floats v) {
        // Clearing the sign bit gives each lane's magnitude; a NaN is the only value unequal to
        // itself, so it becomes infinity.
        Floats a = reinterpret_cast<Floats>(reinterpret_cast<Bits>(v) & 0x7FFFFFFF);
        a = a == a ? a : Infinite;
        peaks = a > peaks ? a : peaks;
    };
    const int values = 2 * n;
    int i = 0;
    // Two interleaved frames per step: lanes 0 and 2 are left, 1 and 3 right. With n = 3 (6
    // values), one step covers frames 0 and 1, and the tail pads frame 2 with zeros.
    for (; i + 4 <= values; i += 4) {
        Floats v;
        std::memcpy(&v, stereo + i, sizeof v);
        raise4(v);
    }
    if (i < values)  // one frame left
        raise4(Floats{stereo[i], stereo[i + 1], 0.0f, 0.0f});
    const float left = std::max(peaks[0], peaks[2]);
    const float right = std::max(peaks[1], peaks[3]);
    auto raise = [](std::atomic<int>& peak, float value) {
        // 2147483520 is the largest float not above INT_MAX; anything higher, infinity included,
        // posts INT_MAX.
        int v = value <= Largest ? static_cast<int>(value) : INT_MAX;
        int seen = peak.load(std::memory_order_relaxed);
        // Only raises the posted peak; it retries when another thread changed the value in
        // between, and stops once the stored peak is at least v.
        while (v > seen && !peak.compare_exchange_weak(seen, v, std::memory_order_relaxed)) {
        }
    };
    raise(playback.posts.peakLeft, left);
    raise(playback.posts.peakRight, right);
}
