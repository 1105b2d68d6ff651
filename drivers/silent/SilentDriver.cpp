#include "silent/SilentDriver.h"

#include "common/BlockPump.h"
#include "common/DriverSettings.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>

namespace quom::drivers {
namespace {

constexpr int64_t NanosPerSecond = 1'000'000'000;

int64_t MonotonicNanos() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * NanosPerSecond + now.tv_nsec;
}

void SleepUntil(int64_t deadline) {
    const timespec at{static_cast<time_t>(deadline / NanosPerSecond), static_cast<long>(deadline % NanosPerSecond)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

}  // namespace

SilentDriver::~SilentDriver() { Close(); }

int SilentDriver::WritePosition() { return written_.AsInt(); }

int SilentDriver::PlayPosition() { return played_.AsInt(); }

void SilentDriver::TakeSettings() {
    const int rate = DriverSettings(*this).Int("SampleRate", 44100, 8000, 192000);
    // The host reads the rate from other threads.
    std::atomic_ref<int>(samplesPerSecond).store(rate);
}

bool SilentDriver::Open(AudioWorkCallback callback) {
    TakeSettings();
    thread_ = std::jthread([this, callback, rate = samplesPerSecond](std::stop_token stop) {
        Run(stop, callback, rate);
    });
    return true;
}

void SilentDriver::Shut() {
    if (thread_.joinable()) {
        thread_.request_stop();
        thread_.join();
        // Nothing is left waiting to be played.
        played_.Store(written_.Load());
    }
}

void SilentDriver::Run(std::stop_token stop, AudioWorkCallback callback, int rate) {
    float block[2 * BlockFrames];
    int64_t start = MonotonicNanos();
    int64_t frames = 0;
    while (!stop.stop_requested()) {
        PullFrames(callback, block, BlockFrames);
        written_.Advance(BlockFrames);
        frames += BlockFrames;
        const int64_t deadline = start + frames * NanosPerSecond / rate;
        SleepUntil(deadline);
        played_.Advance(BlockFrames);
        // A host that fell far behind starts a new time line instead of
        // being called back in a burst, as a device would after an underrun.
        const int64_t now = MonotonicNanos();
        if (now - deadline > BlockFrames * NanosPerSecond / rate) {
            start = now;
            frames = 0;
        }
    }
}

}  // namespace quom::drivers
