// Limits of waves that the song file can hold.
#pragma once

#include <cstdint>

namespace wavelimits {

constexpr int SlotCount = 200;                 // wave numbers 1..200, slot = number - 1
constexpr int MaxLayers = 255;                 // the layer count is one byte in a song file
constexpr int MaxEnvelopes = 65535;            // the envelope count is 16 bits
constexpr int MaxEnvelopePoints = 32767;       // the point count is 15 bits
// Samples of one wave, all layers together: 512 MiB, well inside the 32-bit
// byte count a song file stores them with.
constexpr int64_t MaxWaveSamples = int64_t{1} << 28;
constexpr int DefaultSampleRate = 44100;
constexpr int RootNoteC4 = 0x41;

}  // namespace wavelimits
