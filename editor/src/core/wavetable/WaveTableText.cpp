/*
 * Formats and parses the wave table window's texts and holds its value rules as plain functions
 * with no state. Notes are bytes with the octave in the high nibble and the semitone 1..12 in the
 * low one, and NoteNames gives two characters per semitone for both NoteText and ParseRootNote.
 * The slider maps a volume's decibels linearly onto 0..SliderMax.
 */
#include "core/wavetable/WaveTableText.h"

#include "core/DecimalText.h"

#include <quom/MachineInterface.h>

#include <cmath>
#include <cstdio>

namespace wavetable {

namespace {

constexpr const char NoteNames[] = "C-C#D-D#E-F-F#G-G#A-A#B-";

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string SlotEntryText(int slot, std::string_view name)
{
    char number[8];
    // The number is 1-based and kept to two hex digits, e.g. slot 0 gives "01. " and slot 199
    // gives "C8. ".
    std::snprintf(number, sizeof number, "%02X. ", (slot + 1) & 0xFF);
    return number + std::string(name);
}

std::string NoteText(int note)
{
    // For example 0x41: semitone 1 gives "C-" and octave 4 gives "C-4"; 0x91 gives "C-9".
    int semitone = note & 0x0F;
    if (semitone < 1 || semitone > 12)
        return "?";
    std::string text(NoteNames + 2 * (semitone - 1), 2);
    text += static_cast<char>('0' + ((note >> 4) & 0x0F) % 10);
    return text;
}

std::string LevelColumnText(const CWaveLayer& layer, int column)
{
    switch (column) {
    case 0:
        return NoteText(layer.rootNote);
    case 1:
        return std::to_string(layer.sampleCount);
    case 2:
        return std::to_string(layer.samplesPerSecond);
    case 3:
        return std::to_string(layer.loopStart);
    case 4:
        return std::to_string(layer.loopEnd);
    default:
        return {};
    }
}

std::string NoPreviewText(std::string_view machine)
{
    return "Sorry, " + std::string(machine) + " doesn't support wave playing.";
}

int SliderForVolume(float volume)
{
    // log10 of 0, of a negative volume or of NaN has no slider position.
    if (!(volume > 0.0f))
        return 0;
    // A volume of 1.0 is 0 dB: (0 + 48) * 16384 / 72 = 10922.67, truncated to 10922.
    double position = (20.0 * std::log10(static_cast<double>(volume)) - SliderLowDb) * SliderMax / SliderRangeDb;
    if (!(position > 0.0))
        return 0;
    if (position >= SliderMax)
        return SliderMax;
    return static_cast<int>(position);
}

float VolumeForSlider(int position)
{
    // Position 10922 gives about -0.003 dB, a volume just under 1.0, so the truncation makes the
    // round trip inexact.
    double db = static_cast<double>(position) * SliderRangeDb / SliderMax + SliderLowDb;
    return static_cast<float>(std::pow(10.0, db / 20.0));
}

int EditNumber(std::string_view text) { return ReadDecimal(text).value; }

int ClampRate(int rate) { return rate < MinRate || rate > MaxRate ? MaxRate : rate; }

int ClampLoopBegin(int begin, int loopEnd)
{
    if (begin < 0)
        begin = 0;
    // For example begin 500 with loop end 300 becomes 299; a loop end of 0 gives -1, which the
    // last line turns into 0.
    if (begin >= loopEnd)
        begin = loopEnd - 1;
    return begin < 0 ? 0 : begin;
}

int ClampLoopEnd(int end, int loopBegin) { return end <= loopBegin ? loopBegin + 1 : end; }

std::optional<int> ParseRootNote(std::string_view text)
{
    if (text.size() < 3 || text[2] < '0' || text[2] > '9')
        return std::nullopt;
    for (int i = 0; i < 12; ++i)
        if (Upper(text[0]) == NoteNames[2 * i] && Upper(text[1]) == NoteNames[2 * i + 1])
            return (text[2] - '0') * 16 + i + 1;
    return std::nullopt;
}

}  // namespace wavetable
