// The 29 note keys of the pattern editor, by key position (set-1 scan code),
// so that the same places play the same notes on every layout: the lower
// letter row is the base octave from C (Z), the upper letter row with the
// digits above it the next octave from C (Q), and I, 9, O, 0, P the first
// five semitones of the octave after that.
#pragma once

namespace notekeys {

inline constexpr int Count = 29;

// The key index 0..28 of a scan code; -1 for a key that plays no note.
int IndexOf(int scanCode);
// The scan code of a key index.
int ScanCodeOf(int index);

// The note byte a key index gives in a base octave: octave * 16 + semitone
// (1 = C), B-9 when the octave would exceed 9.
int NoteFor(int index, int baseOctave);

}  // namespace notekeys
