/*
 * Checks the master bar's plain conversions: a slider position to amplification and posted Volume,
 * a typed tempo to a clamped number, a peak to level-meter widths, and minutes to a labelled time
 * text.
 */
#include "core/MasterBarMath.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(MasterBarMath, SliderPositionsGiveGainAndVolume)
{
    // By the table, each position below 1024 costs 0.078125 dB and 16 Volume units. So 512 is 40
    // dB down, which is amp 0.01 and Volume 8192, while position 0 is silence (amp 0) rather than
    // one more step.
    struct Case {
        int position;
        double amp;
        int volume;
    } cases[] = {
        {1024, 1.0, 0},
        {1023, std::pow(10.0, -0.00390625), 16},
        {512, 0.01, 8192},  // what a posted Volume of 8192 sets
        {1, std::pow(10.0, -0.078125 * 1023 / 20), 16368},
        {0, 0.0, 16384},
    };
    for (const Case& c : cases) {
        int v = MasterSliderMax - c.position;
        // The margin is relative but floored at 1e-3, so the zero amp of position 0 still gets an
        // absolute margin of 1e-9.
        EXPECT_NEAR(MasterAmpForAttenuation(v), c.amp, 1e-6 * std::max(c.amp, 1e-3)) << c.position;
        EXPECT_EQ(MasterVolumeForAttenuation(v), c.volume) << c.position;
    }
}

TEST(MasterBarMath, TempoTextsAreReadAsTypedAndClamped)
{
    // A trailing non-blank such as "12x", and a leading blank, make the whole text unreadable, so
    // it gives lo. A trailing blank is accepted, and overflow clamps to hi.
    struct Case {
        const char* text;
        int lo, hi, value;
    } cases[] = {
        {"130", 16, 500, 130}, {"1000", 16, 500, 500}, {"12x", 16, 500, 16},
        {"abc", 1, 32, 1},     {"", 1, 32, 1},         {"99999999999999999999", 16, 500, 500},
        {" 7", 1, 32, 1},      {"8 ", 1, 32, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseTempoText(c.text, c.lo, c.hi), c.value) << '"' << c.text << '"';
}

TEST(MasterBarMath, MeterPartsFollowThePeak)
{
    struct Case {
        int width, peak, fill;
    } cases[] = {
        {100, 32768, 100}, {100, 1 << 30, 100}, {100, 0, 0},
        {100, 3, 0},  // about -80.8 dB
        {100, 328, 50},  // -40 dB is half way
    };
    for (const Case& c : cases) {
        MeterLayout m = LayoutLevelMeter(c.width, c.peak);
        EXPECT_EQ(m.fill, c.fill) << c.peak;
        EXPECT_EQ(m.green, 68);
        EXPECT_EQ(m.yellow, 74);
    }
    // The green and yellow marks depend on width alone: at 135 they are the 100-wide 68 and 74
    // times 1.35, rounded down.
    EXPECT_EQ(LayoutLevelMeter(135, 32768).green, 91);
    EXPECT_EQ(LayoutLevelMeter(135, 32768).yellow, 99);
}

TEST(MasterBarMath, TimesAreFormattedWithTrailingBlank)
{
    // The time reads hours:minutes:seconds:tenths with the tenths cut, not rounded: 16/500 minute
    // is 1.92 s, so it shows 01:9.
    struct Case {
        const char* label;
        float minutes;
        const char* text;
    } cases[] = {
        {"Current", 61.5f, "Current 1:01:30:0 "},
        {"Elapsed", 0.0f, "Elapsed 0:00:00:0 "},
        {"Loop", 16.0f / 500.0f, "Loop 0:00:01:9 "},
        {"Loop", 10.25f, "Loop 0:10:15:0 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatTime(c.label, c.minutes), c.text) << c.minutes;
}
