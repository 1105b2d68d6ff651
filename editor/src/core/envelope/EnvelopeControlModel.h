// The envelope control without its widget: the points it shows (in control
// coordinates: y 0 is full level at the top), the sustain point, the play
// mark, the mapping to pixels, hit tests and the mouse's editing:
//   - a left press on a point drags it, between its neighbours' x;
//   - a left press beside the points adds one there and drags it;
//   - a right press on a point deletes it (two points always stay);
//   - a double-click on a point makes it the sustain point, or no longer.
#pragma once

#include "core/envelope/EnvelopeShape.h"

#include <optional>

struct EnvelopePixel {
    int x = 0;
    int y = 0;
    bool operator==(const EnvelopePixel&) const = default;
};

class CEnvelopeControlModel {
public:
    // Pixels between the widget's edge and the envelope's ends, and how
    // near a press must be to take a point.
    static constexpr int Margin = 4;
    static constexpr int HitRadius = 5;
    static constexpr int MinPoints = 2;
    static constexpr int MaxPoints = 32767;

    // Points set from outside; any drag ends. Values are brought into
    // 0..65535 and a sustain index that names no point becomes -1.
    void SetEnvelope(EnvelopeShape shape);
    const EnvelopeShape& Shape() const { return shape; }

    // -1 removes the mark; true when the mark moved.
    bool SetPlayPosition(int x);
    int PlayPosition() const { return playX; }

    void SetSize(int width, int height);
    EnvelopePixel ToPixel(EnvelopeXY point) const;
    EnvelopeXY FromPixel(EnvelopePixel pixel) const;
    // The pixel column of an envelope x.
    int PixelX(int x) const;

    // The point a press at the pixel takes: the nearest within the hit
    // radius, the later one of equally near points (it is drawn on top).
    std::optional<int> HitTest(EnvelopePixel pixel) const;

    // Mouse input; each answers whether the points changed (the control
    // then tells its listener).
    bool LeftPress(EnvelopePixel pixel);
    bool Move(EnvelopePixel pixel);
    void Release();
    bool RightPress(EnvelopePixel pixel);
    bool DoubleClick(EnvelopePixel pixel);

    // The point being dragged, -1 none.
    int Dragged() const { return dragged; }

private:
    int SpanX() const;
    int SpanY() const;
    // Where point i may go along x: between its neighbours.
    int LimitX(int index, int x) const;

    EnvelopeShape shape;
    int playX = -1;
    int width = 0;
    int height = 0;
    int dragged = -1;
};
