// The "WAVE" section's body as the readers build it in their converting
// pass: a u16 wave count, then per wave its u16 slot, a u8 format 0, a u32
// byte count and its 16-bit samples. The counts are kept by the entries
// themselves, so the section always says what it holds.
#pragma once

#include "core/convert/ConvModel.h"

#include <cstddef>
#include <cstdint>

namespace m2quom {

// Starts the body once per run (a count of 0); later calls keep it.
void beginWaveData(Conversion& conv);
// Starts the entry of one wave; answers where its byte count lies.
std::size_t beginWave(Conversion& conv, int slot);
void addWaveSample(Conversion& conv, std::uint16_t sample);
// Adds n 8-bit samples, each as the high byte of a 16-bit one.
void addWaveSamples8(Conversion& conv, const std::uint8_t* samples, std::size_t n);
// Ends the entry: fills in its byte count and counts it.
void endWave(Conversion& conv, std::size_t entry);

} // namespace m2quom
