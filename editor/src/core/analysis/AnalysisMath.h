// What the signal analysis window draws, from 1024 samples of a machine's
// output (full scale 32768.0): the oscilloscope's trace and the spectrum's
// 256 bands, whose held peaks rise at once and fall by 4 pixels a picture.
#pragma once

#include <complex>
#include <cstdint>

namespace analysis {

constexpr int Samples = 1024;
constexpr int ScopePoints = 512;
constexpr int Bands = 256;
constexpr int PeakFall = 4;
// A band's height is kept in one byte.
constexpr int MaxDisplayHeight = 255;

// In-place radix-2 transform of n values (a power of two) with input bit
// reversal; sign +1 also divides by n.
void FFT(std::complex<float>* data, int n, int sign);

// The display height the pictures are made for: at most MaxDisplayHeight.
int DisplayHeight(int height);

// y of each of the 512 points (every second sample) on a display h pixels
// high: the middle line plus the sample at half the height for full scale,
// positive samples downward.
void ScopeTrace(const float* samples, int h, int y[ScopePoints]);

// Band k is the magnitude of transform value 2k, scaled to the height; a
// band above its peak lifts it, else the peak falls.
void UpdateBandPeaks(const float* samples, int h, uint8_t peaks[Bands]);

}  // namespace analysis
