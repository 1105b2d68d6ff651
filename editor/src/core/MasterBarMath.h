// The numbers behind the master bar and the time bar: the volume slider's
// law, the tempo edits, the level meters and the time texts.
#pragma once

#include <string>
#include <string_view>

inline constexpr int MasterSliderMax = 1024;

// Linear master gain for an attenuation v = 1024 - slider position:
// -0.078125 dB per step, silence at 1024.
float MasterAmpForAttenuation(int v);
// The master's Volume parameter for an attenuation (16 per step).
inline int MasterVolumeForAttenuation(int v) { return 16 * v; }

// A tempo edit's text: its leading decimal digits (none gives 0), then
// brought into lo..hi.
int ParseTempoText(std::string_view text, int lo, int hi);

// Where a level meter of width w changes colour for a peak on the 16-bit
// scale: filled up to fill, green up to green, yellow up to yellow, red
// beyond, black from fill to the right edge.
struct MeterLayout {
    int fill;
    int green;
    int yellow;
};
MeterLayout LayoutLevelMeter(int width, int peak);

// "Label h:mm:ss:t " for a time in minutes.
std::string FormatTime(std::string_view label, float minutes);
