/*
 * Holds the control's points and turns mouse input into edits of them. Points map to pixels inside
 * a border Margin pixels wide, through SpanX and SpanY, which depend on the size SetSize last
 * gave. A left press sets dragged, and Move changes only that point; Release, SetEnvelope and
 * RightPress clear it. Inserts and deletes shift the sustain index so that it keeps naming the
 * same point.
 */
#include "core/envelope/EnvelopeControlModel.h"

#include <algorithm>
#include <cstdint>

namespace {

// a * b / c rounded to the nearest, in 64 bits.
int Scale(int a, int b, int c) { return static_cast<int>((int64_t{a} * b + c / 2) / c); }

}  // namespace

void CEnvelopeControlModel::SetEnvelope(EnvelopeShape next)
{
    // Truncating to MaxPoints keeps the limit that LeftPress checks before it inserts.
    if (next.points.size() > static_cast<size_t>(MaxPoints))
        next.points.resize(MaxPoints);
    for (EnvelopeXY& p : next.points)
        p = {ClampToEnvelope(p.x), ClampToEnvelope(p.y)};
    if (next.sustain < -1 || next.sustain >= static_cast<int>(next.points.size()))
        next.sustain = -1;
    shape = std::move(next);
    dragged = -1;
}

bool CEnvelopeControlModel::SetPlayPosition(int x)
{
    x = x < 0 ? -1 : std::min(x, EnvelopeMax);
    if (x == playX)
        return false;
    playX = x;
    return true;
}

void CEnvelopeControlModel::SetSize(int w, int h)
{
    width = w;
    height = h;
}

// The span is at least 1, so FromPixel never divides by zero on a tiny or unsized widget. With a
// width of 100 the span is 91, and x runs over pixels 4..95.
int CEnvelopeControlModel::SpanX() const { return std::max(width - 2 * Margin - 1, 1); }
int CEnvelopeControlModel::SpanY() const { return std::max(height - 2 * Margin - 1, 1); }

int CEnvelopeControlModel::PixelX(int x) const { return Margin + Scale(ClampToEnvelope(x), SpanX(), EnvelopeMax); }

EnvelopePixel CEnvelopeControlModel::ToPixel(EnvelopeXY p) const
{
    return {PixelX(p.x), Margin + Scale(ClampToEnvelope(p.y), SpanY(), EnvelopeMax)};
}

EnvelopeXY CEnvelopeControlModel::FromPixel(EnvelopePixel pixel) const
{
    int px = std::clamp(pixel.x - Margin, 0, SpanX());
    int py = std::clamp(pixel.y - Margin, 0, SpanY());
    return {Scale(px, EnvelopeMax, SpanX()), Scale(py, EnvelopeMax, SpanY())};
}

std::optional<int> CEnvelopeControlModel::HitTest(EnvelopePixel pixel) const
{
    std::optional<int> best;
    // Starting at the squared radius and comparing with <= picks the later of equally near points.
    int bestDistance = HitRadius * HitRadius;
    for (size_t i = 0; i < shape.points.size(); ++i) {
        EnvelopePixel p = ToPixel(shape.points[i]);
        int dx = p.x - pixel.x;
        int dy = p.y - pixel.y;
        int distance = dx * dx + dy * dy;
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int CEnvelopeControlModel::LimitX(int index, int x) const
{
    const auto& points = shape.points;
    int lo = index > 0 ? points[static_cast<size_t>(index) - 1].x : 0;
    int hi = index + 1 < static_cast<int>(points.size()) ? points[static_cast<size_t>(index) + 1].x : EnvelopeMax;
    // Points out of order (a damaged song) leave no room: x stays.
    if (lo > hi)
        return points[static_cast<size_t>(index)].x;
    return std::clamp(x, lo, hi);
}

bool CEnvelopeControlModel::LeftPress(EnvelopePixel pixel)
{
    if (std::optional<int> hit = HitTest(pixel)) {
        dragged = *hit;
        return false;
    }
    if (shape.points.size() >= static_cast<size_t>(MaxPoints))
        return false;
    EnvelopeXY at = FromPixel(pixel);
    auto& points = shape.points;
    // Inserting before the first point with a larger x keeps the list in x order; a new point at
    // an existing x goes after it.
    auto after = std::find_if(points.begin(), points.end(), [&](const EnvelopeXY& p) { return p.x > at.x; });
    int index = static_cast<int>(after - points.begin());
    points.insert(after, at);
    // A sustain index at or after the new point moves one along, and -1 is left alone.
    if (shape.sustain >= index)
        ++shape.sustain;
    dragged = index;
    return true;
}

bool CEnvelopeControlModel::Move(EnvelopePixel pixel)
{
    if (dragged < 0)
        return false;
    EnvelopeXY at = FromPixel(pixel);
    EnvelopeXY& point = shape.points[static_cast<size_t>(dragged)];
    // Only x is held between the neighbours; y follows the pointer anywhere within the span.
    EnvelopeXY moved{LimitX(dragged, at.x), at.y};
    if (moved == point)
        return false;
    point = moved;
    return true;
}

void CEnvelopeControlModel::Release() { dragged = -1; }

bool CEnvelopeControlModel::RightPress(EnvelopePixel pixel)
{
    std::optional<int> hit = HitTest(pixel);
    // Deleting is refused once only MinPoints remain.
    if (!hit || shape.points.size() <= static_cast<size_t>(MinPoints))
        return false;
    int index = *hit;
    shape.points.erase(shape.points.begin() + index);
    if (shape.sustain == index)
        shape.sustain = -1;
    else if (shape.sustain > index)
        --shape.sustain;
    dragged = -1;
    return true;
}

bool CEnvelopeControlModel::DoubleClick(EnvelopePixel pixel)
{
    std::optional<int> hit = HitTest(pixel);
    if (!hit)
        return false;
    // Double-clicking the sustain point again removes the mark.
    shape.sustain = shape.sustain == *hit ? -1 : *hit;
    return true;
}
