/*
 * Turns ADSR settings into an envelope point list, and converts settings to and from the record's
 * flags. BuildAdsrPoints lays the segments end to end: attack from (0, 0) up to (a, 65535), decay
 * down to (a + d, sustain), release down to (a + d + r, 0), then a closing point at x 65535. A
 * curved segment gets extra points every span / resolution steps, with levels worked out in dB and
 * turned into amplitudes by LevelOf.
 */
#include "core/envelope/AdsrBuilder.h"

#include <algorithm>
#include <cmath>

namespace {

// trunc(10^(dB/20) * 65535) in 0..65535; clamped before the conversion to
// int, so that no dB value (-inf, NaN) converts out of range.
int LevelOf(double dB)
{
    double v = std::pow(10.0, dB / 20.0) * 65535.0;
    // The negated test also catches NaN, and -inf dB gives 0 from pow and ends here too.
    if (!(v > 0.0))
        return 0;
    return static_cast<int>(std::min(v, 65535.0));
}

// A point x above the envelope's end becomes (65535, 0); a point at the
// last point's x replaces its y.
void AddPoint(EnvelopeShape& shape, int x, int y)
{
    // Each overflowing point is folded to (65535, 0), so the closing AddPoint merges with it
    // instead of adding a second point at the same x.
    if (x > EnvelopeMax) {
        x = EnvelopeMax;
        y = 0;
    }
    if (!shape.points.empty() && shape.points.back().x == x)
        shape.points.back().y = y;
    else
        shape.points.push_back({x, y});
}

}  // namespace

int PackAdsrFlags(const AdsrSettings& s)
{
    // For example, attack curve 1, release curve 2 and linear decay give 1 + 8 + 16 = 25.
    return (s.attackCurve & 3) + 4 * (s.releaseCurve & 3) + (s.linearDecay ? 16 : 0) + (s.sustainOn ? 32 : 0);
}

AdsrSettings UnpackAdsr(int attack, int decay, int sustain, int release, int resolution, int flags)
{
    AdsrSettings s;
    s.attack = attack;
    s.decay = decay;
    s.sustain = sustain;
    s.release = release;
    s.resolution = resolution;
    s.attackCurve = flags & 3;
    s.releaseCurve = (flags >> 2) & 3;
    s.linearDecay = (flags & 16) != 0;
    s.sustainOn = (flags & 32) != 0;
    return s;
}

double AdsrCurveRange(int curve)
{
    switch (curve) {
    case 1:
        return -48.0;
    case 2:
        return -64.0;
    case 3:
        return -96.0;
    default:
        return 0.0;
    }
}

EnvelopeShape BuildAdsrPoints(const AdsrSettings& settings)
{
    const int a = std::clamp(settings.attack, 0, EnvelopeMax);
    const int d = std::clamp(settings.decay, 0, EnvelopeMax);
    const int s = std::clamp(settings.sustain, 0, EnvelopeMax);
    const int r = std::clamp(settings.release, 0, EnvelopeMax);
    // A resolution of at least 1 keeps the step divisions below from dividing by zero.
    const int n = std::max(settings.resolution, 1);

    EnvelopeShape shape;
    AddPoint(shape, 0, 0);

    if (settings.attackCurve != 0) {
        double range = AdsrCurveRange(settings.attackCurve);
        // Levels run from range dB near x 0 up to 0 dB at x = a. With a 2000, resolution 10 and
        // curve 1, the point at x 1000 sits at about -24 dB, an amplitude of about 4124.
        int step = std::max(a / n, 1);
        for (int x = step; x < a; x += step)
            AddPoint(shape, x, LevelOf((1.0 - static_cast<double>(x - 1) / a) * range));
    }
    AddPoint(shape, a, EnvelopeMax);

    // The sustain level in dB; the curved segments below need it finite.
    const bool curvable = s > 0;
    const double sdB = curvable ? 20.0 * std::log10(static_cast<double>(s) / EnvelopeMax) : 0.0;

    int decayStep = std::max(d / n, 1);
    // A decay no longer than one step gets no inner points.
    if (curvable && d > decayStep && !settings.linearDecay)
        for (int x = a + decayStep; x < a + d; x += decayStep)
            AddPoint(shape, x, LevelOf(static_cast<double>(x - a) / d * sdB));

    AddPoint(shape, a + d, s);
    // The sustain index names the decay's end point just added, or the point it merged into.
    if (settings.sustainOn)
        shape.sustain = static_cast<int>(shape.points.size()) - 1;

    int releaseStep = std::max(r / n, 1);
    if (curvable && settings.releaseCurve != 0 && r > releaseStep) {
        // The release falls from sdB to range, and taking the lower of the two keeps it from
        // rising when the sustain already lies below the curve's range.
        double range = std::min(AdsrCurveRange(settings.releaseCurve), sdB);
        for (int x = a + d + releaseStep; x < a + d + r; x += releaseStep)
            AddPoint(shape, x, LevelOf((1.0 - static_cast<double>(x - a - d) / r) * (sdB - range) + range));
    }
    AddPoint(shape, a + d + r, 0);
    AddPoint(shape, EnvelopeMax, 0);
    return shape;
}
