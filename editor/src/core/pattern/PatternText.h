// The texts of pattern values: what a cell shows and what the status bar
// says of it.
#pragma once

#include <quom/MachineInterface.h>

#include <optional>
#include <string>

namespace patterntext {

// A note byte as three characters, "C-4", "F#2". A semitone outside 1..12
// (no note byte the editor writes, but one a file or a plug-in may hold)
// shows "??" with its octave; an octave above 9 shows as a hex digit.
std::string NoteName(int value);

// The cell text of a value, with its trailing blank ("C-4 ", ".. ", "1F ").
std::string FormatValue(const CParamDesc& desc, int value);

// The longest cell text, a word's four digits and the blank.
inline constexpr int MaxValueChars = 5;

// FormatValue's text written into text (MaxValueChars at least), for a
// painter that must not build a string per cell; returns its length.
int WriteValue(const CParamDesc& desc, int value, char* text);

// The value as a number for the status bar and the plug-in's value text: a
// switch below 255, a byte or word other than its no-value; notes and
// missing values have none.
std::optional<int> ValueAsNumber(const CParamDesc& desc, int value);

// The status bar's value text: the note text ("C#4", "note off", empty for
// none), or "%02X (%d)" / "%04X (%d)"; then a blank and pluginText when
// there is one.
std::string DescribeValue(const CParamDesc& desc, int value, const char* pluginText);

// "Row %d" or "Row %d, Track %d" (track < 0: none).
std::string RowText(int row, int track);

}  // namespace patterntext
