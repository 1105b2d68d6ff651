// The recorder while the driver's thread hands it blocks without pause and
// the user-interface thread starts and stops recordings: every file holds a
// run of consecutive frames, nothing lost or doubled inside it.
#include "RecorderTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace recordertest;

namespace {

TEST(RecorderThreading, StartsAndStopsWhileBlocksArrive)
{
    TempFolder folder;
    Told told;
    CHardDiskRecorder recorder;
    told.Listen(recorder);
    std::atomic<uint64_t> fed{0};
    // The frames fed when the running recording had started. Those fed
    // during its start may have gone in or not; the feeder is held back
    // while the start resets the count below, so they are few.
    std::atomic<uint64_t> startedAt{0};
    // A driver hands blocks at the device's pace, and no disk keeps up with
    // a loop that never pauses: the feeder stays at most a quarter of the
    // ring ahead of what the writer has taken, as a device a disk can keep
    // up with would. Between recordings that holds it back until the next
    // one starts.
    const auto ahead = [&](uint64_t frame) {
        return frame - startedAt.load(std::memory_order_acquire) >
               recorder.FramesWritten() + CHardDiskRecorder::RingFrames / 4;
    };
    // A jthread: a failed assertion leaves the test with it stopped and joined.
    std::jthread audio([&](std::stop_token stop) {
        uint64_t frame = 0;
        while (!stop.stop_requested()) {
            if (ahead(frame)) {
                std::this_thread::yield();
                continue;
            }
            const int n = 1 + static_cast<int>(frame % 256);
            FeedCounting(recorder, frame, static_cast<uint64_t>(n), n);
            frame += static_cast<uint64_t>(n);
            fed.store(frame, std::memory_order_relaxed);
        }
    });
    for (int round = 0; round < 40; ++round) {
        const std::string path = folder / ("take" + std::to_string(round % 3) + ".wav");
        recorder.SetOutputFile(path);
        ASSERT_TRUE(recorder.StartIfReady(44100));
        const uint64_t from = fed.load(std::memory_order_relaxed);
        startedAt.store(from, std::memory_order_release);
        // Until some blocks went in (the driver's thread never waits).
        ASSERT_TRUE(WaitUntil([&] { return fed.load(std::memory_order_relaxed) > from + 1000; }));
        if (round % 2 == 0)
            recorder.Poll();
        recorder.Stop();
        const WaveFileContents file = ReadWave(path);
        ASSERT_TRUE(file.valid) << round;
        ASSERT_GT(file.factFrames, 0u) << round;
        // The signal repeats every 65536 frames: its first frame tells where
        // the run starts, and it must go on without a gap.
        const auto first = static_cast<uint64_t>(file.samples[0] + 32768);
        EXPECT_EQ(file.samples, CountingSamples(first, file.factFrames)) << round;
        EXPECT_EQ(recorder.FramesWritten(), file.factFrames) << round;
    }
    audio.request_stop();
    audio.join();
    EXPECT_TRUE(told.texts.empty());
}

}  // namespace
