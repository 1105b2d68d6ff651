// The oscillator tables: level layout, the shape of each waveform at every
// level, band limits, and the noise table's fixed sequence.
#include "osc/OscillatorTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

class OscillatorTables : public testing::Test {
protected:
    static void SetUpTestSuite() { LoadOscillatorTables(); }

    static std::vector<int> Level(int waveform, int level)
    {
        const int16_t* t = GetOscillatorTable(waveform) + OscillatorLevelOffset(level);
        return std::vector<int>(t, t + OscillatorLevelLength(level));
    }
    static int Peak(const std::vector<int>& v)
    {
        int p = 0;
        for (int s : v)
            p = std::max(p, std::abs(s));
        return p;
    }
    // Energy of harmonic k of one period, relative to the whole.
    static double HarmonicShare(const std::vector<int>& v, int k)
    {
        double re = 0, im = 0, all = 0;
        const double n = static_cast<double>(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            re += v[i] * std::cos(6.283185307179586 * k * i / n);
            im += v[i] * std::sin(6.283185307179586 * k * i / n);
            all += double(v[i]) * v[i];
        }
        return all > 0 ? 2.0 * (re * re + im * im) / (n * all) : 0.0;
    }
};

TEST_F(OscillatorTables, LevelsHalveFrom2048To2)
{
    const int offsets[] = {0, 2048, 3072, 3584, 3840, 3968, 4032, 4064, 4080, 4088, 4092};
    for (int level = 0; level < OscillatorLevels; ++level) {
        EXPECT_EQ(OscillatorLevelOffset(level), offsets[level]);
        EXPECT_EQ(OscillatorLevelLength(level), 2048 >> level);
    }
    EXPECT_EQ(OscillatorLevelOffset(10) + OscillatorLevelLength(10), OscillatorTableSamples);
    EXPECT_EQ(GetOscillatorTable(-1), nullptr);
    EXPECT_EQ(GetOscillatorTable(6), nullptr);
}

TEST_F(OscillatorTables, NoiseIsTheSameSequenceOnEveryStart)
{
    const int16_t* noise = GetOscillatorTable(OscillatorNoise);
    const int first[] = {-25049, -30331, 11797, 32285, -2156, 28100, -32487, 15921};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(noise[i], first[i]) << i;
    EXPECT_EQ(noise[OscillatorTableSamples - 1], -28735);
    // Spread over the whole range.
    int low = 0, high = 0;
    for (int i = 0; i < OscillatorTableSamples; ++i) {
        low = std::min<int>(low, noise[i]);
        high = std::max<int>(high, noise[i]);
    }
    EXPECT_LT(low, -32000);
    EXPECT_GT(high, 32000);
}

TEST_F(OscillatorTables, ShapesAtTheFirstLevel)
{
    std::vector<int> sine = Level(OscillatorSine, 0);
    EXPECT_EQ(sine[0], 0);
    EXPECT_EQ(sine[512], 32767);
    EXPECT_EQ(sine[1024], 0);
    EXPECT_EQ(sine[1536], -32767);

    std::vector<int> saw = Level(OscillatorSaw, 0);
    EXPECT_EQ(Peak(saw), 32765);
    EXPECT_EQ(saw[0], 0);
    EXPECT_LT(std::max_element(saw.begin(), saw.end()) - saw.begin(), 8);  // peak just after 0
    EXPECT_GT(std::min_element(saw.begin(), saw.end()) - saw.begin(), 2040);
    EXPECT_EQ(saw[1024], 0);  // through 0 at half period
    EXPECT_GT(saw[512], 0);
    EXPECT_LT(saw[1536], 0);

    std::vector<int> square = Level(OscillatorSquare, 0);
    EXPECT_NEAR(square[512], 25700, 100);
    EXPECT_NEAR(square[1536], -25700, 100);
    EXPECT_NEAR(Peak(square), 30341, 300);  // the overshoot at the edges

    std::vector<int> triangle = Level(OscillatorTriangle, 0);
    EXPECT_EQ(triangle[0], 0);
    EXPECT_EQ(triangle[512], 32766);
    EXPECT_EQ(triangle[1024], 0);
    EXPECT_EQ(triangle[1536], -32766);
    EXPECT_NEAR(triangle[256], 16383, 200);

    std::vector<int> shape = Level(OscillatorShape, 0);
    EXPECT_NEAR(shape[0], 0, 1500);
    EXPECT_NEAR(shape[1024], 9300, 600);  // the plateau
    EXPECT_NEAR(shape[600], 9300, 600);
    EXPECT_EQ(*std::min_element(shape.begin(), shape.end()), -32768);
    EXPECT_NEAR(shape[2047], 0, 3000);  // back to about 0
}

// Each level of sine, saw, square and triangle carries no harmonic at or
// above half its length, and keeps its waveform's size.
TEST_F(OscillatorTables, EveryLevelIsBandLimited)
{
    for (int waveform : {OscillatorSine, OscillatorSaw, OscillatorSquare, OscillatorTriangle, OscillatorShape}) {
        for (int level = 0; level < OscillatorLevels - 1; ++level) {
            SCOPED_TRACE(testing::Message() << "waveform " << waveform << " level " << level);
            std::vector<int> v = Level(waveform, level);
            const int length = static_cast<int>(v.size());
            EXPECT_LT(HarmonicShare(v, length / 2), 1e-4);
            if (waveform != OscillatorShape) {
                EXPECT_GT(HarmonicShare(v, 1), 0.4);
            }
            if (waveform != OscillatorSquare && waveform != OscillatorShape) {
                EXPECT_GT(Peak(v), 20000);
            }
        }
        // Two samples cannot hold a period of anything (the shape keeps its offset).
        std::vector<int> last = Level(waveform, 10);
        EXPECT_EQ(last[0], last[1]);
        if (waveform != OscillatorShape) {
            EXPECT_EQ(last[0], 0);
        }
    }
}

}  // namespace
