// The six oscillator tables that machines get through the host callbacks:
// sine, sawtooth, square, triangle, noise and one stored shape. Each table
// holds 11 levels of one period, 2048 samples down to 2, one after another,
// each level band-limited to what its length can carry.
#pragma once

#include <cstdint>

constexpr int OscillatorWaveforms = 6;
constexpr int OscillatorTableSamples = 4094;
constexpr int OscillatorLevels = 11;

enum OscillatorWaveform : int {
    OscillatorSine = 0,
    OscillatorSaw = 1,
    OscillatorSquare = 2,
    OscillatorTriangle = 3,
    OscillatorNoise = 4,
    OscillatorShape = 5,
};

// Fills the tables; called once at start-up, before any machine asks.
void LoadOscillatorTables();
// The table of a waveform, nullptr for a number outside 0..5.
const int16_t* GetOscillatorTable(int waveform);
// Where level (0 = 2048 samples) starts in a table, and its length.
int OscillatorLevelOffset(int level);
int OscillatorLevelLength(int level);

// The random generator of the noise table: a fixed linear congruential
// sequence of our own, so the table holds the same samples on every start
// and every machine, and songs that use noise sound the same everywhere.
class CTableRandom {
public:
    explicit CTableRandom(uint32_t seed) : state(seed) {}
    int Next()
    {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF);
    }

private:
    uint32_t state;
};
