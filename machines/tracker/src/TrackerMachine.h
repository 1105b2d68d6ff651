// The tracker machine: plays the song's waves on 1 to 16 tracks, with tracker
// effects, an amplitude envelope, click-free ramps and fade-outs of replaced
// notes, and a preview voice for the wave table editor.
#pragma once

#include "TrackerVoice.h"

#include <quom/MachineInterface.h>
#include <sigkit/sigkit.h>
#include <tracker/TrackerCodes.h>

#include <atomic>
#include <cstdint>

namespace tracker {

enum TrackerAttribute : int {
    AttributeRampTime = 0,
    AttributeInterpolation = 1,
    AttributeEnvelopeLength = 2,
    AttributeCount = 3,
};

constexpr int VoiceSlots = 2 * TrackerMaxTracks;  // a voice and a fade slot per track

class CTrackerMachine : public CMachinePlugin {
public:
    CTrackerMachine();

    void Init(CMachineDataReader* data) override;
    void Tick() override;
    bool Render(float* buffer, int n, int mode) override;
    void Stop() override;
    void RunCommand(int index) override;
    void SetTrackCount(int count) override;
    const char* GetValueText(int parameter, int value) override;
    const CEnvelopeDesc* const* GetEnvelopeDescs() override;
    bool PreviewWave(int wave, int note, float volume) override;
    void StopPreview() override;
    int GetPreviewEnvPos(int envelope) override;

    // Seeds the detune's pseudo-random numbers (each machine has its own).
    void SeedRandom(uint32_t seed) { randomState = seed; }
    // The voice of a track as the last tick and subtick left it, for tests
    // that follow its pitch. The audio thread's state: read it only while
    // nothing renders.
    const CTrackerVoice& TrackVoice(int track) const { return voices[track]; }

private:
    // Tick and subtick work of one track (or the preview).
    void TickTrack(const TrackerRow& row, CTrackerVoice& voice);
    void SubTick();
    void SubTickTrack(const TrackerRow& row, CTrackerVoice& voice);
    void NoteOn(int note, CTrackerVoice& voice);
    void ComputeStep(CTrackerVoice& voice);
    void UpdateSubtickLength();

    bool RenderAll(float* buffer, int n, const bool* steady);
    bool SteadyThroughSubticks(const TrackerRow& row, const CTrackerVoice& voice) const;
    bool RenderVoice(CTrackerVoice& voice, float* buffer, int n);
    struct VoiceSource {
        unsigned renderCall;
        int wave;
        int note;
        const CWaveHead* head;
        const CWaveLayer* layer;
    };
    // The voice's wave and layer, asked of the host once per Render call:
    // the host holds the song lock for the whole call.
    const VoiceSource& SourceOf(CTrackerVoice& voice);

    // Fades: a track voice moves its sound into its fade slot.
    CTrackerVoice& MakeFadeCopy(CTrackerVoice& voice);
    void StartFade(CTrackerVoice& voice);
    void FadeCopy(CTrackerVoice& voice) { StartFade(MakeFadeCopy(voice)); }

    // Effects, envelope and amplitude.
    void FirstTickEffect(const TrackerRow& row, CTrackerVoice& voice);
    void SubtickEffect(const TrackerRow& row, CTrackerVoice& voice);
    void Vibrato(int data, CTrackerVoice& voice);
    void Retrig(int data, CTrackerVoice& voice);
    void EnterEnvelopePoint(CTrackerVoice& voice, int point);
    void AdvanceEnvelope(CTrackerVoice& voice);
    void UpdateAmp(CTrackerVoice& voice);

    // Requests from other threads, taken at the start of Tick and Render.
    void TakeRequests();
    void ApplyTrackCount(int count);
    void PublishPreviewEnvPos();

    const CWaveLayer* UsableLayer(int wave, int note);
    int Attribute(int index) const;
    int EnvelopeLength() const;
    int SamplesPerSecond() const;
    int NextRandom();

    int trackCount = 1;
    int tickTrackCount = 1;       // track count as of the last Tick: fade slots are counted from it
    int subdivision = TrackerSubdivDefault;
    int samplesPerSubtick = 1;
    int subtickPos = 0;
    int subtickCount = 0;
    CResamplerParams resampler{};
    CTrackerVoice voices[VoiceSlots]{};
    CTrackerVoice previewVoice{};
    int attributes[AttributeCount] = {1, 1, 500};
    uint8_t globalRow[1] = {0};
    TrackerRow trackRows[TrackerMaxTracks]{};
    TrackerRow previewRow = TrackerEmptyRow;
    int rampLength = 128;
    uint32_t randomState = 1;
    unsigned renderCall = 1;
    VoiceSource sources[VoiceSlots + 1]{};  // the voices, then the preview voice

    std::atomic<int> pendingTrackCount{0};      // 0: no change asked
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> stopPreviewRequested{false};
    std::atomic<uint32_t> pendingPreview{0};    // note | wave << 8 | volume << 16 | 1 << 24
    std::atomic<int> previewEnvPos{-1};
};

}  // namespace tracker
