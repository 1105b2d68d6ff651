// The pitch of one module channel as the module moves it and as the
// tracker's voice follows it. The tracker slides its own periods by a
// quarter of the data byte a subtick; the module slides its periods (MOD,
// an XM's Amiga table) or its linear pitch (an XM's linear table) a tick at
// a time, stops at its limits, and may slide faster than the tracker's
// fastest. Following both lets each row's data bring the tracker to where
// the module's pitch is at the row's end.
#pragma once

namespace m2quom {

// How the module measures a pitch: a MOD in Amiga periods, an XM in its
// Amiga table (the tracker's own periods) or in its linear table (64 units
// a semitone, higher units lower pitches).
enum class PitchTable { ModAmiga, XmAmiga, XmLinear };

// Which way a pitch slide goes: its period up (pitch down), down (pitch
// up), or toward the tone portamento's target.
enum class SlideWay { PeriodUp, PeriodDown, Toward };

// What a channel's pitches are measured against: the table, the semitones
// the conversion transposes by, and the XM sample's relative note and
// finetune (1/128 semitone).
struct PitchScale {
    PitchTable table = PitchTable::ModAmiga;
    int transpose = 0;
    int relativeNote = 0;
    int finetune = 0;
};

struct ChannelPitch {
    // The module's pitch in its table's units and its tone portamento
    // target; 0 where the channel has none.
    double module = 0.0, target = 0.0;
    // The tracker voice's period, its note's period (the centre its vibrato
    // goes back to) and the tone portamento target it holds; 0 not known.
    double tracker = 0.0, trackerNote = 0.0, trackerTarget = 0.0;
    // Every slide since the note was the module's rate scaled to the
    // tracker's: false once one had to be written otherwise (capped at the
    // tracker's fastest, stopped at the module's limit, catching up, or the
    // voice left off its note's period by a vibrato).
    bool scaled = true;
    // The tracker's vibrato position in the voice's note (0 at its start).
    int trackerVibrato = 0;
};

// One row's slide: module units a tick (the parameter as the table counts
// it), the module's ticks that slide and the tracker's subticks that do.
struct RowSlide {
    SlideWay way = SlideWay::PeriodDown;
    int step = 0;
    int moduleTicks = 0;
    int subticks = 0;
};

struct SlideData {
    int data = 0;
    // The tracker's fastest could not keep up with the module.
    bool capped = false;
    // A tone portamento the module ends within the row and the tracker
    // could not: the note itself would be nearer.
    bool noteNearer = false;
};

// A note starts (an XM note 1..96, a MOD period): both pitches are its.
void start_note(ChannelPitch& pitch, const PitchScale& scale, int note);

// A tone portamento's note: where both pitches go.
void aim_at(ChannelPitch& pitch, const PitchScale& scale, int note);

// The tracker's data for the row's slide; moves both pitches to the row's end.
SlideData slide_row(ChannelPitch& pitch, const PitchScale& scale, const RowSlide& row);

// The tracker's vibrato data for the module's vibrato xy on a row: its
// speed so that the voice goes through the cycle as many times a row as the
// module (the module moves at every tick but the row's first, the tracker
// at each of its subticks and the tick), its depth so that it swings as far
// around the pitch as the module (the module by S x depth / 128 of a MOD's
// periods, / 32 of an XM's, the tracker by S x depth / 64 of its own).
int vibrato_data(const ChannelPitch& pitch, const PitchScale& scale, int parameter, const RowSlide& row);

// Whether the tracker's vibrato would swing around the module's pitch: the
// tracker's swings around its note's period, wherever a slide had taken the
// voice, the module's around the pitch the slide reached.
bool vibrato_centred(const ChannelPitch& pitch, const PitchScale& scale);

// The module's note (an XM note 1..96, a MOD period) the tracker plays
// within an eighth of a semitone of the module's pitch; 0 where there is none.
int note_at_module_pitch(const ChannelPitch& pitch, const PitchScale& scale);

// The tracker starts that note where the module goes on at its own pitch.
void restart_at(ChannelPitch& pitch, const PitchScale& scale, int note);

// One row of the tracker's vibrato with that data on `calls` ticks and
// subticks: it swings around the note's period and leaves the voice at its
// last swing.
void vibrato_row(ChannelPitch& pitch, int data, int calls);

// Where a slide the tracker could not follow has ended in the module and
// the voice is still away from the module's pitch: the slide that brings it
// there, or as near as the tracker's fastest goes in the row (data 0 none).
SlideData catch_up(ChannelPitch& pitch, const PitchScale& scale, int subticks, SlideWay& way);

// Module units a tick of a slide parameter in that table.
int slide_step(PitchTable table, int parameter);

} // namespace m2quom
