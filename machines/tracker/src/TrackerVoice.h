// One voice of the tracker: a note playing one wave, with its pitch,
// envelope and amplitude state. Copied whole into a fade slot.
#pragma once

#include <sigkit/sigkit.h>

#include <cstdint>
#include <type_traits>

namespace tracker {

// A state amplitude of exactly this value marks a note that has started and
// has not been rendered yet: it gets no click ramp into it.
constexpr float AmplitudeNotRendered = -1.0f;
// envSubticksLeft at the envelope's last point.
constexpr int EnvelopeAtLastPoint = 0x7FFFFFFF;

struct CTrackerVoice {
    double basePeriod;      // period of the note as it started: the vibrato's centre
    double period;          // current period, moved by portamento and vibrato
    double targetPeriod;    // tone-portamento target, 0 until one is set
    double slowestPeriod;   // period of the lowest note (C-0) on the note's layer, 0 before a note
    CResamplerState state;  // position, fraction, amplitude, active
    int note;
    int wave;               // 1..200, 0 none
    int step;               // whole source samples per output sample
    int stepFraction;       // fraction of the step, 24 bits
    int volume;             // 0..254, 128 unity
    int retrigCount;
    int vibratoPos;         // kept within 0..63: mod 32 and bit 5 are what count
    int envPoint;           // -1: no envelope
    float envX;
    int envSubticksLeft;
    float envValue;
    float envDelta;
    float ampStep;          // amplitude change per sample inside an envelope segment
    int detune;             // 0..255
    bool released;          // a note off has been seen
    bool held;              // the envelope stands at a sustain point
    bool delayPending;      // paused by a note delay of this tick, to be woken
    bool ampFresh;          // targetAmp was set for a new subtick, not yet rendered
    float prevAmp;
    float targetAmp;
    int rampLeft;           // samples left in the click ramp
    int fadeLeft;           // samples left in the fade of a fade copy; 0 not fading

    bool Active() const { return state.active != 0; }
    void Silence() {
        state.active = 0;
        fadeLeft = 0;
        rampLeft = 0;
        delayPending = false;
    }
};

static_assert(std::is_trivially_copyable_v<CTrackerVoice>, "voices are copied whole");

}  // namespace tracker
