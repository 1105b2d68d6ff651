// Every buffer primitive against a plain scalar loop, at block sizes around
// the vector widths, on aligned and odd addresses, on either channel.
#include <sigkit/sigkit.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Primitive = std::function<void(float* dst, const float* src, unsigned long n)>;

// The two gains differ in sign and size, so a primitive that scaled a channel by the wrong gain
// would not match its reference.
constexpr float kLeft = 0.75f;
constexpr float kRight = -1.25f;

// One primitive under test paired with the plain loop it must equal; the floats-per-frame counts
// size the buffers, so a stereo side gets 2 * n floats for n frames.
struct PrimitiveCase {
    const char* name;
    int dstFloatsPerFrame;
    int srcFloatsPerFrame;  // 0: the primitive reads no source
    int channel;            // 1: both pointers are passed plus one
    Primitive run;
    Primitive reference;
};

const PrimitiveCase kCases[] = {
    {"Zero", 1, 0, 0, [](float* d, const float*, unsigned long n) { DSP_Zero(d, n); },
     [](float* d, const float*, unsigned long n) { for (unsigned long i = 0; i < n; ++i) d[i] = 0; }},
    {"Copy", 1, 1, 0, [](float* d, const float* s, unsigned long n) { DSP_Copy(d, s, n); },
     [](float* d, const float* s, unsigned long n) { for (unsigned long i = 0; i < n; ++i) d[i] = s[i]; }},
    {"Add", 1, 1, 0, [](float* d, const float* s, unsigned long n) { DSP_Add(d, s, n, kLeft); },
     [](float* d, const float* s, unsigned long n) { for (unsigned long i = 0; i < n; ++i) d[i] += s[i] * kLeft; }},
    {"Amp", 1, 0, 0, [](float* d, const float*, unsigned long n) { DSP_Amp(d, n, kRight); },
     [](float* d, const float*, unsigned long n) { for (unsigned long i = 0; i < n; ++i) d[i] *= kRight; }},
    {"AddM2S", 2, 1, 0, [](float* d, const float* s, unsigned long n) { DSP_AddM2S(d, s, n); },
     [](float* d, const float* s, unsigned long n) {
         for (unsigned long i = 0; i < n; ++i) { d[2 * i] += s[i]; d[2 * i + 1] += s[i]; }
     }},
    {"AddM2S_OneGain", 2, 1, 0, [](float* d, const float* s, unsigned long n) { DSP_AddM2S(d, s, n, kLeft); },
     [](float* d, const float* s, unsigned long n) {
         for (unsigned long i = 0; i < n; ++i) { d[2 * i] += s[i] * kLeft; d[2 * i + 1] += s[i] * kLeft; }
     }},
    {"AddM2S_TwoGains", 2, 1, 0, [](float* d, const float* s, unsigned long n) { DSP_AddM2S(d, s, n, kLeft, kRight); },
     [](float* d, const float* s, unsigned long n) {
         for (unsigned long i = 0; i < n; ++i) { d[2 * i] += s[i] * kLeft; d[2 * i + 1] += s[i] * kRight; }
     }},
    {"AddS2S_OneGain", 2, 2, 0, [](float* d, const float* s, unsigned long n) { DSP_AddS2S(d, s, n, kLeft); },
     [](float* d, const float* s, unsigned long n) {
         // DSP_AddS2S with one gain forwards to DSP_Add over 2 * n floats, so its reference is one
         // flat loop over both channels.
         for (unsigned long i = 0; i < 2 * n; ++i) d[i] += s[i] * kLeft;
     }},
    {"AddS2S_TwoGains", 2, 2, 0, [](float* d, const float* s, unsigned long n) { DSP_AddS2S(d, s, n, kLeft, kRight); },
     [](float* d, const float* s, unsigned long n) {
         for (unsigned long i = 0; i < n; ++i) { d[2 * i] += s[2 * i] * kLeft; d[2 * i + 1] += s[2 * i + 1] * kRight; }
     }},
};

// The OneChannel primitives, each on the left channel and on the right.
const PrimitiveCase kOneChannelCases[] = {
    {"AddS2SOneChannel", 2, 2, 0, [](float* d, const float* s, unsigned long n) { DSP_AddS2SOneChannel(d, s, n, kLeft); },
     [](float* d, const float* s, unsigned long n) { for (unsigned long i = 0; i < n; ++i) d[2 * i] += s[2 * i] * kLeft; }},
    {"CopyS2MOneChannel", 1, 2, 0, [](float* d, const float* s, unsigned long n) { DSP_CopyS2MOneChannel(d, s, n, kLeft); },
     [](float* d, const float* s, unsigned long n) { for (unsigned long i = 0; i < n; ++i) d[i] = s[2 * i] * kLeft; }},
    {"AddS2MOneChannel", 1, 2, 0, [](float* d, const float* s, unsigned long n) { DSP_AddS2MOneChannel(d, s, n, kLeft); },
     [](float* d, const float* s, unsigned long n) { for (unsigned long i = 0; i < n; ++i) d[i] += s[2 * i] * kLeft; }},
};

// The plain cases go in once and each OneChannel case twice, with channel 0 and then 1: three
// OneChannel cases give six entries, fifteen cases in all.
std::vector<PrimitiveCase> allCases()
{
    std::vector<PrimitiveCase> cases(std::begin(kCases), std::end(kCases));
    for (const PrimitiveCase& c : kOneChannelCases) {
        for (int channel = 0; channel < 2; ++channel) {
            PrimitiveCase each = c;
            each.channel = channel;
            cases.push_back(each);
        }
    }
    return cases;
}

// Misaligns dst and src differently from a 16-byte boundary.
struct Alignment {
    const char* name;
    int dstOffset;
    int srcOffset;
};
const Alignment kAlignments[] = {{"Aligned", 0, 0}, {"Odd", 1, 3}};

constexpr int kGuard = 8;  // floats around dst that must stay untouched

using Param = std::tuple<PrimitiveCase, unsigned long, Alignment>;

class PrimitiveTest : public ::testing::TestWithParam<Param> {};

TEST_P(PrimitiveTest, MatchesScalarLoop)
{
    const auto& [c, n, alignment] = GetParam();
    // A fixed seed makes each parameterised run fill the same values every time.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);

    // A OneChannel primitive passed pointer plus one still ends inside a
    // buffer of whole frames.
    const int channel = c.channel;
    const std::size_t dstFloats = n * c.dstFloatsPerFrame;
    // kGuard floats on either side plus the alignment offset; the random fill is copied into
    // expected, so any float the primitive writes outside its range shows as a mismatch.
    std::vector<float> dst(kGuard + alignment.dstOffset + dstFloats + kGuard);
    for (float& f : dst)
        f = value(rng);
    std::vector<float> expected = dst;

    // The source ends exactly where its last frame ends, so a read past it
    // is caught by the address sanitizer.
    const std::size_t srcFloats = n * c.srcFloatsPerFrame;
    const std::size_t srcSize = alignment.srcOffset + srcFloats;
    // With n of 0 and an aligned source, srcSize is 0, yet one float is still allocated and the
    // fill loop below writes nothing.
    std::unique_ptr<float[]> src(new float[srcSize > 0 ? srcSize : 1]);
    for (std::size_t i = 0; i < srcSize; ++i)
        src[i] = value(rng);

    // Only a side with two floats per frame is shifted by the channel; a mono side starts where it
    // is. For CopyS2MOneChannel on the right with Odd alignment: dst starts at 8 + 1 = 9, and src
    // at 3 + 1 = 4.
    const std::size_t dstStart = kGuard + alignment.dstOffset + (c.dstFloatsPerFrame == 2 ? channel : 0);
    const float* srcStart = src.get() + alignment.srcOffset + (c.srcFloatsPerFrame == 2 ? channel : 0);
    // The reference writes into the copy and the primitive into dst, both reading the same src,
    // which neither writes.
    c.reference(expected.data() + dstStart, srcStart, n);
    c.run(dst.data() + dstStart, srcStart, n);

    // Comparing the whole buffer, guards included, catches writes before the start or past the
    // end, not just wrong values inside the range.
    for (std::size_t i = 0; i < dst.size(); ++i)
        ASSERT_FLOAT_EQ(dst[i], expected[i]) << "at float " << i - kGuard - alignment.dstOffset;
}

// Builds names such as "AddS2MOneChannel_Right_255_Odd"; only the right channel gets a suffix.
std::string paramName(const ::testing::TestParamInfo<Param>& info)
{
    const auto& [c, n, alignment] = info.param;
    std::string name = c.name;
    if (c.channel == 1)
        name += "_Right";
    return name + "_" + std::to_string(n) + "_" + alignment.name;
}

// Fifteen cases, four sizes and two alignments give 120 tests. Sizes 0 and 1 cover the empty and
// single-frame blocks; 256 is a whole number of 8- and 16-float vectors, while 255 leaves a
// remainder for the scalar tail.
INSTANTIATE_TEST_SUITE_P(AllPrimitives, PrimitiveTest,
                         ::testing::Combine(::testing::ValuesIn(allCases()), ::testing::Values(0ul, 1ul, 255ul, 256ul),
                                            ::testing::ValuesIn(kAlignments)),
                         paramName);

// With n of 0, DSP_Zero and DSP_Copy return before memset or memmove, and the loop primitives run
// no iteration, so null pointers are never dereferenced.
TEST(EmptyBlock, NullBuffersAreLeftAlone)
{
    // Callers may pass null buffers with no frames.
    DSP_Zero(nullptr, 0);
    DSP_Copy(nullptr, nullptr, 0);
    DSP_Add(nullptr, nullptr, 0, 1.0f);
    DSP_AddM2S(nullptr, nullptr, 0);
    DSP_AddS2S(nullptr, nullptr, 0, 1.0f);
    DSP_CopyS2MOneChannel(nullptr, nullptr, 0, 1.0f);
}

}  // namespace
