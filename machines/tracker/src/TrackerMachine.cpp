/*
 * Plays the song's waves: Tick takes the requests other threads have posted, reads the rows held
 * in trackRows and globalRow, and starts notes and first-tick effects, while Render splits each
 * call at subtick boundaries, running SubTick at each one and mixing every active voice through
 * the resampler. Track t plays on voices[t], and voices[t + tick track count] is its fade slot,
 * where a replaced sound ramps down to silence. Track count, stop and preview requests arrive
 * through atomics and are applied only by TakeRequests, at the start of Tick and of Render.
 */
#include "TrackerMachine.h"

#include "ImportCommand.h"
#include "TrackerDescription.h"
#include "TrackerTables.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>

namespace tracker {

namespace {

// Marks the packed word as a request, so that a preview of note 0, wave 0 and volume 0 still
// differs from 0, which means nothing is queued.
constexpr uint32_t PreviewPending = 1u << 24;

}  // namespace

CTrackerMachine::CTrackerMachine() {
    // The base class's value pointers are aimed at this machine's own arrays, so values written
    // through them land where Tick reads them; the rows are exposed as raw bytes, so TrackerRow's
    // layout has to follow the track parameters' byte order.
    globalValues = globalRow;
    trackValues = reinterpret_cast<uint8_t*>(trackRows);
    attributeValues = attributes;
    for (TrackerRow& row : trackRows) row = TrackerEmptyRow;
    // An envPoint of -1 marks a voice with no envelope running, which AdvanceEnvelope, UpdateAmp
    // and SteadyThroughSubticks all test for.
    for (CTrackerVoice& v : voices) v.envPoint = -1;
    previewVoice.envPoint = -1;
}

void CTrackerMachine::Init(CMachineDataReader*) {
    subdivision = TrackerSubdivDefault;
    rampLength = 128;
    for (CTrackerVoice& v : voices) {
        v = CTrackerVoice{};
        v.envPoint = -1;
    }
    previewVoice = CTrackerVoice{};
    previewVoice.envPoint = -1;
    previewRow = TrackerEmptyRow;
    // A queued preview or a published envelope position from before Init is dropped.
    pendingPreview.store(0);
    previewEnvPos.store(-1);
}

// Values the host writes from the user-interface thread: read as atomics.
int CTrackerMachine::Attribute(int index) const {
    // A relaxed atomic read, because another thread may write the same int while audio runs.
    return std::atomic_ref<const int>(attributes[index]).load(std::memory_order_relaxed);
}

int CTrackerMachine::EnvelopeLength() const {
    // The clamp keeps the divisor in AdvanceEnvelope nonzero and keeps the product in
    // EnterEnvelopePoint in range: 65535 * 10000 is 655,350,000, below INT_MAX.
    return std::clamp(Attribute(AttributeEnvelopeLength), 100, 10000);
}

int CTrackerMachine::SamplesPerSecond() const { return timingInfo->samplesPerSecond; }

int CTrackerMachine::NextRandom() {
    // A linear congruential step whose bits 16 to 30 form the result, from 0 to 32767, which
    // ComputeStep centres on 16384.
    randomState = randomState * 214013u + 2531011u;
    return static_cast<int>((randomState >> 16) & 0x7FFF);
}

// A layer the voice can play: samples present, a count and a sample rate.
const CWaveLayer* CTrackerMachine::UsableLayer(int wave, int note) {
    const CWaveLayer* layer = hostCallbacks->GetNearestLayer(wave, note);
    if (layer == nullptr || layer->samples == nullptr || layer->sampleCount <= 0 ||
        layer->samplesPerSecond <= 0)
        return nullptr;
    return layer;
}

// ---------------------------------------------------------------------------
// Requests from other threads

void CTrackerMachine::SetTrackCount(int count) {
    // Clamping to at least 1 means 0 is never stored, since 0 means that no change was asked.
    pendingTrackCount.store(std::clamp(count, 1, TrackerMaxTracks));
}

void CTrackerMachine::Stop() { stopRequested.store(true); }

void CTrackerMachine::StopPreview() {
    pendingPreview.store(0);
    stopPreviewRequested.store(true);
}

bool CTrackerMachine::PreviewWave(int wave, int note, float volume) {
    float scaled = volume * 128.0f;
    // A volume of 1.0 becomes 128 and 0.5 becomes 64; capping at 254 keeps the value inside its 8
    // bits of the packed word.
    int v = scaled >= 254.0f ? 254 : scaled > 0.0f ? static_cast<int>(scaled) : 0;  // NaN gives 0
    // Note in bits 0 to 7, wave in 8 to 15, volume in 16 to 23 and the pending flag at 24; the
    // masks cut larger note or wave numbers down to their low byte.
    pendingPreview.store((static_cast<uint32_t>(note) & 0xFF) | (static_cast<uint32_t>(wave) & 0xFF) << 8 |
                         static_cast<uint32_t>(v) << 16 | PreviewPending);
    return true;
}

int CTrackerMachine::GetPreviewEnvPos(int envelope) {
    // Only envelope 0, the amplitude envelope, exists, so any other index reports -1.
    return envelope == 0 ? previewEnvPos.load(std::memory_order_relaxed) : -1;
}

// Plain loads first: the audio thread pays for a read-modify-write only
// when something was asked.
void CTrackerMachine::TakeRequests() {
    if (pendingTrackCount.load(std::memory_order_relaxed) != 0)
        if (int count = pendingTrackCount.exchange(0); count != 0) ApplyTrackCount(count);
    if (stopRequested.load(std::memory_order_relaxed) && stopRequested.exchange(false)) {
        for (CTrackerVoice& v : voices) v.Silence();
        previewVoice.Silence();
    }
    if (stopPreviewRequested.load(std::memory_order_relaxed) && stopPreviewRequested.exchange(false))
        previewVoice.Silence();
}

// Voices keep their slots; every slot whose role changes (a fade slot becoming
// a track voice, a track voice becoming a fade slot or unused) is silenced, so
// nothing is left sounding in a slot that no note will ever replace.
void CTrackerMachine::ApplyTrackCount(int count) {
    if (count == trackCount) return;
    // Only slots below both the old and the new count keep their roles. Going from 2 tracks to 4,
    // every slot from 2 on is silenced, including old fade slots 2 and 3, which now become track
    // voices.
    for (int i = std::min(count, trackCount); i < VoiceSlots; ++i) voices[i].Silence();
    trackCount = count;
}

void CTrackerMachine::PublishPreviewEnvPos() {
    int pos = -1;
    if (previewVoice.Active() && previewVoice.envPoint >= 0)
        pos = previewVoice.envX < static_cast<float>(INT_MAX) ? static_cast<int>(previewVoice.envX) : INT_MAX;
    previewEnvPos.store(pos, std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------
// Tick

void CTrackerMachine::UpdateSubtickLength() {
    int perTick = std::max(timingInfo->samplesPerTick, 1);
    // Rounded up without overflowing at INT_MAX.
    samplesPerSubtick = std::max(perTick / subdivision + (perTick % subdivision != 0 ? 1 : 0), 1);
}

void CTrackerMachine::Tick() {
    if (timingInfo == nullptr || hostCallbacks == nullptr) return;
    TakeRequests();
    // Fade slots are found at index + tickTrackCount for the whole tick, even if a Render call
    // applies a new track count before the next Tick.
    tickTrackCount = trackCount;
    // Ten milliseconds of samples; dividing never overflows at any rate.
    rampLength = Attribute(AttributeRampTime) != 0 ? std::max(SamplesPerSecond(), 0) / 100 : 0;
    // A zero byte means no new value, so the subdivision set by an earlier tick stays.
    if (globalRow[0] != 0) subdivision = std::min<int>(globalRow[0], TrackerSubdivMax);
    UpdateSubtickLength();
    subtickPos = 0;
    subtickCount = 0;

    // The exchange takes and clears the request in one step, so each preview request starts only
    // one note.
    if (uint32_t p = pendingPreview.exchange(0); p & PreviewPending) {
        previewRow.note = p & 0xFF;
        previewRow.wave = (p >> 8) & 0xFF;
        previewRow.volume = (p >> 16) & 0xFF;
    }
    for (int t = 0; t < trackCount; ++t) TickTrack(trackRows[t], voices[t]);
    TickTrack(previewRow, previewVoice);
    // The preview row lasts for a single tick, so its note starts only once while the preview
    // voice goes on sounding.
    previewRow.note = TrackerNoteNone;
    previewRow.wave = TrackerWaveNone;
    previewRow.volume = TrackerVolumeNone;
    PublishPreviewEnvPos();
}

void CTrackerMachine::TickTrack(const TrackerRow& row, CTrackerVoice& voice) {
    voice.delayPending = false;  // a note delay lasts for its own tick only
    if (row.note == TrackerNoteOff) {
        // While the envelope still has points to run, a note off only releases it, so a sustain
        // stops holding; with no envelope, or at its last point, the sound goes to the fade slot
        // instead.
        if (voice.envPoint >= 0 && voice.envSubticksLeft < EnvelopeAtLastPoint) {
            voice.released = true;
            voice.held = false;
        } else {
            FadeCopy(voice);
        }
    } else if (row.note != TrackerNoteNone && row.effect != TrackerEffectTonePorta) {
        FadeCopy(voice);
        // The new note is marked as never rendered, so UpdateAmp sets no ramp from the old level,
        // which now fades in the fade slot instead.
        voice.state.amplitude = AmplitudeNotRendered;
        voice.fadeLeft = 0;
        if (row.wave != TrackerWaveNone) voice.wave = row.wave;
        NoteOn(row.note, voice);
        if (row.volume == TrackerVolumeNone) voice.volume = TrackerVolumeUnity;
    }
    if (row.volume != TrackerVolumeNone) voice.volume = std::min<int>(row.volume, TrackerVolumeMax);
    // Retrig counts from 1 again on every tick.
    voice.retrigCount = 1;
    if (row.effect != TrackerEffectNone) FirstTickEffect(row, voice);
    // The amplitude is taken from the envelope's current value before the envelope moves on by one
    // subtick.
    UpdateAmp(voice);
    AdvanceEnvelope(voice);
}

void CTrackerMachine::NoteOn(int note, CTrackerVoice& voice) {
    const CWaveLayer* layer = UsableLayer(voice.wave, note);
    // With no playable layer the note is ignored; for a track voice, FadeCopy has already taken
    // its old sound away.
    if (layer == nullptr) return;
    voice.note = note;
    voice.period = voice.basePeriod = NoteToPeriod(note, layer->rootNote, layer->samplesPerSecond);
    // The period of the lowest note sets how far PortaDown may slide.
    voice.slowestPeriod = NoteToPeriod(LowestNote, layer->rootNote, layer->samplesPerSecond);
    ComputeStep(voice);
    voice.state.position = 0;
    voice.state.positionFraction = 0;
    voice.vibratoPos = 0;
    voice.state.active = 1;
    voice.released = false;
    voice.held = false;
    voice.delayPending = false;
    EnterEnvelopePoint(voice, 0);
}

void CTrackerMachine::ComputeStep(CTrackerVoice& voice) {
    // The comparison is false for NaN as well, so NaN also falls to PeriodFloor.
    double period = voice.period > PeriodFloor ? voice.period : PeriodFloor;  // NaN too
    int rate = SamplesPerSecond();
    double s = rate > 0 ? ClockConstant / period / rate : 0.0;
    if (voice.detune > 0) {
        int r = NextRandom();
        // r - 16384 runs from -16384 to 16383; at a detune of 255 the exponent reaches 16384 * 255
        // / 4194304, about 0.996, so almost an octave either way.
        s *= std::exp2((r - 16384) * voice.detune * (1.0 / 4194304.0));
    }
    // The negated test also turns a NaN step into 0.
    if (!(s > 0.0)) s = 0.0;
    if (s > MaxStep) s = MaxStep;
    voice.step = static_cast<int>(s);
    // The step is split into whole samples and a fraction; 1.5 gives step 1 and half of
    // ResamplerFractionOne.
    voice.stepFraction = static_cast<int>((s - voice.step) * ResamplerFractionOne);
}

// ---------------------------------------------------------------------------
// Fades

CTrackerVoice& CTrackerMachine::MakeFadeCopy(CTrackerVoice& voice) {
    ptrdiff_t index = &voice - voices;
    if (index < 0 || index >= tickTrackCount) return voice;  // a fade slot or the preview fades itself
    CTrackerVoice& slot = voices[index + tickTrackCount];
    // The slot takes over the sound as it is, and the voice is left inactive so that it can start
    // a new note.
    slot = voice;
    voice.state.active = 0;
    voice.delayPending = false;
    return slot;
}

// A sound that was never rendered has no level to fade from: it just ends.
void CTrackerMachine::StartFade(CTrackerVoice& voice) {
    voice.delayPending = false;
    if (rampLength != 0 && voice.Active() && voice.state.amplitude != AmplitudeNotRendered) {
        voice.fadeLeft = rampLength;
    } else {
        voice.state.active = 0;
        voice.fadeLeft = 0;
    }
}

// ---------------------------------------------------------------------------
// Render

bool CTrackerMachine::Render(float* buffer, int n, int) {
    if (timingInfo == nullptr || hostCallbacks == nullptr || buffer == nullptr || n <= 0) return false;
    TakeRequests();
    if (++renderCall == 0) renderCall = 1;  // 0 marks a source never looked up
    // A zero position in the tick means Tick has just done the first subtick's work, so the first
    // chunk skips SubTick.
    bool justTicked = timingInfo->posInTick == 0;
    resampler.interpolate = Attribute(AttributeInterpolation) == 1 ? 1 : 0;
    resampler.alwaysOne = 1;
    DSP_Zero(buffer, static_cast<unsigned long>(n));

    // A track that no subtick of this call can change (no per-subtick effect,
    // no envelope, no ramp) renders the whole call at once, and so does its
    // fade slot: fewer, longer resampler calls, the same samples.
    bool steady[TrackerMaxTracks] = {};
    bool any = false;
    // When the call stays inside one subtick, the loop below renders it as a single chunk, so
    // nothing is gained by pre-rendering.
    bool crossesSubtick = (subtickPos == 0 && !justTicked) || subtickPos + n > samplesPerSubtick;
    if (crossesSubtick) {
        for (int t = 0; t < trackCount; ++t) {
            steady[t] = SteadyThroughSubticks(trackRows[t], voices[t]);
            if (!steady[t]) continue;
            for (CTrackerVoice* v : {&voices[t], &voices[t + trackCount]})
                if (v->Active()) any |= RenderVoice(*v, buffer, n);
        }
    }
    for (bool first = true; n > 0; first = false) {
        if (subtickPos == 0 && !(first && justTicked)) SubTick();
        // With 167 samples per subtick, a subtickPos of 100 and n of 200, the chunks are 67
        // samples, then a SubTick, then 133 samples.
        int chunk = std::min(n, samplesPerSubtick - subtickPos);
        any |= RenderAll(buffer, chunk, steady);
        subtickPos += chunk;
        buffer += chunk;
        n -= chunk;
        if (subtickPos >= samplesPerSubtick) subtickPos = 0;
    }
    PublishPreviewEnvPos();
    return any;
}

bool CTrackerMachine::SteadyThroughSubticks(const TrackerRow& row, const CTrackerVoice& voice) const {
    switch (row.effect) {
    case TrackerEffectVolslideDown:
    case TrackerEffectVolslideUp:
    case TrackerEffectPortaDown:
    case TrackerEffectPortaUp:
    case TrackerEffectTonePorta:
    case TrackerEffectVibrato:
    case TrackerEffectNoteCut:
    case TrackerEffectNoteDelay:
    case TrackerEffectRetrig:
        return false;
    default:
        // An envelope, a ramp, a fade or a pending delay can change a voice's level or activity at
        // a subtick, so any of them makes a track unsteady.
        return voice.envPoint < 0 && voice.rampLeft == 0 && voice.fadeLeft == 0 && !voice.delayPending;
    }
}

void CTrackerMachine::SubTick() {
    // The cap keeps the count from overflowing; NoteCut and NoteDelay compare their data against
    // it.
    if (subtickCount < INT_MAX) ++subtickCount;
    for (int t = 0; t < trackCount; ++t) SubTickTrack(trackRows[t], voices[t]);
    SubTickTrack(previewRow, previewVoice);
}

void CTrackerMachine::SubTickTrack(const TrackerRow& row, CTrackerVoice& voice) {
    if (row.effect != TrackerEffectNone) SubtickEffect(row, voice);
    UpdateAmp(voice);
    AdvanceEnvelope(voice);
}

// Adds the chunk of every active voice (the tracks, their fade slots, then
// the preview) but those of steady tracks, already rendered.
bool CTrackerMachine::RenderAll(float* buffer, int n, const bool* steady) {
    bool any = false;
    for (int t = 0; t < trackCount; ++t) {
        if (steady[t]) continue;
        if (voices[t].Active()) any |= RenderVoice(voices[t], buffer, n);
    }
    for (int t = 0; t < trackCount; ++t) {
        if (steady[t]) continue;
        CTrackerVoice& fade = voices[t + trackCount];
        if (fade.Active()) any |= RenderVoice(fade, buffer, n);
    }
    if (previewVoice.Active()) any |= RenderVoice(previewVoice, buffer, n);
    return any;
}

const CTrackerMachine::VoiceSource& CTrackerMachine::SourceOf(CTrackerVoice& voice) {
    // The preview voice uses the last cache entry, at index VoiceSlots.
    ptrdiff_t index = &voice == &previewVoice ? VoiceSlots : &voice - voices;
    VoiceSource& s = sources[index];
    // Because renderCall changes on every call, pointers looked up in an earlier call are never
    // reused.
    if (s.renderCall != renderCall || s.wave != voice.wave || s.note != voice.note) {
        s = {renderCall, voice.wave, voice.note, hostCallbacks->LookupWave(voice.wave),
             hostCallbacks->GetNearestLayer(voice.wave, voice.note)};
    }
    return s;
}

bool CTrackerMachine::RenderVoice(CTrackerVoice& voice, float* buffer, int n) {
    const VoiceSource& source = SourceOf(voice);
    const CWaveHead* wave = source.head;
    const CWaveLayer* layer = source.layer;
    if (wave == nullptr || layer == nullptr || layer->samples == nullptr || layer->sampleCount <= 0) {
        voice.Silence();
        return false;
    }
    CResamplerState& state = voice.state;
    int count = layer->sampleCount;
    if (state.position < 0 || state.position >= count) {  // the layer changed under the voice
        state.position = 0;
        state.positionFraction = 0;
    }
    resampler.samples = layer->samples;
    resampler.step = voice.step;
    resampler.stepFraction = voice.stepFraction;
    // The editor may move loop points while a voice plays: use only a loop
    // that lies inside the samples, and start inside it.
    bool loop = (wave->flags & WaveFlagLoop) != 0 && layer->loopStart >= 0 &&
                layer->loopStart < layer->loopEnd && layer->loopEnd <= count;
    if (loop) {
        resampler.loopStart = layer->loopStart;
        resampler.end = layer->loopEnd;
        if (state.position >= layer->loopEnd)
            state.position = layer->loopStart +
                             (state.position - layer->loopStart) % (layer->loopEnd - layer->loopStart);
    } else {
        resampler.loopStart = -1;
        resampler.end = count;
    }
    // An exact step of one sample needs no resampling.
    resampler.resampleNeeded = (voice.step == 1 && voice.stepFraction == 0) ? 0 : 1;

    if (voice.fadeLeft != 0) {
        int m = std::min(n, voice.fadeLeft);
        resampler.amplitudeMode = ResamplerAmpRamp;
        // The step brings the level to zero after exactly fadeLeft samples: an amplitude of 0.8
        // with 441 samples left falls by 0.8 / 441 per sample.
        resampler.amplitudeStep = -state.amplitude / static_cast<float>(voice.fadeLeft);
        DSP_Resample(buffer, m, state, resampler);
        voice.fadeLeft -= m;
        if (voice.fadeLeft == 0) state.active = 0;
        // A fading voice returns here, so the rest of a call after its fade has ended adds nothing
        // to the buffer.
        return true;
    }
    if (voice.rampLeft != 0) {
        int m = std::min(n, voice.rampLeft);
        resampler.amplitudeMode = ResamplerAmpRamp;
        // The level runs from prevAmp to targetAmp over the ramp samples still left, and prevAmp
        // keeps where it has got to, so the next call goes on from there.
        resampler.amplitudeStep = (voice.targetAmp - voice.prevAmp) / static_cast<float>(voice.rampLeft);
        state.amplitude = voice.prevAmp;
        DSP_Resample(buffer, m, state, resampler);
        voice.prevAmp = state.amplitude;
        voice.rampLeft -= m;
        buffer += m;
        n -= m;
        if (n == 0 || !voice.Active()) return true;
    }
    // The steady part starts from the subtick's level once; later calls of
    // the same subtick go on from where the slope has got to.
    if (voice.ampFresh || voice.envPoint < 0) state.amplitude = voice.targetAmp;
    voice.ampFresh = false;
    if (voice.envPoint >= 0) {
        resampler.amplitudeMode = ResamplerAmpRamp;
        resampler.amplitudeStep = voice.ampStep;
    } else {
        // A level of exactly 1.0 uses the unity mode; any other steady level is applied as a
        // constant.
        resampler.amplitudeMode = voice.targetAmp == 1.0f ? ResamplerAmpUnity : ResamplerAmpConstant;
        resampler.amplitudeStep = 0.0f;
    }
    DSP_Resample(buffer, n, state, resampler);
    return true;
}

// ---------------------------------------------------------------------------
// Small operations

void CTrackerMachine::RunCommand(int index) {
    // Index 0 is the machine's only command.
    if (index != 0 || hostCallbacks == nullptr) return;
    try {
        ImportModuleCommand(*hostCallbacks);
    } catch (...) {
        // Nothing may leave the library; the import reports its own failures.
    }
}

const char* CTrackerMachine::GetValueText(int parameter, int value) {
    // Only the Effect parameter gets a name for its value; every other parameter gets nullptr.
    return parameter == EffectParameterIndex ? EffectName(value) : nullptr;
}

const CEnvelopeDesc* const* CTrackerMachine::GetEnvelopeDescs() { return TrackerEnvelopeDescs; }

}  // namespace tracker
