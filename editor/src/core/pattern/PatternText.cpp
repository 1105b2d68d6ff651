#include "core/pattern/PatternText.h"

#include <cstdio>

namespace patterntext {

namespace {

constexpr char NoteNames[] = "C-C#D-D#E-F-F#G-G#A-A#B-";
constexpr char HexDigits[] = "0123456789ABCDEF";

std::string Hex(int value, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

}  // namespace

std::string NoteName(int value)
{
    int semitone = value & 0x0F;
    int octave = (value >> 4) & 0x0F;
    std::string name = semitone >= 1 && semitone <= 12 ? std::string(NoteNames + 2 * (semitone - 1), 2) : "??";
    return name + HexDigits[octave];
}

std::string FormatValue(const CParamDesc& desc, int value)
{
    switch (desc.type) {
    case ParamTypeNote:
        if (value == NoteNone)
            return "... ";
        if (value == NoteOff)
            return "off ";
        return NoteName(value) + " ";
    case ParamTypeSwitch:
        if (value == SwitchNoValue)
            return ". ";
        return value == 0 || value == 1 ? std::string(1, static_cast<char>('0' + value)) + " " : "? ";
    case ParamTypeByte: return value == desc.noValue ? ".. " : Hex(value & 0xFF, 2) + " ";
    case ParamTypeWord: return value == desc.noValue ? ".... " : Hex(value & 0xFFFF, 4) + " ";
    default: return {};
    }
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
        std::snprintf(buffer, sizeof buffer, *number < 256 ? "%02X (%d)" : "%04X (%d)", *number, *number);
        text = buffer;
    }
    if (pluginText) {
        text += ' ';
        text += pluginText;
    }
    return text;
}

std::string RowText(int row, int track)
{
    return track < 0 ? "Row " + std::to_string(row) : "Row " + std::to_string(row) + ", Track " + std::to_string(track);
}

}  // namespace patterntext
