// One cell of a module channel as the tracker must hear it. The module
// keeps a channel's volume from note to note, sets it from an instrument
// number also without a note, remembers its tone portamento speed, and
// measures volume on its own 0..64 scale and pitch slides in its own
// periods; the tracker starts each note at full volume, ignores a wave
// without a note, and measures volume against the wave's volume and slides
// on its own period scale. The conversion follows each channel's volume,
// instrument and memories and writes the bytes that bridge the two.
#pragma once

#include "core/convert/ConvModel.h"
#include "core/convert/RowTiming.h"

#include <cstdint>

namespace m2quom {

struct TrackerBytes {
    std::uint8_t note = 0, wave = 0, volume = 0xFF, effect = 0, data = 0;
};

// The channel at the cursors takes the cell (the module's tick 0 and the
// row's slides); `out` comes with the translation's note, wave and the
// effects the channel leaves alone, and leaves with its volume and the
// volume and pitch effects.
void follow_cell(Conversion& conv, const RowCell& cell, TrackerBytes& out);

// An empty cell: when the tracker's voice has come apart from the module's
// volume (a slide the tracker could not follow to the end, the volume half
// of 5xy and 6xy), stores the volume byte that brings it back.
void keep_channel_volume(Conversion& conv);

// An empty cell: where a slide that the tracker could not follow has ended
// in the module and the voice is still away from the module's pitch, the
// tracker slides on toward it (after keep_channel_volume, whose volume it
// keeps).
void keep_channel_pitch(Conversion& conv);

} // namespace m2quom
