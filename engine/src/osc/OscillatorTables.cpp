#include "osc/OscillatorTables.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

int16_t tables[OscillatorWaveforms][OscillatorTableSamples];

constexpr double TwoPi = 6.283185307179586;
constexpr int TopLength = 2048;

int16_t ToSample(double v) { return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L)); }

// Sine coefficients b[k] of one period: the waveform is sum b[k] sin(k x) + a[k] cos(k x).
struct Harmonics {
    std::vector<double> a;
    std::vector<double> b;
    double dc = 0.0;
};

// Resynthesises every level from its harmonics below half the level's
// length, scaled by a fixed factor, or so that the largest sample of each
// level (or of the first, whose factor the others keep) is peak.
enum class Scaling { Fixed, EveryLevel, FirstLevel };

void BuildLevels(int16_t* table, const Harmonics& h, double scale, Scaling scaling, double peak)
{
    for (int level = 0; level < OscillatorLevels; ++level) {
        int length = OscillatorLevelLength(level);
        int offset = OscillatorLevelOffset(level);
        std::vector<double> v(static_cast<size_t>(length), 0.0);
        std::vector<double> sine(static_cast<size_t>(length));
        std::vector<double> cosine(static_cast<size_t>(length));
        for (int i = 0; i < length; ++i) {
            sine[static_cast<size_t>(i)] = std::sin(TwoPi * i / length);
            cosine[static_cast<size_t>(i)] = std::cos(TwoPi * i / length);
        }
        int top = std::min<int>(length / 2, static_cast<int>(h.b.size()));
        for (int i = 0; i < length; ++i) {
            double sum = h.dc;
            for (int k = 1; k < top; ++k) {
                size_t at = static_cast<size_t>((static_cast<long>(k) * i) % length);
                sum += h.a[static_cast<size_t>(k)] * cosine[at] + h.b[static_cast<size_t>(k)] * sine[at];
            }
            v[static_cast<size_t>(i)] = sum;
        }
        if (scaling == Scaling::EveryLevel || (scaling == Scaling::FirstLevel && level == 0)) {
            double most = 0.0;
            for (double s : v)
                most = std::max(most, std::fabs(s));
            scale = most > 0.0 ? peak / most : 0.0;
        }
        for (int i = 0; i < length; ++i)
            table[offset + i] = ToSample(v[static_cast<size_t>(i)] * scale);
    }
}

Harmonics Empty()
{
    return Harmonics{std::vector<double>(TopLength / 2, 0.0), std::vector<double>(TopLength / 2, 0.0)};
}

// Falls from its peak just after 0 through 0 at half period to the negative peak.
Harmonics Saw()
{
    Harmonics h = Empty();
    for (int k = 1; k < TopLength / 2; ++k)
        h.b[static_cast<size_t>(k)] = 1.0 / k;
    return h;
}

Harmonics Square()
{
    Harmonics h = Empty();
    for (int k = 1; k < TopLength / 2; k += 2)
        h.b[static_cast<size_t>(k)] = 4.0 / (3.141592653589793 * k);
    return h;
}

Harmonics Triangle()
{
    Harmonics h = Empty();
    for (int k = 1; k < TopLength / 2; k += 2)
        h.b[static_cast<size_t>(k)] = ((k / 2) % 2 == 0 ? 1.0 : -1.0) / (static_cast<double>(k) * k);
    return h;
}

// A plateau near +9300 over three quarters of the period, a sharp fall to
// the negative peak, then a rise back to about 0; taken apart into harmonics.
Harmonics Shape()
{
    std::vector<double> s(TopLength);
    const int rise = TopLength / 16;
    const int plateauEnd = rise + TopLength * 3 / 4;
    for (int i = 0; i < TopLength; ++i) {
        if (i < rise)
            s[static_cast<size_t>(i)] = 9300.0 * i / rise;
        else if (i < plateauEnd)
            s[static_cast<size_t>(i)] = 9300.0;
        else
            s[static_cast<size_t>(i)] = -32768.0 * (TopLength - i) / (TopLength - plateauEnd);
    }
    std::vector<double> sine(TopLength);
    std::vector<double> cosine(TopLength);
    for (int i = 0; i < TopLength; ++i) {
        sine[static_cast<size_t>(i)] = std::sin(TwoPi * i / TopLength);
        cosine[static_cast<size_t>(i)] = std::cos(TwoPi * i / TopLength);
    }
    Harmonics h = Empty();
    for (double v : s)
        h.dc += v / TopLength;
    for (int k = 1; k < TopLength / 2; ++k) {
        double a = 0.0;
        double b = 0.0;
        for (int i = 0; i < TopLength; ++i) {
            size_t at = static_cast<size_t>((static_cast<long>(k) * i) % TopLength);
            a += s[static_cast<size_t>(i)] * cosine[at];
            b += s[static_cast<size_t>(i)] * sine[at];
        }
        h.a[static_cast<size_t>(k)] = 2.0 * a / TopLength;
        h.b[static_cast<size_t>(k)] = 2.0 * b / TopLength;
    }
    return h;
}

void BuildSine(int16_t* table)
{
    for (int level = 0; level < OscillatorLevels; ++level) {
        int length = OscillatorLevelLength(level);
        for (int i = 0; i < length; ++i)
            table[OscillatorLevelOffset(level) + i] = ToSample(32767.0 * std::sin(TwoPi * i / length));
    }
}

void BuildNoise(int16_t* table)
{
    CTableRandom random(0);
    for (int i = 0; i < OscillatorTableSamples; ++i) {
        int a = random.Next() & 1;
        int r = random.Next();
        table[i] = static_cast<int16_t>(a ? r : r - 32768);
    }
}

}  // namespace

int OscillatorLevelOffset(int level) { return 2 * TopLength - ((2 * TopLength) >> level); }

int OscillatorLevelLength(int level) { return TopLength >> level; }

void LoadOscillatorTables()
{
    BuildSine(tables[OscillatorSine]);
    BuildLevels(tables[OscillatorSaw], Saw(), 0.0, Scaling::EveryLevel, 32765.0);
    BuildLevels(tables[OscillatorSquare], Square(), 25700.0, Scaling::Fixed, 0.0);
    BuildLevels(tables[OscillatorTriangle], Triangle(), 0.0, Scaling::EveryLevel, 32766.0);
    BuildNoise(tables[OscillatorNoise]);
    // Scaled so that the overshoot of the fall just reaches the negative peak.
    BuildLevels(tables[OscillatorShape], Shape(), 0.0, Scaling::FirstLevel, 32768.0);
}

const int16_t* GetOscillatorTable(int waveform)
{
    if (waveform < 0 || waveform >= OscillatorWaveforms)
        return nullptr;
    return tables[waveform];
}
