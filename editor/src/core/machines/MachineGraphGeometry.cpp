/*
 * Maps the machines' stored -1..1 positions to client pixels and back, and lays out the boxes, pan
 * bar, knobs and arrow that painting, hit tests and drags share.
 */
#include "core/machines/MachineGraphGeometry.h"

#include <cmath>

GraphPoint MachineCentre(float x, float y, GraphSize size)
{
    const float halfW = static_cast<float>(size.HalfWidth());
    const float halfH = static_cast<float>(size.HalfHeight());
    // x = -1 maps to pixel 0 and x = 1 to the full width; in an 800 by 600 window x = 0.5 gives
    // 400 * 1.5 = 600, truncated toward zero.
    return {static_cast<int>(halfW * (x + 1.0f)), static_cast<int>(halfH * (y + 1.0f))};
}

GraphPosition PointToPosition(GraphPoint point, GraphSize size)
{
    const float halfW = static_cast<float>(size.HalfWidth());
    const float halfH = static_cast<float>(size.HalfHeight());
    // The inverse of MachineCentre: pixel 600 in that window gives (600 - 400) / 400 = 0.5.
    return {(static_cast<float>(point.x) - halfW) / halfW, (static_cast<float>(point.y) - halfH) / halfH};
}

GraphRect MachineBox(GraphPoint centre)
{
    return {centre.x - MachineBoxHalfWidth, centre.y - MachineBoxHalfHeight, centre.x + MachineBoxHalfWidth,
            centre.y + MachineBoxHalfHeight};
}

// Inset 2 pixels at the sides and bottom, 10 pixels tall.
GraphRect PanBarRect(const GraphRect& box) { return {box.left + 2, box.bottom - 12, box.right - 2, box.bottom - 2}; }

GraphPoint ConnectionMidpoint(GraphPoint source, GraphPoint destination)
{
    return {(source.x + destination.x) / 2, (source.y + destination.y) / 2};
}

GraphRect AmpSliderRect(GraphPoint anchor)
{
    return {anchor.x - AmpSliderHalfWidth, anchor.y - AmpSliderHalfHeight, anchor.x + AmpSliderHalfWidth,
            anchor.y + AmpSliderHalfHeight};
}

// Pan 32768 puts the knob's right edge on the bar's right edge; a bar 96 wide at pan 16384 gives
// left + 88 * 16384 / 32768 = left + 44.
int PanKnobLeft(const GraphRect& bar, int pan) { return bar.left + (bar.Width() - PanKnobWidth) * pan / 32768; }

int AmpKnobTop(const GraphRect& slider, double position)
{
    // Position 16384 leaves the knob flush with the bottom: a 128-high slider and a 16-high knob
    // give top + 112.
    return static_cast<int>(position * (slider.Height() - AmpKnobHeight) / 16384.0 + slider.top);
}

std::optional<ConnectionArrow> ArrowOf(GraphPoint source, GraphPoint destination)
{
    const float dx = static_cast<float>(destination.x - source.x);
    const float dy = static_cast<float>(destination.y - source.y);
    const float length = std::sqrt(dx * dx + dy * dy);
    // Guards the division that makes u.
    if (length == 0.0f)
        return std::nullopt;
    const float ux = dx / length, uy = dy / length;
    // n is u turned a quarter turn, the direction along the triangle's base.
    const float nx = uy, ny = -ux;
    const GraphPoint m = ConnectionMidpoint(source, destination);
    const float mx = static_cast<float>(m.x), my = static_cast<float>(m.y);
    auto at = [](float x, float y) { return GraphPoint{static_cast<int>(x), static_cast<int>(y)}; };
    // Longer than wide, so that its point reads at every angle (a triangle
    // near equilateral seems to point along a side's normal instead).
    ConnectionArrow arrow;
    arrow.corners[0] = at(mx + ArrowTipLength * ux, my + ArrowTipLength * uy);
    arrow.corners[1] = at(mx - ArrowBaseBack * ux + ArrowHalfBase * nx, my - ArrowBaseBack * uy + ArrowHalfBase * ny);
    arrow.corners[2] = at(mx - ArrowBaseBack * ux - ArrowHalfBase * nx, my - ArrowBaseBack * uy - ArrowHalfBase * ny);
    const GraphPoint letter = at(mx - 3 * ux, my - 3 * uy);
    arrow.letterBox = {letter.x - 8, letter.y - 8, letter.x + 8, letter.y + 8};
    return arrow;
}
