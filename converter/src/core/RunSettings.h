// Everything a run takes from the dialog: the options and the values that
// have no key in the options file (file names, "tune wave", clone source).
#pragma once

#include "core/ConverterOptions.h"

#include <string>

namespace m2quom {

struct RunFiles {
    std::string input;
    std::string output = "m2quom.qsx";
    std::string logFile = "m2quom.log"; // kept, not written: the log is the window
    std::string mergeInputI = "q2q1.qsx";
    std::string mergeInputII = "q2q2.qsx";
    std::string transformOutput = "q2quom.qsx";
    bool operator==(const RunFiles&) const = default;
};

struct RunSettings {
    ConverterOptions options;
    RunFiles files;
    int wave_mode = 2;     // 2, 1, 0 as dowave; -1..-6 an alternate generator
    int clone_source = 0;  // machine number of input I, 0 = none
    int tune_wave = 0;     // wave entry to retune, 0 = off
    int tune_layer = 1;
    int tune_rate = 44100;
    bool limit_tracks = false; // "Limit tracks to": kept, not used
    int track_limit = 32;
};

// Run modes: bit 0 convert, bit 1 merge or transform.
enum RunMode : int { kRunConvert = 1, kRunMerge = 2, kRunConvertThenMerge = 3 };

// The wave mode the options stand for: an alternate generator wins.
int waveModeFromOptions(const ConverterOptions& options);
// Sets dopfun and dowave from a wave mode.
void applyWaveMode(ConverterOptions& options, int waveMode);

// The output name after the wave mode changed from `before` to `after`: a
// song without waves is a ".qsn", every other one a ".qsx"; the extension is
// swapped (case ignored) or appended.
std::string outputNameForModeChange(const std::string& name, int before, int after);
// At start-up the extension only follows the mode when it is one of the two.
std::string outputNameForMode(const std::string& name, int waveMode);

} // namespace m2quom
