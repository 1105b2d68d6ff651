// What the conversion follows of a module while it converts it, so that
// the tracker hears what the module means without the tracker's own rules
// changing: each channel's volume, instrument and effect memories as the
// module keeps them, what the tracker's voice of the channel holds, and the
// row's ticks and the master's tempo.
#pragma once

#include "core/MasterTempo.h"
#include "core/convert/ChannelPitch.h"

#include <vector>

namespace m2quom {

// The module's volumes end at 64.
constexpr int kModuleFullVolume = 64;

struct ModuleChannel {
    // The module: its current instrument (1-based, 0 none yet) and volume.
    int instrument = 0;
    int volume = kModuleFullVolume;
    // The tracker's voice: the machine it plays on, its wave, its volume
    // byte (-1 not known), and whether a note of it sounds.
    int machine = -1, track = 0;
    int voiceWave = -1;
    int trackerVolume = -1;
    bool sounding = false;
    // Where the module's pitch and the tracker's have got to, and the
    // sample of its instrument the note plays (an XM's key map chooses).
    ChannelPitch pitch;
    int sample = 0;
    // Effect memories: a parameter 0 goes on with the last one.
    int tonePortaSpeed = 0;
    int vibrato = 0;
    int volumeSlide = 0, portaUp = 0, portaDown = 0, fineVolumeUp = 0, fineVolumeDown = 0;
    int sampleOffset = 0;
    int retrig = 0;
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
    // The tracker's subdivision of the row: the speed, at most 15. Past
    // speed 15 a row with a note delay or cut may be divided otherwise, so
    // that they land on the module's ticks; the tracker then holds that
    // until the next row gives it its own.
    int rowSubdiv = 6;
    bool subdivApart = false;
    bool rowTempo = false;
    // The row before was held longer by a pattern delay.
    bool delayedBefore = false;
    // An XM's global volume (0..64) and its slide's last parameter.
    int globalVolume = kModuleFullVolume;
    int globalSlide = 0;
};

// The tracker's volume byte for a module volume: a module's wave plays at
// full volume, so 128 is the module's 64 whatever the sample's default
// volume (that only sets the channel's volume at an instrument number).
int trackerLevel(int volume);

// Module ticks that a row's slides move per tracker subtick that moves
// them: a module slides at every tick of a row but its first, the tracker
// at every subtick but the first, and it divides a row into rowSubdiv (at
// most 15). A pattern delay repeats the module's ticks.
double slideTicksPerSubtick(int rowSpeed, int rowDelay, int rowSubdiv);

// The tracker's subtick of a row that a note delay or cut of the module's
// tick `tick` lands on.
int trackerSubtick(const ModulePlay& play, int tick);

// The tracker's volume slide data for a module slide of perTick volume
// units a tick, before it is made a data byte (see dataByte).
double volumeSlideData(int perTick, double ticksPerSubtick);

} // namespace m2quom
