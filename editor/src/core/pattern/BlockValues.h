// The values the pattern editor's block operations compute, by parameter
// type: one value transposed or drawn at random, and the rows between two
// marked values. Plain functions over a parameter's description; the
// random generator is the editor's, never reseeded while the program runs,
// so the same randomisations give the same values in every run.
#pragma once

#include <quom/MachineInterface.h>

#include <cstdint>
#include <vector>

class CBlockRandom {
public:
    static constexpr uint32_t InitialState = 381296920;

    // Advances the 31-bit state, then gives state / (2^31 - 1): 0..1 inclusive.
    double Next();
    uint32_t State() const { return state; }

private:
    uint32_t state = InitialState;
};

// Whether a value is its parameter's "nothing here": no note or a note off,
// a switch's 255, a byte's or word's noValue (as wide as the type).
bool IsMissingValue(const CParamDesc& desc, int value);

// A note byte as a semitone number (octave * 12 + semitone - 1) and back.
int NoteToSemitones(int note);
int SemitonesToNote(int semitones);

// The value step semitones or units on, within the parameter's range; a
// missing value and a type the host does not know stay as they are.
int TransposedValue(const CParamDesc& desc, int value, int step);
// A value drawn from the generator (which advances for every type), within
// the parameter's range; a type the host does not know keeps the value.
int RandomValue(const CParamDesc& desc, int value, CBlockRandom& random);
// The values of the rows between a (the first mark's row) and b (the last
// mark's row, rows rows further on): row k of 1..rows-1 gets
// a + (k + 0.5) * (b - a) / rows, truncated toward zero. Empty when fewer
// than one row lies between or either end is missing.
std::vector<int> InterpolatedValues(const CParamDesc& desc, int a, int b, int rows);
