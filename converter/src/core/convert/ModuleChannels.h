// What the conversion follows of a module while it converts it, so that
// the tracker hears what the module means without the tracker's own rules
// changing: each channel's volume, instrument and effect memories as the
// module keeps them, what the tracker's voice of the channel holds, and the
// row's ticks and the master's tempo.
#pragma once

#include "core/MasterTempo.h"

#include <vector>

namespace m2quom {

// The module's volumes end at 64.
constexpr int kModuleFullVolume = 64;

struct ModuleChannel {
    // The module: its current instrument (1-based, 0 none yet) and volume.
    int instrument = 0;
    int volume = kModuleFullVolume;
    // The tracker's voice: the machine it plays on, its wave and the default
    // volume of that wave's sample, its volume byte (-1 not known), and
    // whether a note of it sounds.
    int machine = -1, track = 0;
    int voiceWave = -1;
    int voiceSampleVolume = kModuleFullVolume;
    int trackerVolume = -1;
    bool sounding = false;
    // The pitch last started or aimed at (an XM note, a MOD period): an
    // XM's linear frequency table measures its slides in semitones from it.
    int note = 49;
    // Effect memories: a parameter 0 goes on with the last one.
    int tonePortaSpeed = 0;
    int vibrato = 0;
    int volumeSlide = 0, portaUp = 0, portaDown = 0, fineVolumeUp = 0, fineVolumeDown = 0;
};

struct ModulePlay {
    std::vector<ModuleChannel> channels;
    PaceKeeper pace;
    // The pair the master holds after the rows converted so far.
    MasterTempo master;
    // The row being converted: its ticks (the speed after its own speed
    // command), the rows' time a pattern delay adds, and whether it holds a
    // speed or tempo command.
    int rowSpeed = 6;
    int rowDelay = 0;
    bool rowTempo = false;
    // The row before was held longer by a pattern delay.
    bool delayedBefore = false;
};

// The tracker's volume byte for a module volume on a sample of that default
// volume: the tracker scales by the wave's volume, 128 plays the sample at
// its default.
int trackerLevel(int volume, int sampleVolume);

// Module ticks that a row's slides move per tracker subtick that moves
// them: a module slides at every tick of a row but its first, the tracker
// at every subtick but the first, and it divides a row into at most 15.
// A pattern delay repeats the module's ticks.
double slideTicksPerSubtick(int rowSpeed, int rowDelay);

// The tracker's volume slide data for a module slide of perTick volume
// units a tick on a sample of that default volume.
int volumeSlideData(int perTick, int sampleVolume, double ticksPerSubtick);

// How the module measures a pitch slide: a MOD in Amiga periods, an XM in
// its Amiga table (four units to a MOD period, on the tracker's own scale)
// or in its linear table (1/16 semitone a parameter step).
enum class PitchTable { ModAmiga, XmAmiga, XmLinear };

// Which way a pitch slide goes: its period up (pitch down), down (pitch
// up), or toward a target either way.
enum class SlideWay { PeriodUp, PeriodDown, Toward };

// The tracker period of an XM note on a sample of that relative note and
// finetune (1/128 semitone).
double xmTrackerPeriod(int note, int relativeNote, int finetune);

// The tracker's portamento data (a quarter of a period a subtick per step)
// for a module slide of parameter a tick, near the tracker period given.
int pitchSlideData(PitchTable table, int parameter, SlideWay way, double trackerPeriod, double ticksPerSubtick);

} // namespace m2quom
