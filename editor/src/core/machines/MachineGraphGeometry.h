// Where the machine graph window draws things, in client pixels: machine
// centres and boxes from the machines' stored positions, the pan bar in a
// box, connection midpoints and arrows, and the amp slider of a drag. Plain
// functions, so that painting, hit tests and drags agree on every pixel.
#pragma once

#include <optional>

struct GraphPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const GraphPoint&, const GraphPoint&) = default;
};

// Half-open: holds (x, y) when left <= x < right and top <= y < bottom.
struct GraphRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(GraphPoint p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
    friend bool operator==(const GraphRect&, const GraphRect&) = default;
};

// The client area. Positions scale with half its width and height, which
// are at least 1 so that a collapsed window never divides by zero.
struct GraphSize {
    int width = 0;
    int height = 0;
    int HalfWidth() const { return width / 2 > 1 ? width / 2 : 1; }
    int HalfHeight() const { return height / 2 > 1 ? height / 2 : 1; }
};

struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr Rgb GraphBackground{218, 214, 201};
// By machine kind: master, generator, effect.
inline constexpr Rgb MachineBoxColours[3] = {{198, 190, 170}, {169, 174, 199}, {199, 173, 169}};
inline constexpr Rgb PanBarColours[3] = {{0, 0, 0}, {95, 103, 146}, {146, 101, 95}};

inline constexpr int MachineBoxHalfWidth = 50;
inline constexpr int MachineBoxHalfHeight = 25;
inline constexpr int PanKnobWidth = 8;
inline constexpr int AmpSliderHalfWidth = 16;
inline constexpr int AmpSliderHalfHeight = 64;
inline constexpr int AmpKnobHeight = 16;
// A connection is hit closer than this to its midpoint.
inline constexpr int ConnectionHitRadius = 10;

// Positions run -1..1 across the window, (0, 0) in its middle; they are
// never clamped, so a machine dragged out of the window stays out.
GraphPoint MachineCentre(float x, float y, GraphSize size);
struct GraphPosition {
    float x;
    float y;
};
GraphPosition PointToPosition(GraphPoint point, GraphSize size);

GraphRect MachineBox(GraphPoint centre);
// The bar along the bottom of a box (shown while the machine feeds the master).
GraphRect PanBarRect(const GraphRect& box);
GraphPoint ConnectionMidpoint(GraphPoint source, GraphPoint destination);
GraphRect AmpSliderRect(GraphPoint anchor);

// Left edge of the pan knob in the bar for pan 0..32768.
int PanKnobLeft(const GraphRect& bar, int pan);
// Top edge of the amp knob in the slider for a slider position 0..16384.
int AmpKnobTop(const GraphRect& slider, double position);

// The arrow at a connection's midpoint M, pointing at the destination (u
// the unit vector toward it, n = (u.y, -u.x)): the triangle M + 12u,
// M - 9u + 8n, M - 9u - 8n, and the square of the channel letter beside it
// around M - 3u, inside the triangle. None for a connection whose ends
// share a centre: it has no direction.
inline constexpr float ArrowTipLength = 12.0f;
inline constexpr float ArrowBaseBack = 9.0f;
inline constexpr float ArrowHalfBase = 8.0f;
struct ConnectionArrow {
    GraphPoint corners[3];
    GraphRect letterBox;
};
std::optional<ConnectionArrow> ArrowOf(GraphPoint source, GraphPoint destination);
