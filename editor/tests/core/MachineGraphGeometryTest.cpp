// The machine graph window's geometry and level laws, from tables.
#include "core/machines/ConnectionLevelLaws.h"
#include "core/machines/MachineGraphGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(MachineGraphGeometry, PositionsScaleWithAnOddWindowAndComeBack)
{
    const GraphSize size{801, 601};  // halves 400 and 300
    struct Case {
        float x, y;
        GraphPoint centre;
    } cases[] = {
        {0.0f, 0.0f, {400, 300}},   {-1.0f, -1.0f, {0, 0}},  {1.0f, 1.0f, {800, 600}},
        {0.5f, -0.5f, {600, 150}},  {-0.999f, 0.0f, {0, 300}}, {1.5f, -2.0f, {1000, -300}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MachineCentre(c.x, c.y, size), c.centre) << c.x << "," << c.y;
        const GraphPosition back = PointToPosition(c.centre, size);
        EXPECT_NEAR(back.x, c.x, 1.0f / 400) << c.x;
        EXPECT_NEAR(back.y, c.y, 1.0f / 300) << c.y;
    }
    // Outside the window is not clamped.
    const GraphPosition far = PointToPosition({1200, -300}, size);
    EXPECT_FLOAT_EQ(far.x, 2.0f);
    EXPECT_FLOAT_EQ(far.y, -2.0f);
}

TEST(MachineGraphGeometry, ACollapsedWindowNeverDividesByZero)
{
    for (GraphSize size : {GraphSize{0, 0}, GraphSize{1, 1}, GraphSize{3, 0}}) {
        const GraphPosition at = PointToPosition({2, 2}, size);
        EXPECT_TRUE(std::isfinite(at.x) && std::isfinite(at.y)) << size.width << "x" << size.height;
        EXPECT_EQ(MachineCentre(0.0f, 0.0f, size), (GraphPoint{1, 1}));
    }
}

TEST(MachineGraphGeometry, BoxesBarsMidpointsAndSlider)
{
    const GraphRect box = MachineBox({400, 300});
    EXPECT_EQ(box, (GraphRect{350, 275, 450, 325}));
    EXPECT_EQ(PanBarRect(box), (GraphRect{352, 313, 448, 323}));
    EXPECT_EQ(AmpSliderRect({100, 200}), (GraphRect{84, 136, 116, 264}));
    EXPECT_EQ(ConnectionMidpoint({0, 0}, {101, 51}), (GraphPoint{50, 25}));
    EXPECT_EQ(ConnectionMidpoint({-3, 0}, {0, 0}), (GraphPoint{-1, 0}));  // toward zero

    // Half-open: the right and bottom edges are outside.
    EXPECT_TRUE(box.Contains({350, 275}));
    EXPECT_TRUE(box.Contains({449, 324}));
    EXPECT_FALSE(box.Contains({450, 300}));
    EXPECT_FALSE(box.Contains({400, 325}));
    EXPECT_FALSE(box.Contains({349, 300}));
}

TEST(MachineGraphGeometry, KnobsFollowPanAndSliderPosition)
{
    const GraphRect bar{352, 313, 448, 323};  // 96 wide: the knob travels 88
    struct {
        int pan, left;
    } pans[] = {{0, 352}, {16384, 396}, {32768, 440}, {100, 352}};
    for (auto c : pans)
        EXPECT_EQ(PanKnobLeft(bar, c.pan), c.left) << c.pan;

    const GraphRect slider = AmpSliderRect({100, 200});  // top 136: the knob travels 112
    struct {
        double position;
        int top;
    } knobs[] = {{0.0, 136}, {16384.0, 248}, {8192.0, 192}, {1234.0, 144}};
    for (auto c : knobs)
        EXPECT_EQ(AmpKnobTop(slider, c.position), c.top) << c.position;
}

TEST(MachineGraphGeometry, ArrowsPointAtTheDestination)
{
    struct Case {
        GraphPoint from, to;
        GraphPoint corners[3];
        GraphRect letter;
    } cases[] = {
        // Right: u = (1, 0), n = (0, -1).
        {{0, 0}, {100, 0}, {{62, 0}, {41, -8}, {41, 8}}, {39, -8, 55, 8}},
        // Up: u = (0, -1), n = (-1, 0).
        {{0, 100}, {0, 0}, {{0, 38}, {-8, 59}, {8, 59}}, {-8, 45, 8, 61}},
        // Diagonal, truncated toward zero: M = (30, 40), u = (0.6, 0.8), n = (0.8, -0.6).
        {{0, 0}, {60, 80}, {{37, 49}, {31, 28}, {18, 37}}, {20, 29, 36, 45}},
    };
    for (const Case& c : cases) {
        const auto arrow = ArrowOf(c.from, c.to);
        ASSERT_TRUE(arrow);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(arrow->corners[i], c.corners[i]) << c.to.x << "," << c.to.y << " corner " << i;
        EXPECT_EQ(arrow->letterBox, c.letter);
    }
    // Two machines on one spot: no direction, no arrow.
    EXPECT_FALSE(ArrowOf({20, 20}, {20, 20}));
}

TEST(ConnectionLevelLaws, AmpAndSliderPositions)
{
    struct {
        int amp;
        double position;
    } toSlider[] = {{16384, 0}, {8192, 1234}, {4096, 2467}, {100, 9071}, {14, 12568},
                    {2, 16030}, {1, 16384},   {0, 16384},   {-5, 16384}, {32768, -1233}};
    for (auto c : toSlider)
        EXPECT_EQ(AmpToSlider(c.amp), c.position) << c.amp;

    struct {
        double position;
        int amp;
    } toAmp[] = {{0, 16384}, {128, 15246}, {1234, 8187}, {8192, 163}, {12800, 12},
                 {16320, 1}, {16321, 0},   {16384, 0},   {-1233, 32767}};
    for (auto c : toAmp)
        EXPECT_EQ(SliderToAmp(c.position), c.amp) << c.position;
}

TEST(ConnectionLevelLaws, DragsStayOnTheirScales)
{
    EXPECT_EQ(DraggedSlider(0.0, -3), 0.0);
    EXPECT_EQ(DraggedSlider(16000.0, 10), 16384.0);
    EXPECT_EQ(DraggedSlider(100.0, 1), 228.0);
    EXPECT_EQ(DraggedPan(16384, 10), 17664);
    EXPECT_EQ(DraggedPan(32000, 10), 32768);
    EXPECT_EQ(DraggedPan(100, -1), 0);
}
