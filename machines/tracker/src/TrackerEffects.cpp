// The tracker effects: what each Effect code does on the tick and at the
// subticks that follow it.
#include "TrackerMachine.h"
#include "TrackerTables.h"

#include <algorithm>

namespace tracker {

void CTrackerMachine::FirstTickEffect(const TrackerRow& row, CTrackerVoice& voice) {
    int data = row.effectData;
    switch (row.effect) {
    case TrackerEffectTonePorta:
        // The row's note only aims the slide; the voice keeps its note and wave.
        if (row.note != TrackerNoteNone && row.note != TrackerNoteOff) {
            if (const CWaveLayer* layer = UsableLayer(voice.wave, voice.note))
                voice.targetPeriod = NoteToPeriod(row.note, layer->rootNote, layer->samplesPerSecond);
        }
        break;
    case TrackerEffectVibrato:
        Vibrato(data, voice);
        break;
    case TrackerEffectWaveOffset:
        if (const CWaveLayer* layer = UsableLayer(voice.wave, voice.note))
            voice.state.position = data * (layer->sampleCount >> 8);
        break;
    case TrackerEffectDetune:
        voice.detune = data;
        break;
    case TrackerEffectNoteDelay:
        // Only a sounding voice is paused, so only it is woken again.
        if (data > 0 && voice.Active()) {
            voice.state.active = 0;
            voice.delayPending = true;
        }
        break;
    default:
        break;
    }
}

void CTrackerMachine::SubtickEffect(const TrackerRow& row, CTrackerVoice& voice) {
    int data = row.effectData;
    switch (row.effect) {
    case TrackerEffectVolslideDown:
        voice.volume = std::max(voice.volume - data, 0);
        break;
    case TrackerEffectVolslideUp:
        voice.volume = std::min(voice.volume + data, static_cast<int>(TrackerVolumeMax));
        break;
    case TrackerEffectPortaDown:
        // The limit only stops the slide: a period already past it stays put.
        // It reaches down to the lowest note of the voice's layer, so that a
        // slide down between notes the layer plays always undoes the same
        // slide up: slow layers (a module's 8287 Hz samples) play most of
        // their notes beyond MaxPeriod.
        if (data != 0) {
            const double limit = std::max(MaxPeriod, voice.slowestPeriod);
            voice.period = std::max(voice.period, std::min(voice.period + data / 4.0, limit));
            ComputeStep(voice);
        }
        break;
    case TrackerEffectPortaUp:
        if (data != 0) {
            voice.period = std::min(voice.period, std::max(voice.period - data / 4.0, MinPeriod));
            ComputeStep(voice);
        }
        break;
    case TrackerEffectTonePorta:
        // No target was ever set (0): nothing to slide to.
        if (voice.targetPeriod > 0.0 && voice.period != voice.targetPeriod) {
            double speed = data / 4.0;
            if (voice.period < voice.targetPeriod)
                voice.period = std::min(voice.period + speed, voice.targetPeriod);
            else
                voice.period = std::max(voice.period - speed, voice.targetPeriod);
            ComputeStep(voice);
        }
        break;
    case TrackerEffectVibrato:
        Vibrato(data, voice);
        break;
    case TrackerEffectNoteCut:
        if (data != 0 && data == subtickCount) {
            FadeCopy(voice);
            voice.state.active = 0;
        }
        break;
    case TrackerEffectNoteDelay:
        if (data != 0 && data == subtickCount && voice.delayPending) {
            voice.state.active = 1;
            voice.delayPending = false;
        }
        break;
    case TrackerEffectRetrig:
        Retrig(data, voice);
        break;
    default:
        break;
    }
}

void CTrackerMachine::Vibrato(int data, CTrackerVoice& voice) {
    int speed = data >> 4;
    int depth = data & 15;
    double offset = VibratoTable[voice.vibratoPos & 31] * depth / 64.0;
    double period = (voice.vibratoPos & 32) ? voice.basePeriod - offset : voice.basePeriod + offset;
    voice.period = std::max(period, PeriodFloor);
    ComputeStep(voice);
    voice.vibratoPos = (voice.vibratoPos + speed) & 63;
}

// The old sound fades in the fade slot; the voice restarts its sample and
// keeps its envelope, volume and amplitude.
void CTrackerMachine::Retrig(int data, CTrackerVoice& voice) {
    if (voice.retrigCount >= data) {
        ptrdiff_t index = &voice - voices;
        if (index >= 0 && index < tickTrackCount) {
            CTrackerVoice& slot = voices[index + tickTrackCount];
            slot = voice;
            StartFade(slot);
        }
        voice.state.position = 0;
        voice.state.positionFraction = 0;
        voice.retrigCount = 0;
    }
    ++voice.retrigCount;
}

}  // namespace tracker
