// The pieces every driver shares.
#include "common/BlockPump.h"
#include "common/DriverSettings.h"
#include "common/FrameRing.h"
#include "common/SampleConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

namespace quom::drivers {
namespace {

// A host that answers from a script and numbers its frames.
struct ScriptedHost {
    std::vector<int> answers;  // frames written back per call; -1: none left
    std::vector<int> asked;
    bool nullBuffer = false;
    // Left sample of the next frame written; it starts at 1, so frame i of a request is expected
    // to hold i + 1 on the left and its negative on the right.
    float next = 1.0f;
    float buffer[2 * MaxAudioBlockFrames] = {};
};
// Scripted is a plain function pointer with no context, so it reads its script through this; each
// test points it at a local host and clears it afterwards.
ScriptedHost* host = nullptr;

// Records each request, answers with the scripted count for that call or 0 once the script runs
// out, fills at most one block of numbered frames, and hands back no buffer when nullBuffer is
// set.
float* Scripted(int* frames) {
    host->asked.push_back(*frames);
    const size_t call = host->asked.size() - 1;
    *frames = call < host->answers.size() ? host->answers[call] : 0;
    for (int i = 0; i < std::min(*frames, MaxAudioBlockFrames); ++i) {
        host->buffer[2 * i] = host->next;
        host->buffer[2 * i + 1] = -host->next;
        host->next += 1.0f;
    }
    return host->nullBuffer ? nullptr : host->buffer;
}

TEST(PullFrames, AsksInBlocksAndForTheRestAfterShortAnswers) {
    struct Case {
        const char* what;
        int frames;
        std::vector<int> answers;
        std::vector<int> expectedAsks;
        int expectedGiven;
        bool nullBuffer = false;
    };
    // "short answers" traces as: 300 frames, first ask 256 (one block), answer 100, so 200 remain
    // and the next ask is 200, answered in full, giving 300; "nothing ends the request" stops at
    // the 0 answer with 256 given.
    const Case cases[] = {
        {"one full block", 256, {256}, {256}, 256},
        {"more than a block", 600, {256, 256, 88}, {256, 256, 88}, 600},
        {"short answers", 300, {100, 200}, {256, 200}, 300},
        {"nothing ends the request", 600, {256, 0}, {256, 256}, 256},
        {"more than asked is cut", 10, {50}, {10}, 10},
        {"a negative answer is nothing", 10, {-4}, {10}, 0},
        {"no buffer is nothing", 10, {10}, {10}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedHost scripted{c.answers, {}, c.nullBuffer, 1.0f, {}};
        host = &scripted;
        // Filled with 99 so that frames the host never gave must show up as 0, proving PullFrames
        // clears the rest of the request.
        std::vector<float> out(2 * static_cast<size_t>(c.frames), 99.0f);
        EXPECT_EQ(PullFrames(&Scripted, out.data(), c.frames), c.expectedGiven);
        EXPECT_EQ(scripted.asked, c.expectedAsks);
        for (int i = 0; i < c.frames; ++i) {
            const float expected = i < c.expectedGiven ? static_cast<float>(i + 1) : 0.0f;
            ASSERT_EQ(out[2 * i], expected) << i;
            ASSERT_EQ(out[2 * i + 1], -expected) << i;
        }
    }
    host = nullptr;
}

// The cases expect rounding to nearest with ties to even (1.5 and 2.5 both give 2), clamping to
// the 16-bit range, infinities clamped to the ends and NaN giving 0.
TEST(ToS16, RoundsAndClamps) {
    const struct {
        float in;
        int16_t out;
    } cases[] = {
        {0.0f, 0},          {0.4f, 0},         {0.6f, 1},         {-0.6f, -1},       {1.5f, 2},
        {2.5f, 2},          {-1000.49f, -1000}, {32766.6f, 32767}, {32767.0f, 32767}, {32767.4f, 32767},
        {40000.0f, 32767},  {-32768.0f, -32768}, {-32768.7f, -32768}, {-1e9f, -32768},
        {std::numeric_limits<float>::infinity(), 32767}, {-std::numeric_limits<float>::infinity(), -32768},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToS16(c.in), c.out) << c.in;
    }
}

TEST(FrameRing, HandsFramesOverInOrderAcrossThreads) {
    FrameRing ring;
    ring.Reset(300);
    // The requested 300 frames is expected to come out as 512, the next power of two.
    ASSERT_EQ(ring.Capacity(), 512u);
    constexpr uint32_t total = 200000;
    std::thread producer([&ring] {
        float block[2 * 77];
        uint32_t next = 0;
        while (next < total) {
            const uint32_t n = std::min<uint32_t>(77, total - next);
            for (uint32_t i = 0; i < n; ++i) {
                block[2 * i] = static_cast<float>(next + i);
                block[2 * i + 1] = -static_cast<float>(next + i);
            }
            // Push may take fewer frames than offered when the ring is full, so next moves only by
            // what was taken and the rest is rebuilt and offered again.
            next += ring.Push(block, n);
            // Above 400 of the 512 frames the producer yields so the consumer can drain instead of
            // the producer spinning on a full ring.
            if (ring.Size() > 400) {
                std::this_thread::yield();
            }
        }
    });
    float left[64];
    float right[64];
    uint32_t expected = 0;
    while (expected < total) {
        // Pop splits each stereo frame into the left and right arrays and scales by the gain, so
        // frame n arrives as 0.5 n and -0.5 n.
        const uint32_t n = ring.Pop(left, right, 64, 0.5f);
        for (uint32_t i = 0; i < n; ++i, ++expected) {
            ASSERT_EQ(left[i], 0.5f * static_cast<float>(expected));
            ASSERT_EQ(right[i], -0.5f * static_cast<float>(expected));
        }
        ASSERT_LE(ring.Size(), ring.Capacity());
    }
    producer.join();
    EXPECT_EQ(ring.Size(), 0u);
}

TEST(FrameRing, NeverHoldsMoreThanItsCapacity) {
    FrameRing ring;
    ring.Reset(8);
    std::vector<float> frames(2 * 20, 1.0f);
    // With capacity 8: 20 offered gives 8, a full ring takes 0, popping 3 frees room for exactly
    // 3, then 8 come out and an empty ring gives 0.
    EXPECT_EQ(ring.Push(frames.data(), 20), 8u);
    EXPECT_EQ(ring.Push(frames.data(), 1), 0u);
    float left[20];
    float right[20];
    EXPECT_EQ(ring.Pop(left, right, 3, 1.0f), 3u);
    EXPECT_EQ(ring.Push(frames.data(), 20), 3u);
    EXPECT_EQ(ring.Pop(left, right, 20, 1.0f), 8u);
    EXPECT_EQ(ring.Pop(left, right, 20, 1.0f), 0u);
}

// Settings functions that answer from fixed texts, as a user-edited file might.
const char* storedText = nullptr;
int storedInt = 0;
// Lets the test check the buffer size DriverSettings hands to the host.
int lastBufferSize = 0;
void FixedString(const char*, char* buffer, int bufferSize) {
    lastBufferSize = bufferSize;
    if (storedText != nullptr) {
        std::strncpy(buffer, storedText, static_cast<size_t>(bufferSize));  // may leave no terminating 0
    }
}
int FixedInt(const char*, int) { return storedInt; }

// The smallest driver DriverSettings can be built on; its settings functions are set only inside
// the test.
struct BareDriver : CWaveOutputDriver {
    void Initialize(void*, AudioWorkCallback) override {}
    void Close() override {}
    bool Enable(bool) override { return true; }
    int WritePosition() override { return 0; }
    int PlayPosition() override { return 0; }
    void Configure() override {}
};

TEST(DriverSettings, BoundsWhatTheFileHolds) {
    BareDriver driver;
    // With no settings functions assigned, every read falls back to its default.
    const DriverSettings withoutHost(driver);
    EXPECT_EQ(withoutHost.String("Device", "default"), "default");
    EXPECT_EQ(withoutHost.Int("SampleRate", 44100, 8000, 192000), 44100);

    driver.GetProfileString = &FixedString;
    driver.GetProfileInt = &FixedInt;
    const DriverSettings settings(driver);
    storedText = nullptr;
    EXPECT_EQ(settings.String("Device", "default"), "default") << "the buffer holds the default";
    storedText = "hw:1";
    EXPECT_EQ(settings.String("Device", "default"), "hw:1");
    const std::string tooLong(1000, 'x');
    storedText = tooLong.c_str();
    // The 1000-character text fills the whole buffer with no terminator, yet the result ends one
    // byte short of it.
    EXPECT_EQ(settings.String("Device", "default"), std::string(DriverSettings::MaxStringBytes - 1, 'x'));
    EXPECT_EQ(lastBufferSize, DriverSettings::MaxStringBytes);

    // Stored integers are clamped into the given range: -1 becomes 8000 and 2^30 becomes 192000.
    for (const auto& [stored, expected] : {std::pair{-1, 8000}, {8000, 8000}, {96000, 96000}, {1 << 30, 192000}}) {
        storedInt = stored;
        EXPECT_EQ(settings.Int("SampleRate", 44100, 8000, 192000), expected) << stored;
    }
}

}  // namespace
}  // namespace quom::drivers
