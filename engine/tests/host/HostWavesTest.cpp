// What machines read and make of the wave table through the host.
#include "support/HostFixture.h"

#include <algorithm>
#include <climits>

using namespace hosttest;

namespace {

// Adds nothing to the fixture: each test reads the wave table through host calls and checks them
// against Waves(), whose slots count from zero while the host numbers waves from one.
class HostWavesTest : public HostFixture {};

TEST_F(HostWavesTest, FindFreeWaveGivesTheLowestEmptyNumberOrZero)
{
    struct Case {
        const char* name;
        std::vector<int> used;  // wave numbers
        int expected;
    };
    std::vector<int> allButLast;
    for (int n = 1; n <= 199; ++n)
        allButLast.push_back(n);
    // allButLast fills waves 1 to 199, so only 200 is free; adding 200 fills all 200 waves and
    // leaves nothing but 0 to return.
    std::vector<int> all = allButLast;
    all.push_back(200);
    const std::vector<Case> cases = {
        {"empty table", {}, 1},
        {"a gap above used numbers", {1, 2, 4}, 3},
        {"only wave 200 empty", allButLast, 200},
        {"every wave used", all, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the table first keeps each case from seeing the waves of the one before.
        ASSERT_TRUE(Waves().ClearAll());
        // Wave n sits in slot n - 1: {1, 2, 4} fills slots 0, 1 and 3, so wave 3 is the lowest
        // free number.
        for (int n : c.used)
            ASSERT_TRUE(Waves().AllocWave(n - 1, 1, "w"));
        EXPECT_EQ(host.FindFreeWave(), c.expected);
    }
}

TEST_F(HostWavesTest, WavesAndLayersOutsideTheTableOrWithoutLayersAreNull)
{
    CWave* layered = PutWave(5, {0x31, 0x41});
    CWave* emptied = PutWave(6, {0x41});
    // With its only layer gone, wave 6 is no longer found by LookupWave, though its slot still
    // holds the wave.
    ASSERT_TRUE(emptied->DeleteLayer(0));
    PutWave(200, {0x41});

    struct Case {
        int wave;
        int index;
        bool wave_found;
        CWaveLayer* layer;
    };
    const std::vector<Case> cases = {
        {5, 0, true, layered->Layer(0)},
        {5, 1, true, layered->Layer(1)},
        {5, 2, true, nullptr},
        {5, -1, true, nullptr},
        {6, 0, false, nullptr},    // its last layer was deleted
        {7, 0, false, nullptr},    // empty slot
        {200, 0, true, Waves().Wave(199)->Layer(0)},
        {0, 0, false, nullptr},
        {201, 0, false, nullptr},
        {-1, 0, false, nullptr},
        {INT_MIN, 0, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wave " << c.wave << " layer " << c.index);
        CWaveHead* head = host.LookupWave(c.wave);
        EXPECT_EQ(head != nullptr, c.wave_found);
        if (head) {
            // A found head is the table's own wave object for slot wave - 1, not a copy.
            EXPECT_EQ(head, static_cast<CWaveHead*>(Waves().Wave(c.wave - 1)));
        }
        EXPECT_EQ(host.GetWaveLayer(c.wave, c.index), c.layer);
    }
    ASSERT_NE(layered->Layer(0), nullptr);
    // Layer 0 of wave 5 is the first root given to PutWave, 0x31.
    EXPECT_EQ(host.GetWaveLayer(5, 0)->rootNote, 0x31);
}

TEST_F(HostWavesTest, NearestLayerIsTheLastNotAboveTheNoteElseTheFirst)
{
    PutWave(1, {0x51, 0x31, 0x41});  // kept in root order
    PutWave(2, {0x41});
    // Slot 1 is wave 2, so wave 2 is left with no layer and every lookup on it gives null.
    ASSERT_TRUE(Waves().Wave(1)->DeleteLayer(0));
    struct Case {
        int wave;
        int note;
        int root;  // -1: no layer
    };
    // Note 0x45 falls between roots 0x41 and 0x51 and gets 0x41; 0x2A and 0 lie below every root
    // and get the first, 0x31; 0x9C and 255 get the last, 0x51.
    const std::vector<Case> cases = {
        {1, 0x45, 0x41}, {1, 0x2A, 0x31}, {1, 0x31, 0x31}, {1, 0x41, 0x41},
        {1, 0x51, 0x51}, {1, 0x9C, 0x51}, {1, 0, 0x31},    {1, 255, 0x51},
        {2, 0x41, -1},   {3, 0x41, -1},   {0, 0x41, -1},   {201, 0x41, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wave " << c.wave << " note 0x" << std::hex << c.note);
        CWaveLayer* layer = host.GetNearestLayer(c.wave, c.note);
        if (c.root < 0) {
            EXPECT_EQ(layer, nullptr);
        } else {
            ASSERT_NE(layer, nullptr);
            EXPECT_EQ(layer->rootNote, c.root);
        }
    }
}

TEST_F(HostWavesTest, EnvelopePointsOfEnabledEnvelopesOnly)
{
    CWave* wave = PutWave(3, {0x41});
    ASSERT_TRUE(wave->EnsureEnvelopes(2));
    // Stored points carry the sustain mark in bit 16 of y.
    wave->Envelope(0)->points = {{0, 0x0FFFF}, {0x12345, 0x1ABCD}, {0xFFFF, 0}};
    wave->Envelope(0)->enabled = 1;
    wave->Envelope(1)->points = {{10, 20}};
    wave->Envelope(1)->enabled = 0;
    CWave* layerless = PutWave(4, {0x41});
    ASSERT_TRUE(layerless->EnsureEnvelopes(1));
    layerless->Envelope(0)->points = {{1, 1}};
    layerless->Envelope(0)->enabled = 1;
    // Wave 4 keeps an enabled envelope with a point, yet with no layer it reports no points.
    ASSERT_TRUE(layerless->DeleteLayer(0));

    struct CountCase {
        int wave;
        int envelope;
        int count;
    };
    for (const CountCase& c : std::vector<CountCase>{
             {3, 0, 3}, {3, 1, 0}, {3, 2, 0}, {3, -1, 0}, {4, 0, 0}, {5, 0, 0}, {0, 0, 0}, {201, 0, 0}}) {
        SCOPED_TRACE(testing::Message() << "wave " << c.wave << " envelope " << c.envelope);
        EXPECT_EQ(host.GetEnvelopePointCount(c.wave, c.envelope), c.count);
    }

    struct PointCase {
        int wave;
        int envelope;
        int index;
        bool found;
        uint16_t x, y;
        int flags;
    };
    // Stored point {0x12345, 0x1ABCD} comes back as x 0x2345 and y 0xABCD with flags 1, bit 16 of
    // y becoming the sustain flag; {0, 0x0FFFF} has that bit clear, so its flags are 0.
    const std::vector<PointCase> points = {
        {3, 0, 0, true, 0, 0xFFFF, 0},
        {3, 0, 1, true, 0x2345, 0xABCD, 1},
        {3, 0, 2, true, 0xFFFF, 0, 0},
        {3, 0, 3, false, 0, 0, 0},
        {3, 0, -1, false, 0, 0, 0},
        {3, 1, 0, false, 0, 0, 0},  // disabled, though it has a point
        {3, 2, 0, false, 0, 0, 0},
        {4, 0, 0, false, 0, 0, 0},  // no layer
        {0, 0, 0, false, 0, 0, 0},
    };
    for (const PointCase& c : points) {
        SCOPED_TRACE(testing::Message() << "wave " << c.wave << " envelope " << c.envelope << " point " << c.index);
        // Odd starting values show that a failed call leaves x, y and flags as they were.
        uint16_t x = 0x5A5A, y = 0xA5A5;
        int flags = -7;
        EXPECT_EQ(host.GetEnvelopePoint(c.wave, c.envelope, c.index, x, y, flags), c.found);
        if (c.found) {
            EXPECT_EQ(x, c.x);
            EXPECT_EQ(y, c.y);
            EXPECT_EQ(flags, c.flags);
        } else {
            EXPECT_EQ(x, 0x5A5A);
            EXPECT_EQ(y, 0xA5A5);
            EXPECT_EQ(flags, -7);
        }
    }
}

TEST_F(HostWavesTest, AllocWaveChecksItsArgumentsAndKeepsTheSlotOnFailure)
{
    CWave* kept = PutWave(9, {0x31});
    struct Case {
        int wave;
        int samples;
        const char* name;
        bool result;
    };
    // Numbers outside 1 to 200, a negative size and a size too large all fail; a size of 0
    // succeeds, and a null name gives the wave an empty name.
    const std::vector<Case> cases = {
        {0, 10, "zero", false},
        {201, 10, "past the table", false},
        {-3, 10, "negative", false},
        {9, -1, "negative size", false},
        {9, INT_MAX, "too large", false},
        {10, 100, "made", true},
        {200, 0, "empty layer", true},
        {11, 5, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "wave " << c.wave << " samples " << c.samples);
        EXPECT_EQ(host.AllocWave(c.wave, c.samples, c.name), c.result);
    }
    // Slot 8 is wave 9: after two failed calls on it, the same wave object still sits there.
    EXPECT_EQ(Waves().Wave(8), kept);  // failed calls left wave 9 alone

    CWaveLayer* layer = host.GetWaveLayer(10, 0);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->sampleCount, 100);
    // A new layer starts with every sample zero.
    EXPECT_EQ(std::count(layer->samples, layer->samples + 100, 0), 100);
    EXPECT_EQ(Waves().Wave(9)->name, "made");
    EXPECT_EQ(Waves().Wave(10)->name, "");

    // A machine may set the flags of the wave it made.
    CWaveHead* head = host.LookupWave(10);
    ASSERT_NE(head, nullptr);
    // The head is the wave in the table, so flags set through it show in Waves().Wave(9).
    head->flags = WaveFlagLoop;
    EXPECT_EQ(Waves().Wave(9)->flags, WaveFlagLoop);

    // Replacing a wave in use.
    EXPECT_TRUE(host.AllocWave(9, 4, "replaced"));
    // Allocating over wave 9, already made, succeeds and gives a new first layer of 4 samples.
    EXPECT_EQ(host.GetWaveLayer(9, 0)->sampleCount, 4);
}

}  // namespace
