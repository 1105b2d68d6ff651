/*
 * Converts between wave envelope records and the control's shapes by flipping y about 65535. It
 * also moves the sustain mark between a flag bit of y and an index.
 */
#include "core/envelope/EnvelopeBridge.h"

#include <wave/WaveEnvelope.h>

#include <algorithm>

EnvelopeShape ControlShapeOf(const CWaveEnvelope& envelope)
{
    EnvelopeShape shape;
    shape.points.reserve(envelope.points.size());
    for (const CEnvelopePoint& p : envelope.points) {
        // Each marked point overwrites the index, so the last marked point wins.
        if (p.y & EnvelopePointSustain)
            shape.sustain = static_cast<int>(shape.points.size());
        // Only the low 16 bits of x and y are kept, which drops the sustain flag; a record y of
        // 65535 shows at the top, as y 0.
        shape.points.push_back({static_cast<int>(p.x & 0xFFFF), EnvelopeMax - static_cast<int>(p.y & 0xFFFF)});
    }
    return shape;
}

EnvelopeShape NeutralControlShape() { return {{{0, 0}, {EnvelopeMax, EnvelopeMax}}, -1}; }

std::vector<CEnvelopePoint> RecordPointsOf(const EnvelopeShape& control)
{
    std::vector<CEnvelopePoint> points;
    points.reserve(control.points.size());
    for (size_t i = 0; i < control.points.size(); ++i) {
        const EnvelopeXY& p = control.points[i];
        // Clamping before the flip keeps the stored level from going negative.
        uint32_t y = static_cast<uint32_t>(EnvelopeMax - ClampToEnvelope(p.y));
        if (static_cast<int>(i) == control.sustain)
            y |= EnvelopePointSustain;
        points.push_back({static_cast<uint32_t>(ClampToEnvelope(p.x)), y});
    }
    return points;
}

EnvelopeShape FlippedShape(const EnvelopeShape& shape)
{
    EnvelopeShape flipped = shape;
    for (EnvelopeXY& p : flipped.points)
        p = {ClampToEnvelope(p.x), EnvelopeMax - ClampToEnvelope(p.y)};
    return flipped;
}
