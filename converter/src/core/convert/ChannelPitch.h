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
    // tracker's fastest, stopped at the module's limit, catching up).
    bool scaled = true;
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

// The tracker's vibrato swings around the note's period and leaves the
// voice there, wherever a slide had taken it.
void vibrato_returns(ChannelPitch& pitch);

// Module units a tick of a slide parameter in that table.
int slide_step(PitchTable table, int parameter);

} // namespace m2quom
