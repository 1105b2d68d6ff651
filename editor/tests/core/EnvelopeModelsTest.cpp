// The envelope editor's models without widgets: the ADSR point builder and
// the dialog's settings, the control's mapping, hit tests and mouse
// editing, and the road between record and control.
#include "core/envelope/AdsrEditorModel.h"
#include "core/envelope/EnvelopeBridge.h"
#include "core/envelope/EnvelopeControlModel.h"

#include <wave/WaveEnvelope.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// X coordinates in list order, so std::find can turn an x into a point's index.
std::vector<int> Xs(const EnvelopeShape& shape)
{
    std::vector<int> xs;
    for (const EnvelopeXY& p : shape.points)
        xs.push_back(p.x);
    return xs;
}

// True when every point lies in 0..EnvelopeMax on both axes and x rises strictly, so two points on
// one x fail. Sustain must also be -1 for none or an index into the list.
bool ValidShape(const EnvelopeShape& shape)
{
    for (size_t i = 0; i < shape.points.size(); ++i) {
        const EnvelopeXY& p = shape.points[i];
        if (p.x < 0 || p.x > EnvelopeMax || p.y < 0 || p.y > EnvelopeMax)
            return false;
        if (i > 0 && p.x <= shape.points[i - 1].x)
            return false;
    }
    return shape.sustain >= -1 && shape.sustain < static_cast<int>(shape.points.size());
}

}  // namespace

TEST(AdsrBuilder, InitialSettingsGiveTheCurvedAttackAndRelease)
{
    // Defaults, as these points show them: a curved attack to 65535 at 2000 in ten steps of 200,
    // then a straight decay to 60000 at 5000. A curved release follows, over 10000 to 0 at 15000,
    // then the closing point at 65535. Sustain is off, so there is no index.
    EnvelopeShape shape = BuildAdsrPoints(AdsrSettings{});
    std::vector<EnvelopeXY> expected = {
        {0, 0},        {200, 452},    {400, 785},    {600, 1365},   {800, 2372},   {1000, 4123},
        {1200, 7165},  {1400, 12452}, {1600, 21640}, {1800, 37607}, {2000, 65535}, {5000, 60000},
        {6000, 34832}, {7000, 20221}, {8000, 11739}, {9000, 6815},  {10000, 3956}, {11000, 2296},
        {12000, 1333}, {13000, 774},  {14000, 449},  {15000, 0},    {65535, 0},
    };
    EXPECT_EQ(shape.points, expected);
    EXPECT_EQ(shape.sustain, -1);
    // 21 = 1 + 4 × 1 + 16: attack curve 1, release curve 1 and a linear decay.
    EXPECT_EQ(PackAdsrFlags(AdsrSettings{}), 21);
}

TEST(AdsrBuilder, EdgeSettingsGiveValidLists)
{
    // Only the first and the last points are compared, and on short lists the two ranges overlap.
    struct Case {
        const char* what;
        AdsrSettings settings;
        std::vector<EnvelopeXY> starts;  // the list's first points
        std::vector<EnvelopeXY> ends;    // its last points
        int sustain;
    } cases[] = {
        {"attack 0 replaces the first point",
         {0, 3000, 60000, 10000, 10, 1, 0, true, false},
         {{0, 65535}, {3000, 60000}},
         {{13000, 0}, {65535, 0}},
         -1},
        {"linear curves",
         {2000, 3000, 60000, 10000, 10, 0, 0, true, true},
         {{0, 0}, {2000, 65535}, {5000, 60000}},
         {{5000, 60000}, {15000, 0}, {65535, 0}},
         2},
        {"beyond the end collapses",
         {40000, 20000, 30000, 20000, 10, 0, 1, true, true},
         {{0, 0}, {40000, 65535}, {60000, 30000}},
         {{62000, 18666}, {64000, 11614}, {65535, 0}},
         2},
        {"A + D beyond the end",
         {60000, 20000, 30000, 0, 10, 0, 0, true, true},
         {{0, 0}, {60000, 65535}, {65535, 0}},
         {{60000, 65535}, {65535, 0}},
         2},
        {"resolution 0 counts as 1",
         {2000, 3000, 60000, 10000, 0, 1, 1, false, false},
         {{0, 0}, {2000, 65535}, {5000, 60000}},
         {{5000, 60000}, {15000, 0}, {65535, 0}},
         -1},
        {"sustain 0: straight lines, no NaN",
         {2000, 3000, 0, 10000, 10, 0, 3, false, true},
         {{0, 0}, {2000, 65535}, {5000, 0}},
         {{5000, 0}, {15000, 0}, {65535, 0}},
         2},
        {"decay and release 0: the release end takes the sustain point",
         {2000, 0, 50000, 0, 10, 0, 2, false, true},
         {{0, 0}, {2000, 0}},
         {{2000, 0}, {65535, 0}},
         1},
    };
    // Traces: attack 0 puts full level at x 0. With attack 40000 and decay 20000 the release
    // starts at 60000 and steps by 20000 / 10 = 2000, so 62000 and 64000 fit and the end is pulled
    // onto 65535. With decay and release 0 all three ends fall on x 2000, and only the release
    // end, level 0, stays as sustain point 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EnvelopeShape shape = BuildAdsrPoints(c.settings);
        ASSERT_TRUE(ValidShape(shape));
        ASSERT_GE(shape.points.size(), c.starts.size());
        // Resolution 0 taken as 1 leaves no inner steps, so a curved attack still goes straight
        // from 0,0 to 2000,65535.
        EXPECT_EQ(std::vector<EnvelopeXY>(shape.points.begin(), shape.points.begin() + c.starts.size()), c.starts);
        EXPECT_EQ(std::vector<EnvelopeXY>(shape.points.end() - c.ends.size(), shape.points.end()), c.ends);
        EXPECT_EQ(shape.sustain, c.sustain);
    }
}

TEST(AdsrBuilder, CurvedDecayFallsToTheSustainAndAQuietSustainGivesAFlatRelease)
{
    AdsrSettings decay;
    decay.linearDecay = false;
    EnvelopeShape shape = BuildAdsrPoints(decay);
    std::vector<int> xs = Xs(shape);
    // Nine decay points between the attack's end and the sustain point.
    auto sustainAt = std::find(xs.begin(), xs.end(), 5000) - xs.begin();
    // Ten decay steps lie between the attack's end at 2000 and the sustain point. Each of the nine
    // inner points is lower than the one before and still above the 60000 sustain.
    ASSERT_EQ(shape.points[static_cast<size_t>(sustainAt) - 10].x, 2000);
    for (auto i = sustainAt - 9; i < sustainAt; ++i) {
        EXPECT_LT(shape.points[i].y, shape.points[i - 1].y);
        EXPECT_GT(shape.points[i].y, 60000);
    }

    AdsrSettings quiet;
    quiet.sustain = 200;  // about -50 dB, below the release curve's -48 dB
    shape = BuildAdsrPoints(quiet);
    std::vector<int> release;
    for (const EnvelopeXY& p : shape.points)
        if (p.x > 5000 && p.x < 15000)
            release.push_back(p.y);
    // The nine inner release points all keep the sustain level of about 200.
    ASSERT_EQ(release.size(), 9u);
    for (int y : release)
        EXPECT_EQ(y, release.front());
    EXPECT_NEAR(release.front(), 200, 1);
}

TEST(AdsrEditorModel, SettingsSlidersAndChoices)
{
    // Every six-bit flag value comes back unchanged through SetSettings and Flags.
    for (int flags = 0; flags < 64; ++flags) {
        CAdsrEditorModel model;
        model.SetSettings(1, 2, 3, 4, 10, flags);
        EXPECT_EQ(model.Flags(), flags);
    }

    CAdsrEditorModel model;
    model.SetSettings(2003, 3001, 65535, 10002, 0, 0x25);
    // The sliders show a quarter of each value, rounded down: 2003 / 4 = 500, 65535 / 4 = 16383.
    // Resolution 0 is raised to 2, and 0x25 = 32 + 4 + 1 turns sustain on, keeps the decay curved
    // and sets both curves to 1.
    EXPECT_EQ(model.Sliders(), (AdsrSliders{500, 750, 16383, 2500, 2}));
    EXPECT_EQ(model.Settings().resolution, 2);  // a damaged song's 0
    EXPECT_EQ(model.Settings().attackCurve, 1);
    EXPECT_EQ(model.Settings().releaseCurve, 1);
    EXPECT_FALSE(model.Settings().linearDecay);
    EXPECT_TRUE(model.Settings().sustainOn);
    // Decay item 1 is the curved decay and item 0 the linear one.
    EXPECT_EQ(model.DecayItem(), 1);

    struct Case {
        AdsrSliders sliders;
        int attack, decay, sustain, release, resolution;
    } cases[] = {
        {{0, 0, 0, 0, 2}, 0, 1, 0, 1, 2},
        {{16383, 16383, 16383, 16383, 50}, 65532, 65532, 65532, 65532, 50},
        {{20000, -5, 16384, 1, 99}, 65532, 1, 65532, 4, 50},
    };
    // Moving sliders clamps them to 0..16383 and multiplies by four. Decay and release get at
    // least 1 and resolution stays in 2..50, so 20000 gives 65532, -5 gives 1 and 99 gives 50.
    for (const Case& c : cases) {
        EXPECT_TRUE(model.SlidersMoved(c.sliders));
        const AdsrSettings& s = model.Settings();
        EXPECT_EQ((std::vector<int>{s.attack, s.decay, s.sustain, s.release, s.resolution}),
                  (std::vector<int>{c.attack, c.decay, c.sustain, c.release, c.resolution}));
    }

    // Refused items return false. The result is 3 + 4 × 2, plus 16 for decay item 0, and no 32
    // because SustainClicked turned sustain off.
    EXPECT_TRUE(model.AttackCurveChosen(3));
    EXPECT_FALSE(model.AttackCurveChosen(-1));
    EXPECT_FALSE(model.ReleaseCurveChosen(4));
    EXPECT_TRUE(model.ReleaseCurveChosen(2));
    EXPECT_TRUE(model.DecayCurveChosen(0));
    EXPECT_FALSE(model.DecayCurveChosen(2));
    EXPECT_TRUE(model.SustainClicked());
    EXPECT_EQ(model.Flags(), 3 + 4 * 2 + 16);
}

TEST(EnvelopeBridge, RecordAndControlMeetUpsideDown)
{
    CWaveEnvelope record;
    record.points = {{0, 0}, {100, 65535 | EnvelopePointSustain}, {200, 1000 | EnvelopePointSustain}, {300, 0}};
    // The control is the record upside down: y becomes 65535 - y with the sustain bit removed. Of
    // two marked points, the last gives the sustain index.
    EnvelopeShape control = ControlShapeOf(record);
    EXPECT_EQ(control.points, (std::vector<EnvelopeXY>{{0, 65535}, {100, 0}, {200, 64535}, {300, 65535}}));
    EXPECT_EQ(control.sustain, 2);  // the last marked point

    // Going back to records, only the sustain index is marked, so point 1 loses its mark.
    std::vector<CEnvelopePoint> back = RecordPointsOf(control);
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[1].y, 65535u);
    EXPECT_EQ(back[2].y, 1000u | EnvelopePointSustain);

    // Points out of range come back inside it.
    back = RecordPointsOf({{{-5, 70000}, {70000, -3}}, 7});
    EXPECT_EQ(back[0].x, 0u);
    EXPECT_EQ(back[0].y, 0u);
    EXPECT_EQ(back[1].x, 65535u);
    EXPECT_EQ(back[1].y, 65535u);

    // The neutral control line rises from 0,0 to 65535,65535, which is a record falling from full
    // level to 0. FlippedShape turns y over and keeps x and the sustain index.
    EXPECT_EQ(NeutralControlShape(), (EnvelopeShape{{{0, 0}, {65535, 65535}}, -1}));
    EXPECT_EQ(FlippedShape({{{10, 0}, {20, 65535}}, 1}), (EnvelopeShape{{{10, 65535}, {20, 0}}, 1}));
}

// A control of 208 x 130 pixels: 199 x 121 pixel steps between the ends.
class EnvelopeControl : public ::testing::Test {
protected:
    // Margins are 4 pixels at the top and left and 5 at the right and bottom: 208 - 9 = 199. The
    // sustain mark is on the point at 40000,10000.
    void SetUp() override
    {
        model.SetSize(208, 130);
        model.SetEnvelope({{{0, 0}, {30000, 30000}, {40000, 10000}, {65535, 65535}}, 2});
    }
    EnvelopePixel At(int index) const { return model.ToPixel(model.Shape().points[static_cast<size_t>(index)]); }
    CEnvelopeControlModel model;
};

TEST_F(EnvelopeControl, MapsTheEnvelopeInsideTheMargins)
{
    EXPECT_EQ(model.ToPixel({0, 0}), (EnvelopePixel{4, 4}));
    EXPECT_EQ(model.ToPixel({65535, 65535}), (EnvelopePixel{203, 125}));
    EXPECT_EQ(model.FromPixel({4, 4}), (EnvelopeXY{0, 0}));
    EXPECT_EQ(model.FromPixel({203, 125}), (EnvelopeXY{65535, 65535}));
    // FromPixel clamps outside pixels to the range's ends, and the rounding both ways keeps every
    // x pixel in 4..203 on itself.
    EXPECT_EQ(model.FromPixel({-50, 900}), (EnvelopeXY{0, 65535}));
    for (int px = 4; px <= 203; ++px)
        EXPECT_EQ(model.ToPixel(model.FromPixel({px, 60})).x, px);
    // A control too small to draw in still maps.
    model.SetSize(0, 0);
    // With size 0 the span between the ends counts as one pixel, so 65535 lands at 4 + 1.
    EXPECT_EQ(model.ToPixel({65535, 65535}), (EnvelopePixel{5, 5}));
}

TEST_F(EnvelopeControl, HitTestsTakeTheNearestPointWithinTheRadius)
{
    EnvelopePixel p1 = At(1);
    struct Case {
        EnvelopePixel pixel;
        int hit;  // -1 none
    } cases[] = {
        {p1, 1},    {{p1.x + 3, p1.y + 4}, 1},   {{p1.x + 4, p1.y + 4}, -1}, {{p1.x, p1.y - 6}, -1},
        {At(0), 0}, {{At(3).x + 2, At(3).y}, 3}, {{100, 100}, -1},
    };
    // The radius is 5 pixels of distance: an offset of 3,4 is exactly 5 and hits, 4,4 is about 5.7
    // and misses.
    for (const Case& c : cases) {
        std::optional<int> hit = model.HitTest(c.pixel);
        EXPECT_EQ(hit.value_or(-1), c.hit) << c.pixel.x << "," << c.pixel.y;
    }
    // Of two points on one pixel the later, drawn on top, is taken.
    model.SetEnvelope({{{0, 0}, {100, 100}, {101, 100}}, -1});
    // x 100 and 101 share a pixel, since one pixel spans about 330 in x.
    EXPECT_EQ(model.HitTest(At(1)).value_or(-1), 2);
}

TEST_F(EnvelopeControl, DraggedPointsStayBetweenTheirNeighbours)
{
    struct Case {
        int index;
        EnvelopeXY to;
        EnvelopeXY result;
    } cases[] = {
        {1, {65535, 0}, {40000, 0}},         {1, {0, 65535}, {0, 65535}},         {1, {35000, 20000}, {35000, 20000}},
        {2, {0, 40000}, {30000, 40000}},     {0, {65535, 30000}, {30000, 30000}}, {3, {0, 0}, {40000, 0}},
        {3, {65535, 32767}, {65535, 32767}},
    };
    // Each case starts from SetUp's envelope. x stays between the neighbours' x, either one
    // included, while y follows the mouse. A clamped x is exact, and other values may be off by
    // one pixel of rounding.
    for (const Case& c : cases) {
        SetUp();
        ASSERT_FALSE(model.LeftPress(At(c.index)));  // takes the point, changes nothing
        ASSERT_EQ(model.Dragged(), c.index);
        EnvelopePixel to = model.ToPixel(c.to);
        model.Move(to);
        EnvelopeXY got = model.Shape().points[static_cast<size_t>(c.index)];
        // A pixel covers about 330 x and 540 y.
        EXPECT_NEAR(got.x, c.result.x, 330) << c.index;
        EXPECT_NEAR(got.y, c.result.y, 540) << c.index;
        if (c.result.x == 30000 || c.result.x == 40000) {
            EXPECT_EQ(got.x, c.result.x) << "limit " << c.index;
        }
        model.Release();
        EXPECT_EQ(model.Dragged(), -1);
        EXPECT_FALSE(model.Move({100, 100}));
    }
    // Points out of order leave the point's x where it is.
    model.SetEnvelope({{{0, 0}, {30000, 0}, {25000, 30000}, {20000, 0}, {65535, 0}}, -1});
    model.LeftPress(At(2));
    ASSERT_EQ(model.Dragged(), 2);
    model.Move(model.ToPixel({10000, 40000}));
    // The neighbours lie at 30000 and 20000, an empty range, so x stays at 25000 while y still
    // follows.
    EXPECT_EQ(model.Shape().points[2].x, 25000);
    EXPECT_NEAR(model.Shape().points[2].y, 40000, 540);
}

TEST_F(EnvelopeControl, PressesAddDeleteAndMarkPoints)
{
    // Beside the points: a new point in x order, dragged at once; the
    // sustain index follows it.
    EnvelopePixel empty = model.ToPixel({35000, 60000});
    ASSERT_FALSE(model.HitTest(empty));
    // The new point becomes index 2, between 30000 and 40000, so the sustain point moves from
    // index 2 to 3.
    EXPECT_TRUE(model.LeftPress(empty));
    EXPECT_EQ(model.Shape().points.size(), 5u);
    EXPECT_EQ(model.Dragged(), 2);
    EXPECT_NEAR(model.Shape().points[2].x, 35000, 330);
    EXPECT_EQ(model.Shape().sustain, 3);
    model.Release();

    // Right press: the point goes, the sustain index follows.
    EXPECT_TRUE(model.RightPress(At(0)));
    // Removing point 0 moves the sustain point to index 2. Deleting that point clears the mark,
    // and after one more delete a list of two points refuses further deletes.
    EXPECT_EQ(model.Shape().sustain, 2);
    EXPECT_FALSE(model.RightPress({100, 2}));
    EXPECT_TRUE(model.RightPress(At(2)));  // the sustain point itself
    EXPECT_EQ(model.Shape().sustain, -1);
    EXPECT_TRUE(model.RightPress(At(1)));
    EXPECT_EQ(model.Shape().points.size(), 2u);
    EXPECT_FALSE(model.RightPress(At(0)));  // two points stay
    EXPECT_EQ(model.Shape().points.size(), 2u);

    // Double-click marks a point as the sustain point and unmarks it.
    EXPECT_TRUE(model.DoubleClick(At(1)));
    EXPECT_EQ(model.Shape().sustain, 1);
    EXPECT_TRUE(model.DoubleClick(At(1)));
    EXPECT_EQ(model.Shape().sustain, -1);
    EXPECT_FALSE(model.DoubleClick({100, 2}));

    // A full list takes no more.
    EnvelopeShape full;
    for (int i = 0; i < CEnvelopeControlModel::MaxPoints; ++i)
        full.points.push_back({i, 0});
    model.SetEnvelope(full);
    EXPECT_FALSE(model.LeftPress({150, 120}));
    EXPECT_EQ(model.Shape().points.size(), static_cast<size_t>(CEnvelopeControlModel::MaxPoints));
}

TEST_F(EnvelopeControl, PointsAndMarkSetFromOutside)
{
    model.LeftPress(At(1));
    model.SetEnvelope({{{-1, 70000}, {100, 5}}, 2});
    // SetEnvelope clamps the points into range and drops a sustain index beyond the list, here 2
    // of two points.
    EXPECT_EQ(model.Dragged(), -1);  // a drag ends
    EXPECT_EQ(model.Shape(), (EnvelopeShape{{{0, 65535}, {100, 5}}, -1}));

    struct Case {
        int x, shown;
        bool moved;
    } cases[] = {{-1, -1, false}, {100, 100, true}, {100, 100, false}, {70000, 65535, true}, {-7, -1, true}};
    for (const Case& c : cases) {
        // The return value tells whether the shown position changed. A negative x shows as -1 and
        // x past 65535 shows as 65535.
        EXPECT_EQ(model.SetPlayPosition(c.x), c.moved) << c.x;
        EXPECT_EQ(model.PlayPosition(), c.shown);
    }
}
