// The wave table window's texts, value rules and the volume slider's scale,
// as plain functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

struct CWaveLayer;

namespace wavetable {

inline constexpr int SliderMax = 16384;
inline constexpr int SliderLine = 64;
inline constexpr int SliderPage = 256;
// The slider spans -48 dB .. +24 dB.
inline constexpr double SliderLowDb = -48.0;
inline constexpr double SliderRangeDb = 72.0;
inline constexpr int MinRate = 11025;
inline constexpr int MaxRate = 44100;
// The most samples a level grows to when its loop end is moved past it.
inline constexpr int MaxExpandedSamples = 1 << 24;

inline constexpr const char* FormatItem = "PCM 16bit (1:1)";
inline constexpr const char* NoMachineItem = "<none>";
inline constexpr const char* LevelColumns[] = {"Root", "Length", "Rate", "Loop Begin", "Loop End"};
inline constexpr int LevelColumnWidths[] = {40, 50, 50, 70, 70};

inline constexpr const char* ExpandQuestion = "LoopEnd beyond end of wave. Do you want to expand the wave?";
inline constexpr const char* ExpandCaption = "Vira!";
inline constexpr const char* RenameTitle = "Rename Wave";
inline constexpr const char* ImportFilter = "Microsoft PCM Waves (*.wav *.WAV)";
inline constexpr const char* ExportFilter = "Quom Wave File (*.qvf)";
inline constexpr const char* StartPlayWaveFailed = "g_StartPlayWave failed";
inline constexpr int ImportRootNote = 0x91;  // C-9: after every level of the wave
inline constexpr int PreviewNote = 0x41;

// "%02X. %s": the slot's number 1..200 and the wave's name.
std::string SlotEntryText(int slot, std::string_view name);
// "C-4": two characters of the semitone (low nibble 1..12) and the octave
// digit (high nibble); "?" for a semitone outside 1..12.
std::string NoteText(int note);
// The level list's five columns: root, length, rate, loop begin, loop end.
std::string LevelColumnText(const CWaveLayer& layer, int column);
// "Sorry, <name> doesn't support wave playing."
std::string NoPreviewText(std::string_view machine);

// trunc((20 log10(volume) + 48) * 16384 / 72) in 0..16384; a volume of 0,
// below it or not a number is the slider's bottom.
int SliderForVolume(float volume);
// 10^((position * 72 / 16384 - 48) / 20).
float VolumeForSlider(int position);

// The edit's number as the form reads it (ReadDecimal): leading blanks, a
// sign, digits; anything else ends it (0 without digits); kept inside int.
int EditNumber(std::string_view text);
// Any rate outside 11025..44100 becomes 44100.
int ClampRate(int rate);
// A loop begin below 0 becomes 0, one at or past the loop end the sample
// before it (never below 0).
int ClampLoopBegin(int begin, int loopEnd);
// A loop end at or below the loop begin becomes the sample after it.
int ClampLoopEnd(int end, int loopBegin);

// "C-4", "c#5", "A-0" ... (the name in any case, then the octave digit):
// the note byte; nothing for anything else ("H-4", "C-x", "C").
std::optional<int> ParseRootNote(std::string_view text);

}  // namespace wavetable
