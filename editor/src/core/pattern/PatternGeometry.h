// The pattern grid's fixed geometry and colours, and what the editor knows
// of each parameter type. Pixels are client coordinates; text sits in cells
// of a fixed-pitch font, 8 pixels wide and 15 high.
#pragma once

#include <params/ValueRow.h>

#include <quom/MachineInterface.h>

#include <cstdint>

namespace patterngrid {

inline constexpr int CharWidth = 8;
inline constexpr int RowHeight = 15;
// The first grid line; the header line above it holds the track numbers.
inline constexpr int GridTop = 16;
inline constexpr int HeaderHeight = 15;
// Row numbers left of the separator, values right of GridLeft.
inline constexpr int RowNumberChars = 5;
inline constexpr int SeparatorX = 48;
inline constexpr int SeparatorY = 15;
inline constexpr int GridLeft = 52;
inline constexpr int PlayBandHeight = 3;
// The smallest play band y that still shows the playing row (it is at or
// below the top row).
inline constexpr int PlayBandMinY = 13;

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb Background{218, 214, 201};
inline constexpr Rgb BeatRow{189, 181, 159};
inline constexpr Rgb BarRow{159, 147, 115};
inline constexpr Rgb Selected{247, 247, 244};
inline constexpr Rgb Text{48, 48, 33};

// Bar rows (every 16th) win over beat rows (every 4th); by pattern row.
constexpr Rgb RowColour(int row)
{
    return row % 16 == 0 ? BarRow : row % 4 == 0 ? BeatRow : Background;
}

// Characters of a value's text, with its trailing blank; 0 for a type the
// editor does not show (the host gives it no bytes either).
constexpr int TextWidth(int type) { return ParamTextWidth(type); }

// Digits the cursor visits: a note's name and its octave, one for a switch,
// the hex digits of a byte or word; one resting place for another type.
constexpr int Digits(int type)
{
    switch (type) {
    case ParamTypeNote: return 2;
    case ParamTypeSwitch: return 1;
    case ParamTypeByte: return 2;
    case ParamTypeWord: return 4;
    default: return 1;
    }
}

// Character offset of a digit within its value's text: a note's octave
// figure follows the two characters of its name.
constexpr int DigitOffset(int type, int digit) { return type == ParamTypeNote && digit == 1 ? 2 : digit; }

// Pixel rectangle, right and bottom exclusive.
struct PixelRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const PixelRect&) const = default;
};

constexpr int LineY(int line) { return GridTop + RowHeight * line; }
constexpr int CharX(int chars) { return GridLeft + CharWidth * chars; }

}  // namespace patterngrid
