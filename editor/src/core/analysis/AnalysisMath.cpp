/*
 * Turns a block of analysis samples into the analysis window's two pictures: the oscilloscope's y
 * coordinates and the spectrum's held band peaks, the latter through an in-place FFT. The caller
 * keeps the peaks array between pictures, and each call lifts or lowers the peaks it is given.
 */
#include "core/analysis/AnalysisMath.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace analysis {

void FFT(std::complex<float>* data, int n, int sign)
{
    // This loop is the bit-reversal permutation: j runs through i's bit-reversed index, and
    // swapping only when j > i exchanges each pair once. For n = 8, index 1 (001) trades with 4
    // (100), and 3 (011) trades with 6 (110).
    for (int i = 0, j = 0; i < n; ++i) {
        if (j > i)
            std::swap(data[i], data[j]);
        int m = n / 2;
        while (m >= 1 && j >= m) {
            j -= m;
            m /= 2;
        }
        j += m;
    }
    for (int m = 1; m < n; m *= 2) {
        const int step = 2 * m;
        // Dividing by step * sign lets the sign choose the direction of rotation. Within a stage,
        // w advances by repeated multiplication with turn rather than being recomputed for each k.
        const double theta = 6.28318530717959 / (step * sign);
        const std::complex<float> turn(static_cast<float>(std::cos(theta)), static_cast<float>(std::sin(theta)));
        std::complex<float> w(1.0f, 0.0f);
        for (int k = 0; k < m; ++k) {
            for (int i = k; i < n; i += step) {
                const int j = i + m;
                const std::complex<float> t = w * data[j];
                data[j] = data[i] - t;
                data[i] += t;
            }
            w *= turn;
        }
    }
    // Only the +1 direction is scaled by 1/n, so a +1 transform followed by a -1 transform gives
    // back the input.
    if (sign >= 0) {
        const float scale = 1.0f / static_cast<float>(n);
        for (int i = 0; i < n; ++i)
            data[i] *= scale;
    }
}

int DisplayHeight(int height) { return std::clamp(height, 1, MaxDisplayHeight); }

void ScopeTrace(const float* samples, int h, int y[ScopePoints])
{
    const int mid = h / 2;
    // The scale is h / 65536, so a full-scale 32768 sample moves the point h/2 from the middle
    // line.
    const float scale = static_cast<float>(h) * 1.52587890625e-05f;
    for (int x = 0; x < ScopePoints; ++x) {
        const float s = samples[2 * x] * scale;
        // Clamped before the cast: a sample far out of range, or not a
        // number, lands on an edge.
        const float clamped = std::isnan(s) ? 0.0f : std::clamp(s, -65536.0f, 65536.0f);
        // The final clamp keeps every y within 0..h-1, whatever the scaled value.
        y[x] = std::clamp(static_cast<int>(clamped) + mid, 0, h - 1);
    }
}

void UpdateBandPeaks(const float* samples, int h, uint8_t peaks[Bands])
{
    std::complex<float> values[Samples];
    for (int i = 0; i < Samples; ++i)
        values[i] = {std::isfinite(samples[i]) ? samples[i] : 0.0f, 0.0f};
    FFT(values, Samples, 1);
    const float scale = static_cast<float>(h) * 0.0009765625f;
    for (int k = 0; k < Bands; ++k) {
        // The magnitude, not the real part alone, which swings with the
        // tone's phase from one picture to the next.
        const float level = std::min(std::abs(values[2 * k]) * scale, static_cast<float>(h - 1));
        // Example with PeakFall 4: a held peak of 10 under silent bands goes 6, then 2, then 0,
        // and never below zero.
        const int v = std::max(static_cast<int>(level), 0);
        if (v > peaks[k])
            peaks[k] = static_cast<uint8_t>(v);
        else if (peaks[k] > 0)
            peaks[k] = static_cast<uint8_t>(std::max(peaks[k] - PeakFall, 0));
    }
}

}  // namespace analysis
