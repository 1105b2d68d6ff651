/*
 * Turns pattern cell values into text, both for the grid and for the status bar. WriteValue does
 * the formatting into a caller's buffer, FormatValue wraps it in a string, and DescribeValue
 * builds the longer status text on top of ValueAsNumber.
 */
#include "core/pattern/PatternText.h"

#include <cstdio>

namespace patterntext {

namespace {

// This holds two characters per semitone, from C- for semitone 1 up to B- for semitone 12.
constexpr char NoteNames[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
constexpr char HexDigits[] = "0123456789ABCDEF";

}  // namespace

std::string NoteName(int value)
{
    // The low nibble is the semitone and the high nibble is the octave; for example, 0x41 gives
    // "C-" and then "4", which is "C-4".
    int semitone = value & 0x0F;
    int octave = (value >> 4) & 0x0F;
    std::string name = semitone >= 1 && semitone <= 12 ? std::string(NoteNames + 2 * (semitone - 1), 2) : "??";
    return name + HexDigits[octave];
}

int WriteValue(const CParamDesc& desc, int value, char* text)
{
    // Copies the text without its terminator and returns its length.
    auto put = [text](const char* s) {
        int n = 0;
        for (; s[n]; ++n)
            text[n] = s[n];
        return n;
    };
    // Writes the digits from right to left and then a trailing blank; for example, 0x1F with 2
    // digits gives "1F " and returns 3.
    auto hex = [text](unsigned v, int digits) {
        for (int i = digits - 1; i >= 0; --i, v >>= 4)
            text[i] = HexDigits[v & 0x0F];
        text[digits] = ' ';
        return digits + 1;
    };
    switch (desc.type) {
    case ParamTypeNote: {
        if (value == NoteNone)
            return put("... ");
        if (value == NoteOff)
            return put("off ");
        int semitone = value & 0x0F;
        if (semitone >= 1 && semitone <= 12) {
            text[0] = NoteNames[2 * (semitone - 1)];
            text[1] = NoteNames[2 * (semitone - 1) + 1];
        } else {
            text[0] = text[1] = '?';
        }
        text[2] = HexDigits[(value >> 4) & 0x0F];
        text[3] = ' ';
        return 4;
    }
    case ParamTypeSwitch:
        if (value == SwitchNoValue)
            return put(". ");
        return put(value == 0 ? "0 " : value == 1 ? "1 " : "? ");
    case ParamTypeByte: return value == desc.noValue ? put(".. ") : hex(static_cast<unsigned>(value) & 0xFF, 2);
    case ParamTypeWord: return value == desc.noValue ? put(".... ") : hex(static_cast<unsigned>(value) & 0xFFFF, 4);
    // Types the editor does not show write nothing and have length 0.
    default: return 0;
    }
}

std::string FormatValue(const CParamDesc& desc, int value)
{
    // The buffer needs MaxValueChars, because the longest text written is a word's four digits and
    // a blank.
    char text[MaxValueChars];
    return std::string(text, static_cast<size_t>(WriteValue(desc, value, text)));
}

std::optional<int> ValueAsNumber(const CParamDesc& desc, int value)
{
    switch (desc.type) {
    case ParamTypeSwitch:
        if (value < SwitchNoValue)
            return value;
        return std::nullopt;
    case ParamTypeByte:
    case ParamTypeWord:
        // A negative value also counts as having no number.
        if (value != desc.noValue && value >= 0)
            return value;
        return std::nullopt;
    default: return std::nullopt;
    }
}

std::string DescribeValue(const CParamDesc& desc, int value, const char* pluginText)
{
    std::string text;
    if (desc.type == ParamTypeNote) {
        if (value == NoteOff)
            text = "note off";
        else if (value != NoteNone)
            text = NoteName(value);
    } else if (std::optional<int> number = ValueAsNumber(desc, value)) {
        char buffer[32];
        // Values under 256 use two hex digits and larger ones use four; for example, 0x1F gives
        // "1F (31)" and 300 gives "012C (300)".
        std::snprintf(buffer, sizeof buffer, *number < 256 ? "%02X (%d)" : "%04X (%d)", *number, *number);
        text = buffer;
    }
    // The blank is added even when the value gave no text, so an empty note followed by plug-in
    // text begins with a blank.
    if (pluginText) {
        text += ' ';
        text += pluginText;
    }
    return text;
}

std::string RowText(int row, int track)
{
    // For example, row 3 with no track gives "Row 3", and with track 2 gives "Row 3, Track 2".
    return track < 0 ? "Row " + std::to_string(row) : "Row " + std::to_string(row) + ", Track " + std::to_string(track);
}

}  // namespace patterntext
