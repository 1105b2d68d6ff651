/*
 * Provides the value arithmetic of the pattern block operations. It covers a linear congruential
 * generator for randomising, tests for a missing value by parameter type, and conversion between
 * note bytes and semitones. Transposed, random and interpolated values are built on these, and
 * most are clamped to the parameter's range.
 */
#include "core/pattern/BlockValues.h"

#include <algorithm>
#include <cmath>

double CBlockRandom::Next()
{
    // The product is taken in 64 bits and masked to 31 bits, so the state stays in 0..2^31-1.
    state = static_cast<uint32_t>((static_cast<uint64_t>(state) * 1103515245u + 12345u) & 0x7FFFFFFFu);
    return static_cast<double>(state) / 2147483647.0;
}

bool IsMissingValue(const CParamDesc& desc, int value)
{
    switch (desc.type) {
    case ParamTypeNote: return value == NoteNone || value == NoteOff;
    case ParamTypeSwitch: return value == SwitchNoValue;
    case ParamTypeByte: return value == (desc.noValue & 0xFF);
    case ParamTypeWord: return value == (desc.noValue & 0xFFFF);
    // Unknown types count as missing, so TransposedValue leaves them unchanged and
    // InterpolatedValues gives nothing for them.
    default: return true;
    }
}

// The high nibble is the octave and the low nibble the semitone counted from 1. For example, 0x31
// gives 36 and 0x3C gives 47, and SemitonesToNote(47) gives 0x3C again.
int NoteToSemitones(int note) { return (note >> 4) * 12 + (note & 0x0F) - 1; }

// Division and remainder truncate toward zero: one semitone below C-0
// gives 0, which the parameter's minimum lifts again.
int SemitonesToNote(int semitones) { return (semitones / 12) * 16 + semitones % 12 + 1; }

int TransposedValue(const CParamDesc& desc, int value, int step)
{
    if (IsMissingValue(desc, value))
        return value;
    switch (desc.type) {
    case ParamTypeNote:
        return std::clamp(SemitonesToNote(NoteToSemitones(value) + step), desc.minValue, desc.maxValue);
    // Switches are clamped to 0..1 whatever the description's range says.
    case ParamTypeSwitch: return std::clamp(value + step, 0, 1);
    case ParamTypeByte:
    case ParamTypeWord: return std::clamp(value + step, desc.minValue, desc.maxValue);
    default: return value;
    }
}

int RandomValue(const CParamDesc& desc, int value, CBlockRandom& random)
{
    double r = random.Next();
    switch (desc.type) {
    case ParamTypeNote: {
        // r * 120 covers semitones 0..120. Since r can be exactly 1, 120 is possible, and the
        // clamp bounds the note it gives.
        int x = static_cast<int>(r * 120.0);
        return std::clamp(SemitonesToNote(x), desc.minValue, desc.maxValue);
    }
    case ParamTypeSwitch: return r <= 0.5 ? 0 : 1;
    case ParamTypeByte:
    case ParamTypeWord: {
        double span = static_cast<double>(desc.maxValue) - desc.minValue + 1.0;
        // span counts both ends, so every value gets an equal share. When r is 1 the result would
        // be maxValue + 1, and min brings it back.
        return std::min(desc.minValue + static_cast<int>(span * r), desc.maxValue);
    }
    default: return value;
    }
}

std::vector<int> InterpolatedValues(const CParamDesc& desc, int a, int b, int rows)
{
    std::vector<int> values;
    bool known = desc.type == ParamTypeNote || desc.type == ParamTypeSwitch || desc.type == ParamTypeByte ||
                 desc.type == ParamTypeWord;
    if (rows < 2 || !known || IsMissingValue(desc, a) || IsMissingValue(desc, b))
        return values;
    if (desc.type == ParamTypeNote) {
        a = NoteToSemitones(a);
        // Notes are interpolated in semitones, so steps cross octaves without landing on note
        // bytes between them.
        b = NoteToSemitones(b);
    }
    // For example, a 0, b 10 and rows 4 give a step of 2.5. Rows 1..3 then get trunc(3.75) = 3,
    // trunc(6.25) = 6 and trunc(8.75) = 8.
    const double step = static_cast<double>(b - a) / rows;
    for (int k = 1; k < rows; ++k) {
        int x = static_cast<int>(std::trunc(a + (k + 0.5) * step));
        values.push_back(desc.type == ParamTypeNote ? SemitonesToNote(x) : x);
    }
    return values;
}
