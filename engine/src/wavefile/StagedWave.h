// What a wave or instrument file holds, read in full and checked before any
// wave is touched: a failed read leaves every wave as it was.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class WaveReadStatus {
    Ok,
    CantOpen,       // no such file, not a regular file, or unreadable
    Damaged,        // not what its kind must be, or cut short
    NotPcm16Mono,   // a sound wave file, but not 16-bit mono PCM
    TooLarge,       // more samples than a wave can hold
    NotAWaveFile,   // an extension that names no kind the table reads
    NoMemory,
};

struct CStagedLayer {
    std::unique_ptr<int16_t[]> samples;
    int count = 0;
    int samplesPerSecond = 44100;
    // Already inside 0..count, start below end unless both are 0.
    int loopStart = 0;
    int loopEnd = 0;
    bool forwardLoop = false;
};

struct CStagedWave {
    std::string name;                  // an instrument's own name; empty for a wave file
    std::vector<CStagedLayer> layers;  // one for a wave file
    bool fromInstrument = false;
};
