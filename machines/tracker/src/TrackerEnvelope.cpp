// The amplitude envelope (envelope 0 of the voice's wave), the amplitude
// that volume, wave volume and envelope give a voice, and its click ramps.
#include "TrackerMachine.h"

#include <cmath>

namespace tracker {

void CTrackerMachine::EnterEnvelopePoint(CTrackerVoice& voice, int point) {
    voice.envPoint = -1;
    int count = hostCallbacks->GetEnvelopePointCount(voice.wave, 0);
    if (point < 0 || point > count - 1) return;
    uint16_t x = 0, y = 0;
    int flags = 0;
    if (!hostCallbacks->GetEnvelopePoint(voice.wave, 0, point, x, y, flags)) return;
    float level = y / 65535.0f;
    if (point == count - 1) {
        if (level == 0.0f) {
            voice.state.active = 0;  // the note has ended
            voice.delayPending = false;
        }
        voice.envValue = level;
        voice.envDelta = 0.0f;
        voice.envSubticksLeft = EnvelopeAtLastPoint;
    } else {
        uint16_t nextX = 0, nextY = 0;
        int nextFlags = 0;
        if (!hostCallbacks->GetEnvelopePoint(voice.wave, 0, point + 1, nextX, nextY, nextFlags)) return;
        int p = (static_cast<int>(nextX) - static_cast<int>(x)) * EnvelopeLength();
        int length = p >= 65536 ? p >> 16 : 1;
        voice.envSubticksLeft = length;
        voice.envValue = level;
        voice.envDelta = (nextY / 65535.0f - level) / static_cast<float>(length);
        if ((flags & 1) != 0 && !voice.released) voice.held = true;
    }
    voice.envPoint = point;
    voice.envX = x;
}

void CTrackerMachine::AdvanceEnvelope(CTrackerVoice& voice) {
    if (voice.envPoint < 0 || voice.held) return;
    voice.envX += 65536.0f / static_cast<float>(EnvelopeLength());
    // The last point's counter stays as it is: it tells a note off that the
    // envelope has nowhere left to run.
    if (voice.envSubticksLeft == EnvelopeAtLastPoint) return;
    --voice.envSubticksLeft;
    voice.envValue += voice.envDelta;
    if (voice.envSubticksLeft <= 0) EnterEnvelopePoint(voice, voice.envPoint + 1);
}

void CTrackerMachine::UpdateAmp(CTrackerVoice& voice) {
    const CWaveHead* wave = hostCallbacks->LookupWave(voice.wave);
    if (voice.fadeLeft != 0) return;
    if (wave != nullptr) {
        float base = voice.volume * wave->volume * (1.0f / 128.0f);
        if (!std::isfinite(base)) base = 0.0f;
        voice.prevAmp = voice.state.amplitude;
        voice.targetAmp = base;
        if (voice.envPoint >= 0) {
            voice.targetAmp = voice.envValue * base;
            voice.ampStep = voice.held ? 0.0f
                                       : ((voice.envValue + voice.envDelta) * base - voice.envValue * base) /
                                             static_cast<float>(samplesPerSubtick);
        }
    }
    voice.ampFresh = true;
    if (voice.state.amplitude == AmplitudeNotRendered) {
        voice.rampLeft = 0;
    } else if (std::fabs(voice.prevAmp - voice.targetAmp) > 0.004f) {
        voice.rampLeft = rampLength;
        // The envelope's change for the subtick is made after the ramp.
        if (samplesPerSubtick > rampLength)
            voice.ampStep *= static_cast<float>(samplesPerSubtick / (samplesPerSubtick - rampLength));
    }
}

}  // namespace tracker
